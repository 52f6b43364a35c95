/*
 * Draws into an ARGB32 image through cairo, with pango setting each line of text. A context either
 * owns a canvas sized to its points times its scale or borrows the caller's image, and start()
 * lays a surface over those pixels and scales user space so every call works in points. Cairo
 * keeps the path, transform and line settings, while Impl keeps what cairo does not (fill and
 * stroke colours and global alpha), pushed and popped together with cairo's own state. Fills,
 * strokes, gradients, images and text all go through composite() to honour global alpha, and
 * reading pixels flushes the surface first.
 */
#include "kit/graphics/GraphicsContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/graphics/CairoImage.h"
#include "kit/graphics/TextMetrics.h"

namespace kit {

namespace {

// Every text draws in one CJK-capable family, whatever the screen names, so a rendering looks the
// same on every machine with the package's fonts.
constexpr const char* kTextFamily = "Noto Sans CJK SC";

void setSource(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

cairo_fill_rule_t fillRuleOf(FillRule rule) {
  return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Appends to cairo's current path without starting a new one, so addRect, addArc and the others
// extend whatever path is already being built.
void appendPath(cairo_t* cr, const Path& path) {
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      case Path::Kind::MoveTo:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        break;
      case Path::Kind::LineTo:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        break;
      case Path::Kind::CurveTo:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                       e.points[2].y);
        break;
      case Path::Kind::Arc:
        // Clockwise on a y-down screen is cairo's positive direction.
        if (e.clockwise)
          cairo_arc(cr, e.points[0].x, e.points[0].y, e.radius, e.startAngle, e.endAngle);
        else
          cairo_arc_negative(cr, e.points[0].x, e.points[0].y, e.radius, e.startAngle, e.endAngle);
        break;
      case Path::Kind::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace

// `rgba` holds four values per stop. With no `locations` the stops spread evenly: three stops land
// at 0, 0.5 and 1, and a single stop lands at 0, which avoids dividing by zero.
LinearGradient LinearGradient::fromComponents(const double* rgba, const double* locations, size_t count) {
  LinearGradient g;
  for (size_t i = 0; i < count; ++i) {
    const double at = locations ? locations[i] : (count > 1 ? static_cast<double>(i) / (count - 1) : 0);
    g.stops.push_back({at, Color{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}});
  }
  return g;
}

// Holds the cairo objects plus the state cairo does not keep. An entry goes onto `saved` with
// every cairo_save, so the two stacks stay the same depth.
struct GraphicsContext::Impl {
  struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    double alpha = 1;
  };

  Image owned;             // the canvas, unless the caller lends one
  Image* bitmap = nullptr;  // what is drawn into: `owned` or the caller's
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // In points; `scale` is pixels per point.
  Size size;
  double scale = 1;
  State state;
  // One entry for each save() not yet restored.
  std::vector<State> saved;
  struct Layer {
    double alpha;
    // The size of `saved` when the layer began, before the layer's own save.
    size_t savedDepth;
  };
  std::vector<Layer> layers;
  // Made on the first line of text, then kept for the context's life and released in the
  // destructor.
  PangoContext* pango = nullptr;

  // Draws through a group when global alpha is below one, so overlapping parts of one operation
  // don't darken each other.
  template <typename Draw>
  void composite(Draw draw) {
    // At full alpha the operation draws directly, with no group.
    if (state.alpha >= 1) {
      draw();
      return;
    }
    // At zero alpha nothing is drawn, but the path is still cleared, just as a real fill or stroke
    // would leave it.
    if (state.alpha <= 0) {
      cairo_new_path(cr);
      return;
    }
    // Draws the whole operation into a group, then paints it once. At alpha 0.5, two overlapping
    // strokes show the overlap at 0.5 rather than 0.75.
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, state.alpha);
  }

  void fillCurrent(FillRule rule) {
    composite([&] {
      setSource(cr, state.fill);
      cairo_set_fill_rule(cr, fillRuleOf(rule));
      cairo_fill(cr);
    });
    // Clears the path in every branch, so the next path never continues this one.
    cairo_new_path(cr);
  }

  void strokeCurrent() {
    composite([&] {
      setSource(cr, state.stroke);
      cairo_stroke(cr);
    });
    cairo_new_path(cr);
  }

  // `textStart` is where `text` starts in the text the style's spans count in.
  void drawTextLine(const std::string& text, size_t textStart, double x, double top, double width,
                    double lineHeight, const TextStyle& style, PangoEllipsizeMode ellipsize);
  void drawPlaceholder(const Image& image, const Rect& rect);
  void drawStretchable(const Image& image, const Rect& rect, cairo_filter_t filter);
};

// A non-positive scale falls back to 1 and negative sizes become 0. Pixel sizes round up with a
// 1e-9 slack: 10 points at scale 3 give 30 pixels even when the product comes out a hair above 30.
GraphicsContext::GraphicsContext(Size size, double scale) : impl_(std::make_unique<Impl>()) {
  const double s = scale > 0 ? scale : 1.0;
  const Size points{std::max(0.0, size.width), std::max(0.0, size.height)};
  impl_->owned = Image(static_cast<int>(std::ceil(points.width * s - 1e-9)),
                       static_cast<int>(std::ceil(points.height * s - 1e-9)), s);
  impl_->bitmap = &impl_->owned;
  start(points, s);
}

// The surface points at the caller's pixels, so the image must outlive the context.
GraphicsContext::GraphicsContext(Image& target) : impl_(std::make_unique<Impl>()) {
  impl_->bitmap = &target;
  start(target.size(), target.scale());
}

// Needs `bitmap` set first. The scale makes user space points: at scale 2, point (1,1) is pixel
// (2,2).
void GraphicsContext::start(Size size, double scale) {
  impl_->scale = scale;
  impl_->size = size;
  impl_->surface = detail::surfaceOver(*impl_->bitmap);
  impl_->cr = cairo_create(impl_->surface);
  cairo_scale(impl_->cr, impl_->scale, impl_->scale);
  // Hinting would tie glyph shapes to the machine's settings.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(impl_->cr, options);
  cairo_font_options_destroy(options);
}

// Destroying the surface releases only the surface object; the pixels belong to the image.
GraphicsContext::~GraphicsContext() {
  if (impl_->pango) g_object_unref(impl_->pango);
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

Size GraphicsContext::size() const { return impl_->size; }
double GraphicsContext::scale() const { return impl_->scale; }
int GraphicsContext::pixelWidth() const { return impl_->bitmap->pixelWidth(); }
int GraphicsContext::pixelHeight() const { return impl_->bitmap->pixelHeight(); }

void GraphicsContext::save() {
  impl_->saved.push_back(impl_->state);
  cairo_save(impl_->cr);
}

void GraphicsContext::restore() {
  if (impl_->saved.empty()) return;  // an unbalanced restore is ignored, as on the phone
  // Nor may a restore reach past the beginning of the open transparency layer.
  if (!impl_->layers.empty() && impl_->saved.size() <= impl_->layers.back().savedDepth + 1) return;
  impl_->state = impl_->saved.back();
  impl_->saved.pop_back();
  cairo_restore(impl_->cr);
}

void GraphicsContext::setFillColor(Color color) { impl_->state.fill = color; }
void GraphicsContext::setStrokeColor(Color color) { impl_->state.stroke = color; }
// A negative width becomes 0.
void GraphicsContext::setLineWidth(double width) { cairo_set_line_width(impl_->cr, std::max(0.0, width)); }

void GraphicsContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(impl_->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(impl_->cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setMiterLimit(double limit) { cairo_set_miter_limit(impl_->cr, limit); }

// An empty pattern, an all-zero pattern or one with a negative length turns dashing off, since
// cairo refuses such patterns with an error.
void GraphicsContext::setLineDash(const std::vector<double>& lengths, double phase) {
  const bool usable = std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; }) &&
                      std::none_of(lengths.begin(), lengths.end(), [](double v) { return v < 0; });
  cairo_set_dash(impl_->cr, usable ? lengths.data() : nullptr, usable ? static_cast<int>(lengths.size()) : 0,
                 phase);
}

// Kept here rather than in cairo; composite() applies it to each operation.
void GraphicsContext::setAlpha(double alpha) { impl_->state.alpha = std::clamp(alpha, 0.0, 1.0); }
double GraphicsContext::alpha() const { return impl_->state.alpha; }

void GraphicsContext::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }
void GraphicsContext::scaleBy(double sx, double sy) {
  // A zero factor would make the matrix singular, which puts cairo into an error state, so the
  // call is skipped.
  if (sx != 0 && sy != 0) cairo_scale(impl_->cr, sx, sy);
}
void GraphicsContext::rotate(double radians) { cairo_rotate(impl_->cr, radians); }
void GraphicsContext::concat(double a, double b, double c, double d, double tx, double ty) {
  if (a * d - b * c == 0) return;  // a flat matrix would put cairo in an error state
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  cairo_transform(impl_->cr, &m);
}

void GraphicsContext::beginPath() { cairo_new_path(impl_->cr); }
void GraphicsContext::moveTo(Point p) { cairo_move_to(impl_->cr, p.x, p.y); }
void GraphicsContext::lineTo(Point p) { cairo_line_to(impl_->cr, p.x, p.y); }
void GraphicsContext::curveTo(Point c1, Point c2, Point end) {
  cairo_curve_to(impl_->cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}
// With no current point the curve starts at (0,0). Path builds the curve from the quadratic, and
// the last element it makes is read as two control points and an end point.
void GraphicsContext::quadCurveTo(Point control, Point end) {
  double x = 0, y = 0;
  if (cairo_has_current_point(impl_->cr)) cairo_get_current_point(impl_->cr, &x, &y);
  Path path;
  path.moveTo({x, y});
  path.quadCurveTo(control, end);
  const auto& curve = path.elements().back();
  curveTo(curve.points[0], curve.points[1], curve.points[2]);
}
void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle,
                             bool clockwise) {
  // Goes through Path so that appendPath's direction rule applies to the arc.
  Path path;
  path.addArc(center, radius, startAngle, endAngle, clockwise);
  appendPath(impl_->cr, path);
}
void GraphicsContext::addRect(const Rect& rect) { appendPath(impl_->cr, Path::rect(rect)); }
void GraphicsContext::addRoundedRect(const Rect& rect, double cornerRadius) {
  appendPath(impl_->cr, Path::roundedRect(rect, cornerRadius));
}
void GraphicsContext::addEllipse(const Rect& rect) { appendPath(impl_->cr, Path::ellipse(rect)); }
void GraphicsContext::addPath(const Path& path) { appendPath(impl_->cr, path); }
void GraphicsContext::closePath() { cairo_close_path(impl_->cr); }

void GraphicsContext::fillPath(FillRule rule) { impl_->fillCurrent(rule); }
void GraphicsContext::strokePath() { impl_->strokeCurrent(); }
// cairo_clip intersects the path with the current clip and consumes the path. The clip then lasts
// until the matching restore().
void GraphicsContext::clip(FillRule rule) {
  cairo_set_fill_rule(impl_->cr, fillRuleOf(rule));
  cairo_clip(impl_->cr);
}

void GraphicsContext::fill(const Path& path, FillRule rule) {
  // Discards any path built before this call.
  beginPath();
  addPath(path);
  fillPath(rule);
}
void GraphicsContext::stroke(const Path& path) {
  beginPath();
  addPath(path);
  strokePath();
}
void GraphicsContext::clip(const Path& path, FillRule rule) {
  beginPath();
  addPath(path);
  clip(rule);
}
void GraphicsContext::fillRect(const Rect& rect) { fill(Path::rect(rect)); }
void GraphicsContext::strokeRect(const Rect& rect) { stroke(Path::rect(rect)); }
void GraphicsContext::fillEllipse(const Rect& rect) { fill(Path::ellipse(rect)); }
void GraphicsContext::strokeEllipse(const Rect& rect) { stroke(Path::ellipse(rect)); }
void GraphicsContext::clipToRect(const Rect& rect) { clip(Path::rect(rect)); }

// The CLEAR operator leaves the pixels transparent whatever the colours or global alpha, and
// save/restore keeps that operator from outliving the call. Cairo does not save the path, so any
// path under construction is lost here.
void GraphicsContext::clearRect(const Rect& rect) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  cairo_restore(cr);
}

void GraphicsContext::drawLinearGradient(const LinearGradient& gradient, Point start, Point end,
                                         bool drawsBeforeStart, bool drawsAfterEnd) {
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double length = std::hypot(dx, dy);
  // With no stops, or with start equal to end, nothing is drawn.
  if (gradient.stops.empty() || length <= 0) return;
  cairo_t* cr = impl_->cr;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const auto& stop : gradient.stops) {
    // Locations are clamped into the 0..1 range that cairo accepts.
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red,
                                      stop.color.green, stop.color.blue, stop.color.alpha);
  }
  // PAD repeats the end colours past the ends, which is what shows once the band opens past an
  // end.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // The band the gradient covers: between the perpendiculars through its ends, opened past an end
  // when asked. Far enough means beyond any canvas.
  const double far = 1e5;
  // For start (0,0) and end (10,0), u is (1,0) and n is (0,1e5), so the band spans x from 0 to 10
  // at full height. drawsAfterEnd widens it to x = 100010.
  const double ux = dx / length, uy = dy / length;
  const double nx = -uy * far, ny = ux * far;
  const double from = drawsBeforeStart ? -far : 0;
  const double to = drawsAfterEnd ? length + far : length;
  const Point a{start.x + ux * from, start.y + uy * from};
  const Point b{start.x + ux * to, start.y + uy * to};
  cairo_save(cr);
  // Any path built before is discarded, and the path is cleared again afterwards.
  cairo_new_path(cr);
  cairo_move_to(cr, a.x + nx, a.y + ny);
  cairo_line_to(cr, b.x + nx, b.y + ny);
  cairo_line_to(cr, b.x - nx, b.y - ny);
  cairo_line_to(cr, a.x - nx, a.y - ny);
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  impl_->composite([&] {
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
  });
  cairo_new_path(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

// Draws a light grey box with a border and both diagonals, clipped to `rect`, and then the image's
// name on one centred line cut in the middle.
void GraphicsContext::Impl::drawPlaceholder(const Image& image, const Rect& rect) {
  if (rect.isEmpty()) return;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr);
  composite([&] {
    setSource(cr, Color::hex(0xE6E6E6));
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr);
    setSource(cr, Color::hex(0x9A9A9A));
    cairo_set_line_width(cr, 1);
    cairo_set_dash(cr, nullptr, 0, 0);
    // The border is inset by half its width, so the whole line falls inside the clip.
    cairo_rectangle(cr, rect.x() + 0.5, rect.y() + 0.5, rect.width() - 1, rect.height() - 1);
    cairo_move_to(cr, rect.minX(), rect.minY());
    cairo_line_to(cr, rect.maxX(), rect.maxY());
    cairo_move_to(cr, rect.maxX(), rect.minY());
    cairo_line_to(cr, rect.minX(), rect.maxY());
    cairo_stroke(cr);
  });
  cairo_restore(cr);
  if (image.name().empty()) return;
  TextStyle style;
  // The font is half the box's height, kept between 6 and 12: a 40-point box gives 12, a 10-point
  // box gives 6.
  style.font = Font{"", std::clamp(rect.height() / 2, 6.0, 12.0), false};
  style.color = Color::hex(0x555555);
  style.alignment = TextAlignment::Center;
  style.lineBreakMode = LineBreakMode::TruncateMiddle;
  style.maxLines = 1;
  const double lineHeight = style.font.lineHeight();
  // The box is inset 2 points on each side and centred vertically on one line.
  const Rect box(rect.x() + 2, rect.midY() - lineHeight / 2, rect.width() - 4, lineHeight);
  cairo_save(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr);
  composite([&] {
    drawTextLine(image.name(), 0, box.x(), box.y(), box.width(), lineHeight, style, PANGO_ELLIPSIZE_MIDDLE);
  });
  cairo_restore(cr);
}

// Nine-slice drawing. The caps keep their size and the middle row and column stretch; sizes are in
// points, and source rectangles are turned into pixels with `s`.
void GraphicsContext::Impl::drawStretchable(const Image& image, const Rect& rect, cairo_filter_t filter) {
  const double s = image.scale();
  const double w = image.pixelWidth() / s, h = image.pixelHeight() / s;
  const EdgeInsets caps = image.capInsets();
  // Clamping keeps every slice size non-negative: `right` can use only what `left` left of the
  // width.
  const double left = std::clamp(caps.left, 0.0, w), right = std::clamp(caps.right, 0.0, w - left);
  const double top = std::clamp(caps.top, 0.0, h), bottom = std::clamp(caps.bottom, 0.0, h - top);
  // Caps shrink together when the target is smaller than they are.
  const double fx = (left + right) > rect.width() ? rect.width() / (left + right) : 1.0;
  const double fy = (top + bottom) > rect.height() ? rect.height() / (top + bottom) : 1.0;
  const double srcX[4] = {0, left, w - right, w};
  const double srcY[4] = {0, top, h - bottom, h};
  const double dstX[4] = {rect.x(), rect.x() + left * fx, rect.maxX() - right * fx, rect.maxX()};
  const double dstY[4] = {rect.y(), rect.y() + top * fy, rect.maxY() - bottom * fy, rect.maxY()};
  cairo_surface_t* surface = detail::surfaceOver(image);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const double sw = srcX[column + 1] - srcX[column], sh = srcY[row + 1] - srcY[row];
      const double dw = dstX[column + 1] - dstX[column], dh = dstY[row + 1] - dstY[row];
      // Empty slices are skipped.
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      // A sub-surface per slice, padded at its own edges, so stretching never blends in the
      // neighbouring slice.
      cairo_surface_t* slice =
          cairo_surface_create_for_rectangle(surface, srcX[column] * s, srcY[row] * s, sw * s, sh * s);
      cairo_save(cr);
      cairo_new_path(cr);
      cairo_rectangle(cr, dstX[column], dstY[row], dw, dh);
      cairo_clip(cr);
      cairo_translate(cr, dstX[column], dstY[row]);
      // Maps the slice's pixels onto the destination's points.
      cairo_scale(cr, dw / (sw * s), dh / (sh * s));
      cairo_set_source_surface(cr, slice, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), filter);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(slice);
    }
  }
  cairo_surface_destroy(surface);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, InterpolationQuality quality) {
  // The placeholder check comes before the empty check, so a placeholder is drawn even when it has
  // no pixels. drawPlaceholder composites its own parts.
  if (rect.isEmpty()) return;
  if (image.isPlaceholder()) {
    impl_->drawPlaceholder(image, rect);
    return;
  }
  if (image.isEmpty()) return;
  cairo_t* cr = impl_->cr;
  // Quality 0 is nearest, 1 fast, 2 good, and anything higher is best.
  const cairo_filter_t filter = detail::filterFor(static_cast<int>(quality));
  impl_->composite([&] {
    if (image.isStretchable()) {
      impl_->drawStretchable(image, rect, filter);
      return;
    }
    cairo_surface_t* surface = detail::surfaceOver(image);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.x(), rect.y());
    // Maps pixels straight into the rect: a 100-pixel-wide image drawn 50 points wide gives 0.5
    // point per pixel.
    cairo_scale(cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // PAD keeps the edge pixels from blending with transparency outside the image.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
  });
}

void GraphicsContext::Impl::drawTextLine(const std::string& text, size_t textStart, double x, double top,
                                         double width, double lineHeight, const TextStyle& style,
                                         PangoEllipsizeMode ellipsize) {
  // One pango context per drawing context, brought up to date with the transform for each line.
  if (!pango) pango = pango_cairo_create_context(cr);
  // Keeps pango's idea of the transform in step with cairo's current one.
  pango_cairo_update_context(cr, pango);
  PangoLayout* layout = pango_layout_new(pango);
  PangoFontDescription* description = pango_font_description_new();
  // Draws with kTextFamily whatever family style.font names; only size and weight come from the
  // style.
  pango_font_description_set_family(description, kTextFamily);
  pango_font_description_set_weight(description, style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // The size is never below 1.
  pango_font_description_set_absolute_size(description, std::max(1.0, style.font.size) * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  // Line ends do not start new lines; drawText has already split the lines.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  if (!style.spans.empty()) {
    PangoAttrList* attributes = pango_attr_list_new();
    auto add = [&](PangoAttribute* attribute, size_t from, size_t to) {
      // Indices are byte offsets into this line's `text`.
      attribute->start_index = static_cast<guint>(from);
      attribute->end_index = static_cast<guint>(to);
      pango_attr_list_insert(attributes, attribute);
    };
    auto channel = [](double v) {
      // Maps 0..1 onto pango's 16-bit channels: 1.0 gives 65535.
      return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
    };
    const size_t lineEnd = textStart + text.size();
    for (const auto& span : style.spans) {
      // The span in this line's bytes.
      const size_t from = std::max(span.start, textStart);
      // For a line at textStart 10 with 5 bytes, lineEnd is 15. A span starting at 12 with length
      // 10 gives from 12 and to 15, which are bytes 2 to 5 of the line.
      const size_t to = std::min(span.start + span.length, lineEnd);
      // Spans wholly outside this line are skipped.
      if (to <= from) continue;
      if (span.color) {
        add(pango_attr_foreground_new(channel(span.color->red), channel(span.color->green),
                                      channel(span.color->blue)),
            from - textStart, to - textStart);
        add(pango_attr_foreground_alpha_new(channel(span.color->alpha)), from - textStart, to - textStart);
      }
      if (span.font) {
        add(pango_attr_size_new_absolute(static_cast<int>(std::max(1.0, span.font->size) * PANGO_SCALE)),
            from - textStart, to - textStart);
        add(pango_attr_weight_new(span.font->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
            from - textStart, to - textStart);
      }
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // The box comes from the metrics table, which may be a hair narrower than the glyphs: a line
  // that overhangs by less than a point keeps all its characters rather than gain an ellipsis.
  if (ellipsize != PANGO_ELLIPSIZE_NONE && static_cast<double>(logical.width) / PANGO_SCALE > width + 1.0) {
    // A width is set only when ellipsizing, so other lines are laid out at their natural width.
    pango_layout_set_width(layout, static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, ellipsize);
    pango_layout_get_extents(layout, nullptr, &logical);
  }
  const double textWidth = static_cast<double>(logical.width) / PANGO_SCALE;
  const double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;
  // Left, Justified and Natural all start at `x`.
  double offset = 0;
  switch (style.alignment) {
    case TextAlignment::Center:
      offset = (width - textWidth) / 2;
      break;
    case TextAlignment::Right:
      offset = width - textWidth;
      break;
    default:
      break;
  }
  // Subtracting logical.x starts the text exactly at the offset. The text is centred vertically in
  // the line: a 20-point line with 17-point text starts 1.5 points down.
  cairo_move_to(cr, x + offset - static_cast<double>(logical.x) / PANGO_SCALE,
                top + (lineHeight - textHeight) / 2);
  setSource(cr, style.color);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
  // The layout is made for each line; the pango context is kept.
  g_object_unref(layout);
}

void GraphicsContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  // Empty text or a non-positive width draws nothing.
  if (text.empty() || rect.width() <= 0) return;
  const auto lines = TextMetrics::lines(text, style.font, rect.width(), style.lineBreakMode);
  const double lineHeight = style.font.lineHeight();
  size_t count = lines.size();
  // A maxLines of 0 or less means no limit.
  if (style.maxLines > 0) count = std::min(count, static_cast<size_t>(style.maxLines));
  // The rect's height limits the lines: a height of 50 with lines of 21 shows floor(2.38) = 2
  // lines. At least one line shows, and a height of 0 means no bound.
  if (rect.height() > 0 && lineHeight > 0)
    count =
        std::min(count, static_cast<size_t>(std::max(1.0, std::floor(rect.height() / lineHeight + 1e-9))));
  const bool truncated = count < lines.size();
  PangoEllipsizeMode lastMode = PANGO_ELLIPSIZE_NONE;
  switch (style.lineBreakMode) {
    case LineBreakMode::TruncateHead:
      lastMode = PANGO_ELLIPSIZE_START;
      break;
    case LineBreakMode::TruncateMiddle:
      lastMode = PANGO_ELLIPSIZE_MIDDLE;
      break;
    case LineBreakMode::TruncateTail:
      lastMode = PANGO_ELLIPSIZE_END;
      break;
    default:
      break;
  }
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  if (style.lineBreakMode == LineBreakMode::Clip) {
    cairo_new_path(cr);
    // The clip reaches one line above and one line below the rect.
    cairo_rectangle(cr, rect.x(), rect.y() - lineHeight, rect.width(), rect.height() + 2 * lineHeight);
    cairo_clip(cr);
  }
  // All lines go into one composite, so global alpha applies to the block once.
  impl_->composite([&] {
    for (size_t i = 0; i < count; ++i) {
      const bool last = i + 1 == count;
      std::string line = lines[i].text;
      PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
      if (last && lastMode != PANGO_ELLIPSIZE_NONE) {
        // The last line shown carries the rest of the text, so the ellipsis marks the cut. Line ends
        // become spaces byte for byte, so the spans still line up.
        if (truncated) {
          // The offset is clamped to the text's size, so substr never starts past the end.
          line = std::string(text.substr(std::min(lines[i].offset, text.size())));
          std::replace(line.begin(), line.end(), '\n', ' ');
          std::replace(line.begin(), line.end(), '\r', ' ');
          // An ellipsis is appended so the cut shows even when the rest fits the width. When the
          // rest does not fit, pango's own ellipsis replaces the tail.
          if (lastMode == PANGO_ELLIPSIZE_END) line += "…";
        }
        mode = lastMode;
      }
      impl_->drawTextLine(line, lines[i].offset, rect.x(), rect.y() + lineHeight * static_cast<double>(i),
                          rect.width(), lineHeight, style, mode);
    }
  });
  cairo_restore(cr);
}

void GraphicsContext::beginTransparencyLayer(double alpha) {
  // The depth is recorded before save(), so restore() refuses to reach past the layer's own save.
  impl_->layers.push_back(Impl::Layer{std::clamp(alpha, 0.0, 1.0), impl_->saved.size()});
  save();
  cairo_push_group(impl_->cr);
}

void GraphicsContext::endTransparencyLayer() {
  // With no open layer the call is ignored.
  if (impl_->layers.empty()) return;
  const Impl::Layer layer = impl_->layers.back();
  impl_->layers.pop_back();
  // Saves made inside the layer and not restored end with it.
  while (impl_->saved.size() > layer.savedDepth + 1) restore();
  cairo_pattern_t* group = cairo_pop_group(impl_->cr);
  // After the pop, the layer's save is undone, and `state.alpha` is the alpha from outside the
  // layer. A layer of 0.5 under an alpha of 0.8 paints at 0.4.
  restore();
  // The group must not remain the context's source.
  cairo_save(impl_->cr);
  cairo_set_source(impl_->cr, group);
  cairo_paint_with_alpha(impl_->cr, layer.alpha * impl_->state.alpha);
  cairo_restore(impl_->cr);
  cairo_pattern_destroy(group);
}

// Returned by value from the flushed canvas.
Image GraphicsContext::image() const { return bitmap(); }

const Image& GraphicsContext::bitmap() const {
  // Flushes cairo's pending drawing, so the image's pixels are up to date.
  cairo_surface_flush(impl_->surface);
  return *impl_->bitmap;
}

// Takes points and floors them to pixels: x of 1.6 at scale 2 reads pixel 3.
Pixel GraphicsContext::pixelAt(double x, double y) const {
  cairo_surface_flush(impl_->surface);
  return impl_->bitmap->pixelAt(static_cast<int>(std::floor(x * impl_->scale)),
                               static_cast<int>(std::floor(y * impl_->scale)));
}

}  // namespace kit

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig and pango keep their font caches for the life of the process and release them to no
// one at exit; the leak checker is told so, for every program that draws text.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n";
}
#endif
