/*
 * Draws a view tree into a bitmap. drawViewTree recurses over views as currently presented: it
 * applies each view's transform, fills its background, draws its content and subviews under an
 * optional clip, then draws its border. drawContent picks the class-specific painter by
 * dynamic_cast and then runs the view's own draw hook. renderView and ViewRenderer lay the view
 * out, size the bitmap from its bounds and scale, then call drawInto, which also paints the
 * keyboard over a window. installTextMetrics routes text measuring and line breaking through
 * TextMetrics.
 */
#include "kit/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

#include "kit/foundation/FileIO.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/dispatch/Clock.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/Switch.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Used for a progress bar that has neither a progress tint nor a tint of its own.
constexpr Color kDefaultTint = Color::hex(0x007AFF);
// Used for a field's placeholder when the field sets no placeholder colour.
constexpr Color kPlaceholderGrey = Color::white(0.7);

// Where an image of `imageSize` goes inside `bounds` under a content mode.
Rect placeImage(ContentMode mode, Size imageSize, const Rect& bounds) {
  const double w = imageSize.width, h = imageSize.height;
  // An image with no area cannot be scaled, so it simply takes the whole bounds.
  if (w <= 0 || h <= 0) return bounds;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const double sx = bounds.width() / w, sy = bounds.height() / h;
      // Fit takes the smaller ratio and fill the larger. A 100x50 image in 200x200 gives sx=2 and
      // sy=4. Fit scales by 2 to 200x100 at y=50. Fill scales by 4 to 400x200 at x=-100, which the
      // caller's clip then cuts.
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return Rect(bounds.midX() - w * s / 2, bounds.midY() - h * s / 2, w * s, h * s);
    }
    default:
      break;
  }
  // The remaining modes keep the image's own size, centred first. The vertical and horizontal
  // edges are then chosen separately, so a corner mode moves both. For example, BottomRight puts a
  // 40x20 image in 0,0,100,100 at x=60, y=80.
  double x = bounds.midX() - w / 2, y = bounds.midY() - h / 2;
  switch (mode) {
    case ContentMode::Top:
    case ContentMode::TopLeft:
    case ContentMode::TopRight:
      y = bounds.minY();
      break;
    case ContentMode::Bottom:
    case ContentMode::BottomLeft:
    case ContentMode::BottomRight:
      y = bounds.maxY() - h;
      break;
    default:
      break;
  }
  switch (mode) {
    case ContentMode::Left:
    case ContentMode::TopLeft:
    case ContentMode::BottomLeft:
      x = bounds.minX();
      break;
    case ContentMode::Right:
    case ContentMode::TopRight:
    case ContentMode::BottomRight:
      x = bounds.maxX() - w;
      break;
    default:
      break;
  }
  return Rect(x, y, w, h);
}

void drawImageIn(GraphicsContext& context, const ImagePtr& image, ContentMode mode, const Rect& bounds) {
  if (!image) return;
  // A stretchable image fills its view whatever the mode, as its caps are meant to.
  const Rect target = image->isStretchable() ? bounds : placeImage(mode, image->size(), bounds);
  context.save();
  // Clipping keeps an overflowing centred or aspect-fill image inside the view. A stretchable or
  // scale-to-fill image already matches the bounds.
  if (!image->isStretchable() && mode != ContentMode::ScaleToFill) context.clipToRect(bounds);
  // A placeholder image always fills the bounds, whatever the content mode computed.
  context.drawImage(*image, image->isPlaceholder() ? bounds : target);
  context.restore();
}

// The byte offset in UTF-8 `text` where `units` UTF-16 code units end (clamped to the text).
size_t byteOffsetOfUtf16(std::string_view text, size_t units) {
  size_t i = 0, counted = 0;
  while (i < text.size() && counted < units) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the character's byte length and the code units it counts for. In "a€😀",
    // 'a' is 1 byte and 1 unit, '€' is 3 bytes and 1 unit, and the emoji is 4 bytes and 2 units.
    // So 2 units end at byte 4, and 3 units, inside the pair, run on to byte 8.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    counted += length == 4 ? 2 : 1;  // beyond the basic plane a character takes a surrogate pair
    i = std::min(text.size(), i + length);
  }
  return i;
}

void drawLabel(GraphicsContext& context, const Label& label) {
  if (label.text().empty()) return;
  TextStyle style;
  style.font = label.font();
  // A disabled label draws in its own colour at half alpha.
  style.color = label.isEnabled() ? label.currentTextColor() : label.currentTextColor().withAlpha(0.5);
  style.alignment = label.textAlignment();
  style.lineBreakMode = label.lineBreakMode();
  style.maxLines = label.numberOfLines();
  // Style runs hold UTF-16 ranges, but the drawing spans need byte ranges. A run that collapses to
  // no bytes is dropped.
  for (const auto& run : label.styleRuns()) {
    const size_t start = byteOffsetOfUtf16(label.text(), run.range.location);
    const size_t end = byteOffsetOfUtf16(label.text(), run.range.end());
    if (end > start) style.spans.push_back(TextSpan{start, end - start, run.color, run.font});
  }
  Rect box = label.textRect();
  // The box holds the measured text; a single line keeps the whole width so truncation is exact.
  if (label.numberOfLines() == 1)
    box = Rect(label.bounds().x(), box.y(), label.bounds().width(), box.height());
  const LineBreakMode mode = label.lineBreakMode();
  const bool shortens = mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                        mode == LineBreakMode::TruncateMiddle;
  // The label's own shortened text is only used for a single line with a truncating mode. Every
  // other case draws the full text.
  const std::string drawn = label.numberOfLines() == 1 && shortens ? label.drawnText()
                                                                   : label.text();
  if (drawn != label.text()) {
    // One line is shortened where the label says it is (what a person reads is what the screen
    // tester lists): the label's own shortened text, drawn as it is, within the label's width.
    {
      // "…" takes three bytes in UTF-8, which is why the offsets below add 3.
      const size_t ellipsis = drawn.find("…");
      std::vector<TextSpan> spans;
      for (auto span : style.spans) {
        // Spans for TruncateTail stay where they are. Spans for TruncateMiddle, or for
        // TruncateHead without an ellipsis, are dropped.
        if (mode == LineBreakMode::TruncateTail) {
          spans.push_back(span);  // the kept head keeps its bytes
        } else if (mode == LineBreakMode::TruncateHead && ellipsis != std::string::npos) {
          // The kept tail moves to just after the ellipsis.
          const size_t tail = drawn.size() - (ellipsis + 3);
          const size_t from = label.text().size() - tail;
          // For example, "abcdefgh" drawn as "…fgh" gives tail=3 and from=5. A span over bytes
          // 3..6 becomes start 3 and length 2, covering "fg" after the ellipsis. A span ending at
          // or before byte 5 vanishes.
          if (span.start + span.length <= from) continue;
          const size_t start = std::max(span.start, from);
          span.length = span.start + span.length - start;
          span.start = start - from + ellipsis + 3;
          spans.push_back(span);
        }
      }
      style.spans = std::move(spans);
    }
    // Clip stops the text engine from shortening the already-shortened text a second time.
    style.lineBreakMode = LineBreakMode::Clip;
    context.drawText(drawn, box, style);
    return;
  }
  context.drawText(label.text(), box, style);
}

void drawTextField(GraphicsContext& context, const TextField& field) {
  const Rect box = field.textRect();
  TextStyle style;
  style.font = field.font();
  style.alignment = field.textAlignment();
  style.lineBreakMode = LineBreakMode::Clip;
  style.maxLines = 1;
  const double lineHeight = style.font.lineHeight();
  // One line of the font's height, centred vertically in the text box.
  const Rect line(box.x(), box.midY() - lineHeight / 2, box.width(), lineHeight);
  // The line as the field says it is drawn (what the screen tester reads): the placeholder shortened
  // with "…", or whole characters of the text within the box.
  bool scrolled = false;
  // Reports whether the text was scrolled to keep the caret in view.
  const std::string visible = field.drawnText(&scrolled);
  if (field.showsPlaceholder()) {
    style.color = field.placeholderColor().value_or(kPlaceholderGrey);
    context.drawText(visible, line, style);
  } else {
    style.color = field.textColor();
    // A text scrolled to the caret ends at the box's right edge.
    if (scrolled) style.alignment = TextAlignment::Right;
    context.save();
    context.clipToRect(box);
    if (field.isSecureTextEntry()) {
      // Dots at the measured advance, so that what fits by the measure is what shows.
      const size_t count = splitCodePoints(visible).size();
      // For example, 4 code points measuring 40 wide at size 17 give an advance of 10. The dot
      // diameter is then min(6, 5.95) = 5.95.
      const double advance = count ? textSize(visible, style.font).width / static_cast<double>(count) : 0;
      const double d = std::min(advance * 0.6, style.font.size * 0.35);
      double x = box.x();
      // The dots' starting x follows the alignment, so right-aligned scrolled text ends at the
      // box's edge.
      if (style.alignment == TextAlignment::Right) x = box.maxX() - advance * static_cast<double>(count);
      if (style.alignment == TextAlignment::Center) x = box.midX() - advance * static_cast<double>(count) / 2;
      context.setFillColor(style.color);
      for (size_t i = 0; i < count; ++i)
        context.fillEllipse(
            Rect(x + advance * static_cast<double>(i) + (advance - d) / 2, line.midY() - d / 2, d, d));
    } else {
      context.drawText(visible, line, style);
    }
    context.restore();
  }
  if (field.showsClearButton()) {
    const Rect r = field.clearButtonRect();
    // A grey circle 60% of the button's shorter side, crossed by two white strokes reaching 20% of
    // the diameter from its centre.
    const double d = std::min(r.width(), r.height()) * 0.6;
    const Rect circle(r.midX() - d / 2, r.midY() - d / 2, d, d);
    context.setFillColor(Color::white(0.7));
    context.fillEllipse(circle);
    context.setStrokeColor(Color::white());
    context.setLineWidth(1.5);
    const double k = d * 0.2;
    context.beginPath();
    context.moveTo({circle.midX() - k, circle.midY() - k});
    context.lineTo({circle.midX() + k, circle.midY() + k});
    context.moveTo({circle.midX() + k, circle.midY() - k});
    context.lineTo({circle.midX() - k, circle.midY() + k});
    context.strokePath();
  }
}

void drawTextView(GraphicsContext& context, const TextView& view) {
  // The lines the view says it draws (what the screen tester reads), from the top of its text box.
  const Rect box = view.textBox();
  TextStyle style;
  style.font = view.font();
  style.alignment = view.textAlignment();
  style.lineBreakMode = LineBreakMode::WordWrap;
  style.maxLines = 0;
  style.color = view.showsPlaceholder() ? view.placeholderColor() : view.textColor();
  // The near-unbounded height leaves the view's drawnText alone to decide which lines appear.
  context.drawText(view.drawnText(), Rect(box.x(), box.y(), box.width(), 1e6), style);
}

void drawSwitch(GraphicsContext& context, const Switch& control) {
  const Rect b = control.bounds();
  // The track is at most 51x31, vertically centred and pinned to the left of the bounds.
  const double h = std::min(b.height(), 31.0), w = std::min(b.width(), 51.0);
  const Rect track(b.x(), b.y() + (b.height() - h) / 2, w, h);
  const Color on = control.onTintColor().value_or(Color::hex(0x4CD964));
  context.setFillColor(control.isOn() ? on : Color::white(0.9));
  context.fill(Path::roundedRect(track, h / 2));
  // The knob sits 2 in from the track's edges, at the right end when on and at the left when off.
  const double knob = h - 4;
  const double x = control.isOn() ? track.maxX() - knob - 2 : track.x() + 2;
  context.setFillColor(control.thumbTintColor().value_or(Color::white()));
  context.fillEllipse(Rect(x, track.y() + 2, knob, knob));
}

void drawProgress(GraphicsContext& context, const ProgressView& view) {
  const Rect b = view.bounds();
  // The progress tint wins, then the view's tint, then the default blue.
  const Color tint = view.progressTintColor().value_or(view.tintColor().value_or(kDefaultTint));
  context.setFillColor(view.trackTintColor().value_or(Color::white(0.72)));
  context.fillRect(b);
  context.setFillColor(tint);
  // Progress is clamped, so 1.5 fills the track and a negative value fills nothing.
  context.fillRect(Rect(b.x(), b.y(), b.width() * std::clamp(view.progress(), 0.0, 1.0), b.height()));
}

// The busy spinner: twelve spokes round the centre, each behind the leading one fainter; the
// leader moves on with the clock (once round a second) while it animates.
void drawActivityIndicator(GraphicsContext& context, const ActivityIndicator& spinner) {
  constexpr int kSpokes = 12;
  const Rect b = spinner.bounds();
  const double size = std::min(b.width(), b.height());
  if (size <= 0) return;
  const bool large = spinner.style() == ActivityIndicatorStyle::WhiteLarge;
  const Color colour = spinner.color().value_or(spinner.style() == ActivityIndicatorStyle::Gray ? Color::white(0.5)
                                                                                               : Color::white(1));
  int lead = 0;
  if (spinner.isAnimating()) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch());
    // With 12 spokes each step is 1000/12 = 83 ms, so one turn takes 996 ms. For example, 500 ms
    // of elapsed time gives lead 6.
    lead = static_cast<int>((elapsed.count() / (1000 / kSpokes)) % kSpokes);
  }
  // Spokes from a little under half the radius to the rim.
  const double radius = size / 2;
  const double inner = radius * 0.45;
  const double outer = radius * 0.95;
  const Point centre{b.midX(), b.midY()};
  context.save();
  // Spoke alphas are scaled by the context's current alpha, so an enclosing transparency still
  // applies.
  const double base = context.alpha();
  context.setStrokeColor(colour);
  context.setLineWidth(large ? 3.5 : 2.0);
  context.setLineCap(LineCap::Round);
  for (int i = 0; i < kSpokes; ++i) {
    // Spoke 0 points up; they go clockwise.
    const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / kSpokes;
    // This counts how many steps spoke i trails the leader, wrapping round.
    const int behind = (lead - i + kSpokes) % kSpokes;
    // Alpha drops by 0.8/11 per step behind, so the leader is at 1 and the spoke 11 behind it is
    // at 0.2. The floor keeps every spoke visible.
    context.setAlpha(base * std::max(0.2, 1.0 - behind * (0.8 / (kSpokes - 1))));
    context.beginPath();
    context.moveTo(Point{centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle)});
    context.lineTo(Point{centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle)});
    context.strokePath();
  }
  context.restore();
}

// The view's own content above its background: what its class shows, then its draw hook.
void drawContent(View& view, GraphicsContext& context) {
  // The first matching class wins, so a view that is two of these kinds draws only as the earlier
  // one.
  if (auto* button = dynamic_cast<Button*>(&view)) {
    drawImageIn(context, button->currentBackgroundImage(), ContentMode::ScaleToFill, view.bounds());
  } else if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
    drawImageIn(context, imageView->currentImage(), view.contentMode(), view.bounds());
  } else if (auto* label = dynamic_cast<Label*>(&view)) {
    drawLabel(context, *label);
  } else if (auto* field = dynamic_cast<TextField*>(&view)) {
    drawTextField(context, *field);
  } else if (auto* textView = dynamic_cast<TextView*>(&view)) {
    drawTextView(context, *textView);
  } else if (auto* control = dynamic_cast<Switch*>(&view)) {
    drawSwitch(context, *control);
  } else if (auto* progress = dynamic_cast<ProgressView*>(&view)) {
    drawProgress(context, *progress);
  } else if (auto* spinner = dynamic_cast<ActivityIndicator*>(&view)) {
    drawActivityIndicator(context, *spinner);
  }
  // The draw hook runs inside its own save/restore, so colour, clip or transform changes it makes
  // cannot reach the subviews. The view is marked clean only after it has drawn.
  context.save();
  view.draw(context);
  context.restore();
  view.clearNeedsDisplay();
}

}  // namespace

void drawViewTree(View& view, GraphicsContext& context) {
  const AnimatableState shown = view.presentation();
  // A hidden, nearly transparent or zero-scaled view skips its whole subtree, children included.
  if (view.isHidden() || shown.alpha <= 0.01) return;
  const Rect bounds = shown.bounds;
  const Transform& t = shown.transform;
  if (t.scaleX == 0 || t.scaleY == 0) return;

  context.save();
  // Into the view's own coordinates: about its centre through the transform, then the bounds origin.
  const Point centre{shown.position.x + bounds.width() / 2, shown.position.y + bounds.height() / 2};
  // For example, position 10,20 with bounds 0,0,100,50 and no transform translates by 60,45 and
  // then by -50,-25. The net move is 10,20, and rotation and scale pivot about the view's centre.
  context.translate(centre.x + t.translateX, centre.y + t.translateY);
  context.rotate(t.rotation);
  context.scaleBy(t.scaleX, t.scaleY);
  context.translate(-bounds.width() / 2 - bounds.x(), -bounds.height() / 2 - bounds.y());

  const bool layered = shown.alpha < 0.99;
  // A layer makes the view and its children fade as one image. It is skipped above 0.99 alpha,
  // where the difference cannot be seen.
  if (layered) context.beginTransparencyLayer(shown.alpha);

  // The radius is capped at half the shorter side, so a radius of 80 on 100x50 becomes 25.
  const double radius = std::clamp(view.cornerRadius(), 0.0, std::min(bounds.width(), bounds.height()) / 2);
  const Path outline = Path::roundedRect(bounds, radius);
  if (shown.backgroundColor.alpha > 0) {
    context.setFillColor(shown.backgroundColor);
    context.fill(outline);
  }
  // The clip is scoped to the content and subviews, so the border drawn afterwards is not cut by
  // it.
  context.save();
  if (view.clipsToBounds()) context.clip(outline);
  drawContent(view, context);
  for (const auto& subview : view.subviews()) drawViewTree(*subview, context);
  context.restore();

  // The border lies on top of the content, inside the edge.
  if (view.borderWidth() > 0 && view.borderColor().alpha > 0) {
    // The stroke is inset by half its width so it lies inside the edge. Its radius shrinks by the
    // same amount to stay parallel to the outline.
    const double w = std::min(view.borderWidth(), std::min(bounds.width(), bounds.height()) / 2);
    context.setStrokeColor(view.borderColor());
    context.setLineWidth(w);
    context.setLineDash({});
    context.stroke(Path::roundedRect(bounds.insetBy(w / 2, w / 2), std::max(0.0, radius - w / 2)));
  }

  // The layer closes before the outer restore, matching the order in which they were opened.
  if (layered) context.endTransparencyLayer();
  context.restore();
}

namespace {

// The bitmap's size for the view as shown now, at `scale`.
std::pair<int, int> pixelSizeOf(const AnimatableState& shown, double scale) {
  // The tiny allowance stops floating noise from adding a pixel: a width of 10 at scale 2 stays 20
  // even if the product comes out as 20.0000000001.
  return {static_cast<int>(std::ceil(std::max(0.0, shown.bounds.width()) * scale - 1e-9)),
          static_cast<int>(std::ceil(std::max(0.0, shown.bounds.height()) * scale - 1e-9))};
}

// The on-screen keyboard over the bottom of the window while a text input has the focus: the keys of
// the focused input's keyboard (the number pads' grid, else the letter rows), as a person sees it.
void drawKeyboard(GraphicsContext& context, const Window& window) {
  const Rect frame = window.keyboardFrame();
  if (!window.isKeyboardVisible() || frame.isEmpty()) return;
  KeyboardType type = KeyboardType::Default;
  // The focused text input's keyboard type chooses the layout. Any other responder gets the letter
  // rows.
  if (auto* field = dynamic_cast<const TextField*>(window.firstResponder())) type = field->keyboardType();
  if (auto* textView = dynamic_cast<const TextView*>(window.firstResponder())) type = textView->keyboardType();
  context.setFillColor(Color::hex(0xD1D4D9));
  context.fillRect(frame);
  TextStyle keyStyle;
  keyStyle.font = Font::system(18);
  keyStyle.alignment = TextAlignment::Center;
  keyStyle.lineBreakMode = LineBreakMode::Clip;
  keyStyle.maxLines = 1;
  const auto drawKey = [&](const Rect& key, const std::string& title, bool dark) {
    context.setFillColor(dark ? Color::hex(0xADB3BC) : Color::white());
    context.fill(Path::roundedRect(key, 5));
    keyStyle.color = Color::black();
    const double line = keyStyle.font.lineHeight();
    context.drawText(title, Rect(key.x(), key.midY() - line / 2, key.width(), line), keyStyle);
  };
  const bool pad = type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad ||
                   type == KeyboardType::PhonePad;
  if (pad) {
    const char* keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"", "0", "⌫"}};
    if (type == KeyboardType::DecimalPad) keys[3][0] = ".";
    if (type == KeyboardType::PhonePad) keys[3][0] = "+*#";
    // A 3x4 grid with 6-point gaps: four gaps across and five down. For example, a 320-wide frame
    // gives keys (320-24)/3 ≈ 98.7 wide.
    const double w = (frame.width() - 4 * 6) / 3, h = (frame.height() - 5 * 6) / 4;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 3; ++column) {
        const Rect key(frame.x() + 6 + column * (w + 6), frame.y() + 6 + row * (h + 6), w, h);
        const std::string title = keys[row][column];
        if (title.empty()) continue;
        // An empty title (the number pad's bottom-left) leaves a blank space. The other two bottom
        // corners are drawn dark.
        drawKey(key, title, row == 3 && column != 1);
      }
    }
    return;
  }
  const std::vector<std::string> rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Key width comes from the ten-key top row with eleven gaps. Shorter rows use the same width and
  // are centred.
  const double gap = 6, w = (frame.width() - 11 * gap) / 10, h = (frame.height() - 5 * gap) / 4;
  for (size_t row = 0; row < rows.size(); ++row) {
    const double count = static_cast<double>(rows[row].size());
    const double left = frame.x() + (frame.width() - count * w - (count - 1) * gap) / 2;
    for (size_t i = 0; i < rows[row].size(); ++i) {
      drawKey(Rect(left + static_cast<double>(i) * (w + gap), frame.y() + gap + static_cast<double>(row) * (h + gap), w, h),
              std::string(1, rows[row][i]), false);
    }
  }
  // The fourth row's y. Shift and delete sit on the third letter row's line, either side of its
  // centred keys.
  const double bottom = frame.y() + gap + 3 * (h + gap);
  drawKey(Rect(frame.x() + gap, bottom - h - gap, w * 1.3, h), "⇧", true);
  drawKey(Rect(frame.maxX() - gap - w * 1.3, bottom - h - gap, w * 1.3, h), "⌫", true);
  drawKey(Rect(frame.x() + gap, bottom, w * 2.5, h), "123", true);
  // The space key fills what the two 2.5-wide side keys and the four gaps leave.
  drawKey(Rect(frame.x() + 2 * gap + w * 2.5, bottom, frame.width() - 4 * gap - w * 5, h), "空格", false);
  drawKey(Rect(frame.maxX() - gap - w * 2.5, bottom, w * 2.5, h), "换行", true);
}

// Draws the laid-out view into `bitmap`, whose old pixels are covered: by the window's white glass,
// or cleared for any other view.
void drawInto(View& view, const AnimatableState& shown, Image& bitmap) {
  GraphicsContext context(bitmap);
  // A window's bitmap is painted white first. Any other view's pixels are zeroed so the old image
  // cannot show through.
  if (dynamic_cast<Window*>(&view)) {
    context.setFillColor(Color::white());
    context.fillRect(Rect(Point{}, shown.bounds.size));
  } else {
    std::fill(bitmap.pixels().begin(), bitmap.pixels().end(), 0u);
  }
  // The view itself at the origin: undo its own position.
  context.translate(-shown.position.x, -shown.position.y);
  drawViewTree(view, context);
  // The keyboard is drawn after the tree, so it covers the window's bottom.
  if (auto* window = dynamic_cast<Window*>(&view)) drawKeyboard(context, *window);
  (void)context.bitmap();  // flushed into the pixels before the context goes
}

// A zero or negative scale falls back to 1.
double usableScale(double scale) { return scale > 0 ? scale : 1.0; }

}  // namespace

Image renderView(View& view, double scale) {
  scale = usableScale(scale);
  // Layout runs first, so the presented bounds used for sizing and drawing are current.
  view.layoutIfNeeded();
  const AnimatableState shown = view.presentation();
  const auto [width, height] = pixelSizeOf(shown, scale);
  Image bitmap(width, height, scale);
  drawInto(view, shown, bitmap);
  return bitmap;
}

const Image& ViewRenderer::render(View& view, double scale) {
  scale = usableScale(scale);
  view.layoutIfNeeded();
  const AnimatableState shown = view.presentation();
  const auto [width, height] = pixelSizeOf(shown, scale);
  // The bitmap is kept and overdrawn unless its pixel size or scale changed. The returned
  // reference stays tied to this renderer's one bitmap.
  if (bitmap_.pixelWidth() != width || bitmap_.pixelHeight() != height || bitmap_.scale() != scale)
    bitmap_ = Image(width, height, scale);
  drawInto(view, shown, bitmap_);
  return bitmap_;
}

Bytes renderViewPng(View& view, double scale) { return encodePng(renderView(view, scale)); }

bool writeViewPng(View& view, const std::filesystem::path& file, double scale, Error* error) {
  const Bytes png = renderViewPng(view, scale);
  // No PNG bytes are reported as an encoding error, without trying the write.
  if (png.empty()) {
    if (error) *error = Error{kGraphicsErrorDomain, kGraphicsErrorEncode, "nothing to render"};
    return false;
  }
  AtomicWriteOptions options;
  options.mode = 0644;
  // The PNG goes out through an atomic write with mode 0644.
  if (!writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                           options)) {
    if (error)
      *error = Error{kGraphicsErrorDomain, kGraphicsErrorUnreadable, "cannot write " + file.string()};
    return false;
  }
  return true;
}

void installTextMetrics() {
  // Text layout requests are measured by TextMetrics with the request's font, constraint,
  // line-break mode and line limit.
  setTextMeasurer([](const TextLayoutRequest& request) {
    return TextMetrics::measure(request.text, request.font, request.constraint, request.lineBreakMode,
                                request.maxLines);
  });
  setTextLineBreaker([](std::string_view text, const Font& font, double maxWidth, LineBreakMode mode) {
    std::vector<TextLine> out;
    for (const auto& line : TextMetrics::lines(text, font, maxWidth, mode))
      out.push_back({line.offset, line.text.size(), line.width});
    return out;
  });
}

}  // namespace kit
