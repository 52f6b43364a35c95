#include "kit/ui/ScreenTester.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <unordered_map>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {

// Whether `a` comes before `b` in drawing order (a pre-order walk of the tree): it lies behind it.
bool drawnBefore(const View& root, const View& a, const View& b) {
  int order = 0, orderA = -1, orderB = -1;
  std::function<void(const View&)> walk = [&](const View& v) {
    if (&v == &a) orderA = order;
    if (&v == &b) orderB = order;
    ++order;
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(root);
  return orderA >= 0 && orderB >= 0 && orderA < orderB;
}

// The view a finger at `point` (in `view`'s superview's coordinates) lands on, as hit testing picks
// it but with every control taken as enabled.
const View* landingView(const View& view, Point point) {
  if (view.isHidden() || !view.isUserInteractionEnabled() || view.alpha() < 0.01) return nullptr;
  const Point inside = view.superview() ? view.pointFromSuperview(point) : point;
  if (!view.pointInside(inside)) return nullptr;
  if (view.viewController() && view.viewController()->isClosing()) return &view;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (const View* hit = landingView(**it, inside)) return hit;
  }
  return &view;
}

// The disabled control (or the one a view inside belongs to) that a finger at `point` on the window
// lands on; none when it lands on anything else.
const Control* disabledControlAt(const Window& window, Point point) {
  for (const View* v = landingView(window, point); v; v = v->superview()) {
    if (const auto* control = dynamic_cast<const Control*>(v))
      return control->isEnabled() ? nullptr : control;
  }
  return nullptr;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool isEditable(const View& view) {
  return dynamic_cast<const TextField*>(&view) != nullptr || dynamic_cast<const TextView*>(&view) != nullptr;
}

// Where lines of text are drawn, in window coordinates: the lines start at the top of `box`, one
// line height apart, each placed across its width by the alignment.
struct TextPlacement {
  Rect box;
  TextAlignment alignment = TextAlignment::Left;
};

// What of a view shows, in window coordinates: the part its clipping ancestors and the window's edge
// leave, less what opaque views in front cover. Pieces that do not overlap; none when nothing shows.
using Region = std::vector<Rect>;

// Takes `cover` out of `region`: each piece it overlaps leaves at most four, the rows above and
// below it across the piece's width and what lies beside it in between. Slivers no one can see go.
void subtract(Region& region, const Rect& cover) {
  constexpr double kSliver = 0.01;
  Region left;
  auto keep = [&](double x0, double y0, double x1, double y1) {
    if (x1 - x0 > kSliver && y1 - y0 > kSliver) left.emplace_back(x0, y0, x1 - x0, y1 - y0);
  };
  for (const Rect& piece : region) {
    const Rect cut = piece.intersection(cover);
    if (cut.isEmpty()) {
      left.push_back(piece);
      continue;
    }
    keep(piece.minX(), piece.minY(), piece.maxX(), cut.minY());
    keep(piece.minX(), cut.maxY(), piece.maxX(), piece.maxY());
    keep(piece.minX(), cut.minY(), cut.minX(), cut.maxY());
    keep(cut.maxX(), cut.minY(), piece.maxX(), cut.maxY());
  }
  region = std::move(left);
}

// What of `shown` (as drawn, broken into `lines`) can be read where only `region` of the view's box
// `own` shows (both in window coordinates): of each line, the characters whose glyphs show more than
// half their width (or all but less than a point), and nothing where the line's middle is cut away.
// Lines read whole keep the text between them; a line read in part, or each part of a line a view in
// front cuts in two, stands on a line of its own. None when nothing can be read.
std::optional<std::string> readableText(std::string shown, const std::vector<TextLine>& lines,
                                        const Font& font, const TextPlacement& at, const Rect& own,
                                        const Region& region) {
  constexpr double kSlack = 1.0;
  if (region.size() == 1) {
    const Rect& visible = region.front();
    if (visible.minX() <= own.minX() + kSlack && visible.maxX() >= own.maxX() - kSlack &&
        visible.minY() <= own.minY() + kSlack && visible.maxY() >= own.maxY() - kSlack)
      return shown;
  }
  const double lineHeight = font.lineHeight();
  struct Piece {
    size_t from, to;  // bytes of `shown`
    bool wholeLine;
  };
  std::vector<Piece> pieces;
  for (size_t n = 0; n < lines.size(); ++n) {
    const TextLine& line = lines[n];
    // A line reads while its middle shows: less than half of its glyphs' height cannot be read.
    const double middle = at.box.minY() + (static_cast<double>(n) + 0.5) * lineHeight;
    // The stretches of the line's middle that show, left to right, joined where they meet.
    std::vector<std::pair<double, double>> open;
    for (const Rect& piece : region) {
      if (middle >= piece.minY() - kSlack && middle <= piece.maxY() + kSlack)
        open.emplace_back(piece.minX(), piece.maxX());
    }
    if (open.empty()) continue;
    std::sort(open.begin(), open.end());
    std::vector<std::pair<double, double>> stretches{open.front()};
    for (const auto& next : open) {
      if (next.first <= stretches.back().second) {
        stretches.back().second = std::max(stretches.back().second, next.second);
      } else {
        stretches.push_back(next);
      }
    }
    double x = at.box.minX();
    if (at.alignment == TextAlignment::Center) x += (at.box.width() - line.width) / 2;
    if (at.alignment == TextAlignment::Right) x += at.box.width() - line.width;
    std::string prefix;
    size_t byte = line.offset, from = 0, to = 0;
    bool reading = false;
    auto endPiece = [&] {
      if (reading) pieces.push_back({from, to, from == line.offset && to == line.offset + line.length});
      reading = false;
    };
    for (const auto& character : splitCodePoints(shown.substr(line.offset, line.length))) {
      const double left = x + textSize(prefix, font).width;
      prefix += character;
      const double right = x + textSize(prefix, font).width;
      const double width = right - left;
      double showing = 0;
      bool touches = false;
      for (const auto& [x0, x1] : stretches) {
        showing += std::max(0.0, std::min(right, x1) - std::max(left, x0));
        touches = touches || (left >= x0 - kSlack && left <= x1 + kSlack);
      }
      const bool reads = width > 0 ? showing > width / 2 || showing >= width - kSlack : touches;
      if (reads) {
        if (!reading) from = byte;
        reading = true;
        to = byte + character.size();
      } else {
        endPiece();
      }
      byte += character.size();
    }
    endPiece();
  }
  if (pieces.empty()) return std::nullopt;
  std::string readable = shown.substr(pieces[0].from, pieces[0].to - pieces[0].from);
  for (size_t n = 1; n < pieces.size(); ++n) {
    if (pieces[n - 1].wholeLine && pieces[n].wholeLine) {
      // Whole lines one after the other read as the text runs, with what was broken between them.
      readable += shown.substr(pieces[n - 1].to, pieces[n].to - pieces[n - 1].to);
    } else {
      readable += "\n" + shown.substr(pieces[n].from, pieces[n].to - pieces[n].from);
    }
  }
  return readable;
}

// A label's text as drawn, `shown`, read where its box `own` shows only `region`.
std::optional<std::string> readablePart(const Label& label, std::string shown, const Rect& own,
                                        const Region& region) {
  const Rect bounds = label.bounds();
  const Rect text = label.textRect();
  const double top = own.minY() + text.y() - bounds.y();
  std::vector<TextLine> lines;
  TextPlacement at{Rect(own.minX() + text.x() - bounds.x(), top, text.width(), text.height()),
                   label.textAlignment()};
  if (label.numberOfLines() == 1) {
    // A single line is placed across the whole width.
    lines.push_back({0, shown.size(), textSize(shown, label.font()).width});
    at.box = Rect(own.minX(), top, bounds.width(), text.height());
  } else {
    const LineBreakMode mode = label.lineBreakMode();
    const bool shortens = mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                          mode == LineBreakMode::TruncateMiddle;
    lines = textLines(shown, label.font(), bounds.width(), shortens ? LineBreakMode::WordWrap : mode);
  }
  return readableText(std::move(shown), lines, label.font(), at, own, region);
}

// A field's line as drawn, `shown`, read where its box `own` shows only `region`: one line in the
// middle of its text box, against the box's right edge when scrolled to the caret.
std::optional<std::string> readablePart(const TextField& field, std::string shown, bool scrolled,
                                        const Rect& own, const Region& region) {
  const Font& font = field.font();
  const double lineHeight = font.lineHeight();
  const Rect box = field.textRect();
  const std::vector<TextLine> lines{{0, shown.size(), textSize(shown, font).width}};
  const TextPlacement at{
      Rect(own.minX() + box.x() - field.bounds().x(),
           own.minY() + box.midY() - field.bounds().y() - lineHeight / 2, box.width(), lineHeight),
      scrolled ? TextAlignment::Right : field.textAlignment()};
  return readableText(std::move(shown), lines, font, at, own, region);
}

// A text view's lines as drawn, `shown`, read where its box `own` shows only `region`.
std::optional<std::string> readablePart(const TextView& view, std::string shown, const Rect& own,
                                        const Region& region) {
  const Rect box = view.textBox();
  const auto lines = textLines(shown, view.font(), box.width(), LineBreakMode::WordWrap);
  const TextPlacement at{Rect(own.minX() + box.x() - view.bounds().x(),
                              own.minY() + box.y() - view.bounds().y(), box.width(), box.height()),
                         view.textAlignment()};
  return readableText(std::move(shown), lines, view.font(), at, own, region);
}

// A button's title `shown` read where its box `own` shows only `region`, before its title label is
// laid out: one line in the middle of the button, as the label will be placed.
std::optional<std::string> readableTitle(const Button& button, std::string shown, const Rect& own,
                                         const Region& region) {
  const Font& font = button.titleLabel()->font();
  const double lineHeight = font.lineHeight();
  const std::vector<TextLine> lines{{0, shown.size(), textSize(shown, font).width}};
  const TextPlacement at{Rect(own.minX(), own.midY() - lineHeight / 2, own.width(), lineHeight),
                         button.titleLabel()->textAlignment()};
  return readableText(std::move(shown), lines, font, at, own, region);
}

// A view's text as read on the screen the finders look at (below, with the scene).
std::optional<std::string> textSeen(const View& view);

}  // namespace

// --- Finders ----------------------------------------------------------------------------------------

Finder::Finder(std::string description, Predicate predicate) : description_(std::move(description)) {
  predicates_.push_back(std::move(predicate));
}

Finder Finder::within(std::shared_ptr<View> scope) const {
  Finder narrowed = *this;
  narrowed.description_ += " within " + (scope ? scope->className() : std::string("(no view)"));
  narrowed.scopeView_ = std::move(scope);
  narrowed.scopeFinder_.reset();
  return narrowed;
}

Finder Finder::within(const Finder& scope) const {
  Finder narrowed = *this;
  narrowed.description_ += " within (" + scope.description() + ")";
  narrowed.scopeFinder_ = std::make_shared<Finder>(scope);
  narrowed.scopeView_.reset();
  return narrowed;
}

Finder Finder::where(std::string description, Predicate predicate) const {
  Finder narrowed = *this;
  narrowed.description_ += " " + description;
  narrowed.predicates_.push_back(std::move(predicate));
  return narrowed;
}

Finder Finder::where(const Finder& other) const {
  Finder narrowed = *this;
  narrowed.description_ += " and " + other.description_;
  narrowed.predicates_.insert(narrowed.predicates_.end(), other.predicates_.begin(), other.predicates_.end());
  return narrowed;
}

Finder Finder::first() const {
  Finder narrowed = *this;
  if (!narrowed.firstOnly_) narrowed.description_ = "first of " + narrowed.description_;
  narrowed.firstOnly_ = true;
  return narrowed;
}

bool Finder::matches(const View& view) const {
  for (const auto& predicate : predicates_) {
    if (!predicate(view)) return false;
  }
  return true;
}

namespace find {

Finder text(std::string text) {
  const std::string description = "text \"" + escaped(text) + "\"";
  return Finder(description, [text = std::move(text)](const View& v) {
    const auto shown = textSeen(v);
    return shown && *shown == text;
  });
}

Finder byClassName(std::string name) {
  const std::string description = "class name " + name;
  return Finder(description, [name = std::move(name)](const View& v) { return v.className() == name; });
}

Finder editable() { return Finder("editable", isEditable); }

}  // namespace find

// --- The tester -----------------------------------------------------------------------------------

ScreenTester::ScreenTester(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::shared_ptr<Window> ScreenTester::window() const { return window_ ? window_ : Window::keyWindow(); }

namespace {

// Pictures already read for transparency, by address; the weak pointer tells a picture from a later
// one at the same address (main thread only). Notes of pictures gone are dropped as the notes grow, so
// a long session keeps about as many as it has pictures alive.
struct OpaqueImages {
  std::map<const Image*, std::pair<std::weak_ptr<const Image>, bool>> notes;
  size_t pruneAt = 64;

  void note(const std::shared_ptr<const Image>& image, bool opaque) {
    if (notes.size() >= pruneAt) {
      std::erase_if(notes, [](const auto& entry) { return entry.second.first.expired(); });
      pruneAt = std::max<size_t>(64, notes.size() * 2);
    }
    notes[image.get()] = {image, opaque};
  }
};

OpaqueImages& opaqueImages() {
  static OpaqueImages images;
  return images;
}

// Whether `view` paints every point of its bounds: a full-opacity background, or a picture without
// transparent pixels stretched over the whole view.
bool paintsOpaque(const View& view, double alpha) {
  if (alpha < 0.99) return false;
  if (view.backgroundColor().alpha >= 0.99) return true;
  auto* imageView = dynamic_cast<const ImageView*>(&view);
  if (!imageView || !imageView->image() || imageView->image()->isEmpty() ||
      imageView->image()->isPlaceholder())
    return false;
  if (view.contentMode() != ContentMode::ScaleToFill && view.contentMode() != ContentMode::ScaleAspectFill)
    return false;
  const auto& image = imageView->image();
  auto& known = opaqueImages().notes;
  auto found = known.find(image.get());
  if (found != known.end() && found->second.first.lock() == image) return found->second.second;
  bool opaque = true;
  for (std::uint32_t pixel : image->pixels()) {
    if ((pixel >> 24) != 0xFF) {
      opaque = false;
      break;
    }
  }
  opaqueImages().note(image, opaque);
  return opaque;
}

// Where `view` is drawn now, in window coordinates.
Rect presentedRectInWindow(const View& view) {
  const Rect own = view.presentation().bounds;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (Point p : {Point{own.minX(), own.minY()}, Point{own.maxX(), own.minY()}, Point{own.minX(), own.maxY()},
                  Point{own.maxX(), own.maxY()}}) {
    for (const View* v = &view; v->superview(); v = v->superview()) p = v->presentation().pointToSuperview(p);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The window as drawn at this moment (animations where the clock has them): every view that draws
// (not hidden or transparent, nor any ancestor) in drawing order, with the part of it not clipped
// away and whether it hides what lies behind it.
struct Scene {
  struct Layer {
    std::shared_ptr<View> view;
    size_t end = 0;  // one past the last of its subtree
    Rect visible;    // in window coordinates, clipped; may be empty
    bool opaque = false;
    Rect own;  // in window coordinates
  };
  std::vector<Layer> layers;
  std::vector<size_t> covers;  // the opaque layers, in order
  std::unordered_map<const View*, size_t> indexOf;
  mutable std::vector<std::optional<Region>> shownParts;  // by layer, once read

  explicit Scene(const std::shared_ptr<View>& root) {
    std::function<void(const std::shared_ptr<View>&, Rect, double)> walk = [&](const std::shared_ptr<View>& v,
                                                                               Rect clip, double alpha) {
      const AnimatableState shown = v->presentation();
      if (v->isHidden() || shown.alpha <= 0.01) return;
      alpha *= shown.alpha;
      const Rect own = presentedRectInWindow(*v);
      const size_t index = layers.size();
      const bool opaque = paintsOpaque(*v, alpha);
      layers.push_back(Layer{v, 0, own.intersection(clip), opaque, own});
      indexOf[v.get()] = index;
      if (opaque && !layers[index].visible.isEmpty()) covers.push_back(index);
      // Clipping views cut what shows of their subviews.
      if (v->clipsToBounds()) clip = clip.intersection(own);
      for (const auto& sub : v->subviews()) walk(sub, clip, alpha);
      layers[index].end = layers.size();
    };
    walk(root, presentedRectInWindow(*root), 1.0);
    shownParts.resize(layers.size());
  }

  // What of the layer shows: its unclipped part, less what the opaque views drawn after it (and not
  // part of it) cover. Read once a scene.
  const Region& shownPart(size_t index) const {
    auto& part = shownParts[index];
    if (part) return *part;
    const Layer& layer = layers[index];
    part.emplace();
    if (!layer.visible.isEmpty()) part->push_back(layer.visible);
    for (size_t cover : covers) {
      if (part->empty()) break;
      if (cover >= layer.end) subtract(*part, layers[cover].visible);
    }
    return *part;
  }

  bool shows(size_t index) const { return !shownPart(index).empty(); }

  std::optional<size_t> find(const View& view) const {
    const auto it = indexOf.find(&view);
    if (it == indexOf.end()) return std::nullopt;
    return it->second;
  }

  // The view's text as a person reads it in this scene: what its clipping and the views in front leave
  // of a label's lines, or of a button's title where its title label lies.
  std::optional<std::string> textSeen(size_t index) const {
    const Layer& layer = layers[index];
    auto text = layer.view->shownText();
    if (!text) return std::nullopt;
    if (const auto* label = dynamic_cast<const Label*>(layer.view.get()))
      return readablePart(*label, std::move(*text), layer.own, shownPart(index));
    if (const auto* field = dynamic_cast<const TextField*>(layer.view.get())) {
      bool scrolled = false;
      std::string drawn = field->drawnText(&scrolled);
      return readablePart(*field, std::move(drawn), scrolled, layer.own, shownPart(index));
    }
    if (const auto* textView = dynamic_cast<const TextView*>(layer.view.get()))
      return readablePart(*textView, std::move(*text), layer.own, shownPart(index));
    if (const auto* button = dynamic_cast<const Button*>(layer.view.get())) {
      const auto& label = *button->titleLabel();
      const auto title = find(label);
      if (!title || label.bounds().width() <= 0 || label.bounds().height() <= 0)
        return readableTitle(*button, std::move(*text), layer.own, shownPart(index));
      return readablePart(label, std::move(*text), layers[*title].own, shownPart(*title));
    }
    return text;
  }
};

// The scene the finders of a walk over the visible views look at (none outside a walk).
thread_local const Scene* sceneInView = nullptr;

std::optional<std::string> textSeen(const View& view) {
  if (sceneInView) {
    if (auto index = sceneInView->find(view)) return sceneInView->textSeen(*index);
  }
  return view.shownText();
}

}  // namespace

size_t ScreenTester::pictureNotes() { return opaqueImages().notes.size(); }

bool ScreenTester::isVisible(const View& view, Rect* visible) const {
  auto w = window();
  if (!w || view.window() != w.get()) return false;
  const Scene scene(w);
  auto index = scene.find(view);
  if (!index || !scene.shows(*index)) return false;
  if (visible) *visible = scene.layers[*index].visible;
  return true;
}

double ScreenTester::shownArea(const View& view) const {
  auto w = window();
  if (!w || view.window() != w.get()) return 0;
  const Scene scene(w);
  const auto index = scene.find(view);
  if (!index) return 0;
  double area = 0;
  for (const Rect& piece : scene.shownPart(*index)) area += piece.width() * piece.height();
  return area;
}

void ScreenTester::walkVisible(const std::shared_ptr<View>& root,
                               const std::function<void(const std::shared_ptr<View>&)>& visit) const {
  auto w = window();
  if (!w) return;
  const Scene scene(w);
  auto start = scene.find(*root);
  if (!start) return;
  const Scene* const outer = sceneInView;
  sceneInView = &scene;
  struct Restore {
    const Scene* outer;
    ~Restore() { sceneInView = outer; }
  } restore{outer};
  for (size_t i = *start + 1; i < scene.layers[*start].end; ++i) {
    if (scene.shows(i)) visit(scene.layers[i].view);
  }
}

std::vector<ScreenTester::Shown> ScreenTester::shownTexts() const {
  std::vector<Shown> out;
  auto w = window();
  if (!w) return out;
  const Scene scene(w);
  for (size_t i = 1; i < scene.layers.size(); ++i) {
    const auto& v = scene.layers[i].view;
    if (!scene.shows(i)) continue;
    if (auto text = scene.textSeen(i))
      out.push_back(Shown{v, v->className(), *text, scene.layers[i].own, scene.layers[i].visible});
  }
  return out;
}

std::vector<std::shared_ptr<View>> ScreenTester::findAll(const Finder& finder) const {
  std::vector<std::shared_ptr<View>> found;
  auto w = window();
  if (!w) return found;
  std::shared_ptr<View> root = w;
  if (finder.scopeFinder_) {
    root = findOne(*finder.scopeFinder_);
  } else if (finder.scopeView_) {
    root = finder.scopeView_;
    if (root != w && !isVisible(*root)) return found;
  }
  walkVisible(root, [&](const std::shared_ptr<View>& v) {
    if ((!finder.firstOnly_ || found.empty()) && finder.matches(*v)) found.push_back(v);
  });
  return found;
}

std::vector<std::shared_ptr<View>> ScreenTester::findAll(const std::string& text) const {
  return findAll(find::text(text));
}

std::shared_ptr<View> ScreenTester::findOne(const Finder& finder) const {
  auto found = findAll(finder);
  if (found.size() == 1) return found.front();
  std::string message = "expected one visible view: " + finder.description() + "; found ";
  if (found.empty()) {
    message += "none";
  } else {
    message += std::to_string(found.size()) + ":";
    for (const auto& v : found) message += "\n  " + describe(*v);
  }
  fail(message);
}

std::shared_ptr<View> ScreenTester::findOne(const std::string& text) const {
  return findOne(find::text(text));
}

bool ScreenTester::isShown(const std::string& text) const { return isShown(find::text(text)); }

std::shared_ptr<View> ScreenTester::tap(const Finder& finder) { return tap(*findOne(finder)); }

std::shared_ptr<View> ScreenTester::tap(const std::string& text) { return tap(find::text(text)); }

std::shared_ptr<View> ScreenTester::tap(const View& view) {
  auto target = std::const_pointer_cast<View>(view.shared_from_this());
  auto w = window();
  std::optional<Scene> scene;
  std::optional<size_t> index;
  if (w && view.window() == w.get()) {
    scene.emplace(w);
    index = scene->find(view);
  }
  if (!index || !scene->shows(*index)) fail("tap: " + describe(view) + " is not visible");
  // A disabled control (or a text on one) takes no tap; say so rather than name what lies behind.
  for (const View* v = &view; v; v = v->superview()) {
    if (auto* control = dynamic_cast<const Control*>(v)) {
      if (!control->isEnabled()) fail("tap: " + describe(view) + " is disabled");
      break;
    }
  }
  // Touches go by the views' frames, which move when their animations end; the finger goes where the
  // view is drawn now, on the largest part of it that shows. Where the two do not meet, a tap would
  // land on something else: say so.
  const Rect frame = view.convertRectTo(view.bounds(), nullptr);
  Rect atRest;
  for (const Rect& piece : scene->shownPart(*index)) {
    const Rect part = frame.intersection(piece);
    if (!part.isEmpty() && part.width() * part.height() > atRest.width() * atRest.height()) atRest = part;
  }
  if (atRest.isEmpty())
    fail("tap: " + describe(view) + " is moving (wait for its animation to end)");
  const Point point{atRest.midX(), atRest.midY()};
  // Nor does one the finger lands on through a text that takes no touches (a title that is a label
  // of its own over its button): the tap would pass through to whatever lies behind, unseen.
  if (const Control* under = disabledControlAt(*w, point); under && under != &view)
    fail("tap: " + describe(view) + " is disabled (it lies on " + describe(*under) + ")");
  View* hit = w->hitTest(point);
  // The finger reaches the view when hit testing picks it or something inside it, or an ancestor
  // because the view and everything between take no touches (a label in a cell).
  bool reaches = hit && hit->isDescendantOf(&view);
  if (hit && !reaches && view.isDescendantOf(hit)) {
    reaches = true;
    for (const View* v = &view; v != hit; v = v->superview()) {
      if (v->isUserInteractionEnabled()) reaches = false;
    }
  }
  // A view that takes no touches lets the finger through to what lies behind it (a label on a
  // header that takes the tap): only a view in front of it covers it.
  if (hit && !reaches && !view.isUserInteractionEnabled() && !hit->isDescendantOf(&view) &&
      drawnBefore(*w, *hit, view)) {
    reaches = true;
  }
  if (!reaches) {
    fail("tap: " + describe(view) + " at " + formatNumber(point.x) + "," + formatNumber(point.y) +
         " would reach " + (hit ? describe(*hit) : std::string("nothing")) + " instead");
  }
  tapAt(point);
  return target;
}

void ScreenTester::tapAt(Point point) {
  if (auto w = window()) w->tap(point);
  RunLoop::main().fastForward();
}

void ScreenTester::drag(Point from, Point to, int steps, double duration) {
  if (auto w = window()) w->drag(from, to, steps, duration);
  RunLoop::main().fastForward();
}

void ScreenTester::dragThrough(const std::vector<Point>& points, int steps, double duration) {
  if (auto w = window()) w->dragThrough(points, steps, duration);
  RunLoop::main().fastForward();
}

bool ScreenTester::focus(const Finder& finder) {
  auto field = tap(finder.where(find::editable()));
  return field->isFirstResponder();
}

bool ScreenTester::focus(const std::string& text) { return focus(find::text(text)); }

size_t ScreenTester::type(const std::string& text) {
  size_t taken = 0;
  for (const std::string& key : splitCodePoints(text)) {
    auto w = window();
    View* responder = w ? w->firstResponder() : nullptr;
    if (!responder) break;
    bool took = false;
    if (key == "\n") {
      if (auto* field = dynamic_cast<TextField*>(responder)) {
        field->pressReturn();
        took = true;
      } else if (auto* textView = dynamic_cast<TextView*>(responder)) {
        took = textView->pressReturn();
      }
    } else if (auto* field = dynamic_cast<TextField*>(responder)) {
      took = field->insertText(key);
    } else if (auto* textView = dynamic_cast<TextView*>(responder)) {
      took = textView->insertText(key);
    }
    if (took) ++taken;
    RunLoop::main().fastForward();
  }
  return taken;
}

bool ScreenTester::deleteBackward() {
  auto w = window();
  View* responder = w ? w->firstResponder() : nullptr;
  bool done = false;
  if (auto* field = dynamic_cast<TextField*>(responder)) done = field->deleteBackward();
  if (auto* textView = dynamic_cast<TextView*>(responder)) done = textView->deleteBackward();
  RunLoop::main().fastForward();
  return done;
}

void ScreenTester::pressReturn() { type("\n"); }

void ScreenTester::pump(double seconds) {
  RunLoop::main().fastForward(secondsF(std::max(0.0, seconds)));
  if (auto w = window()) w->layoutIfNeeded();
  RunLoop::main().fastForward();
}

bool ScreenTester::settle(double limitSeconds) {
  const bool settled = RunLoop::main().settle(secondsF(std::max(0.0, limitSeconds)));
  if (auto w = window()) w->layoutIfNeeded();
  RunLoop::main().fastForward();
  return settled;
}

bool ScreenTester::pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeout) {
  const bool ok = RunLoop::main().runUntil(predicate, realTimeout);
  if (auto w = window()) w->layoutIfNeeded();
  return ok;
}

std::string ScreenTester::formatNumber(double value) {
  if (std::abs(value - std::round(value)) < 1e-9) {
    const double r = std::round(value);
    return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string ScreenTester::describe(const View& view) const {
  const Rect frame = view.convertRectTo(view.bounds(), nullptr);
  std::string out = view.className();
  if (auto text = view.shownText()) out += " \"" + escaped(*text) + "\"";
  return out + " " + formatNumber(frame.x()) + "," + formatNumber(frame.y()) + "," +
         formatNumber(frame.width()) + "," + formatNumber(frame.height());
}

void ScreenTester::fail(const std::string& message) const {
  const std::string shown = dump();
  throw ScreenTestFailure(message + "\non the screen:\n" +
                          (shown.empty() ? std::string("(no text)\n") : shown));
}

std::string ScreenTester::dump() const {
  std::ostringstream out;
  for (auto& s : shownTexts()) {
    out << s.className << " \"" << escaped(s.text) << "\" " << formatNumber(s.frame.x()) << ','
        << formatNumber(s.frame.y()) << ',' << formatNumber(s.frame.width()) << ','
        << formatNumber(s.frame.height()) << '\n';
  }
  return out.str();
}

}  // namespace kit
