#pragma once
// A drawing context over a bitmap: coordinates in points, pixels at a scale (2 for the screen).
// Fill and stroke colours, line style, global alpha and the clip are saved and restored together.
// Operations that draw a path consume it, as on the phone. A context belongs to the thread that
// draws into it; separate contexts may draw on separate threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/foundation/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageTransforms.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Font.h"

namespace kit {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

struct GradientStop {
  double location = 0;  // 0 at the start point, 1 at the end point
  Color color;
};

struct LinearGradient {
  std::vector<GradientStop> stops;
  // From `count` RGBA quadruples and as many locations (evenly spread when `locations` is null),
  // the way charts hand their gradients over.
  static LinearGradient fromComponents(const double* rgba, const double* locations, size_t count);
};

// A stretch of the text (bytes of its UTF-8) in another colour or font. Lines still break by the
// style's own font.
struct TextSpan {
  size_t start = 0;
  size_t length = 0;
  std::optional<Color> color;
  std::optional<Font> font;
};

// What drawText should do with text and the box it is drawn in.
struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  int maxLines = 0;  // 0 = as many as fit the box's height (at least one)
  std::vector<TextSpan> spans;
};

class GraphicsContext {
 public:
  // A transparent canvas of `size` points at `scale` pixels per point.
  explicit GraphicsContext(Size size, double scale = 1.0);
  // Draws into `target`'s own pixels, as they are (its size and scale), without a copy: a window
  // keeps one bitmap and redraws it every frame. The target must outlive the context and keep its
  // size meanwhile.
  explicit GraphicsContext(Image& target);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Size size() const;
  double scale() const;
  int pixelWidth() const;
  int pixelHeight() const;

  void save();
  void restore();

  void setFillColor(Color color);
  void setStrokeColor(Color color);
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);
  // Dash lengths in points, alternating on and off; empty for solid lines.
  void setLineDash(const std::vector<double>& lengths, double phase = 0);
  // Multiplies everything drawn afterwards (0 to 1).
  void setAlpha(double alpha);
  double alpha() const;

  // Transforms of the user space, applied to what is drawn afterwards.
  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotate(double radians);
  // The affine matrix [a b 0; c d 0; tx ty 1], points mapped as x' = a x + c y + tx, y' = b x + d y + ty.
  void concat(double a, double b, double c, double d, double tx, double ty);

  // The current path.
  void beginPath();
  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point control1, Point control2, Point end);
  void quadCurveTo(Point control, Point end);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
  void addRect(const Rect& rect);
  void addRoundedRect(const Rect& rect, double cornerRadius);
  void addEllipse(const Rect& rect);
  void addPath(const Path& path);
  void closePath();
  // Fill, stroke or clip with the current path, then forget it.
  void fillPath(FillRule rule = FillRule::NonZero);
  void strokePath();
  void clip(FillRule rule = FillRule::NonZero);

  void fill(const Path& path, FillRule rule = FillRule::NonZero);
  void stroke(const Path& path);
  void clip(const Path& path, FillRule rule = FillRule::NonZero);
  void fillRect(const Rect& rect);
  void strokeRect(const Rect& rect);
  void fillEllipse(const Rect& rect);
  void strokeEllipse(const Rect& rect);
  void clipToRect(const Rect& rect);
  // Makes the rect transparent (ignores alpha and colours).
  void clearRect(const Rect& rect);

  // The gradient along the line from `start` to `end` over the clip; beyond the ends only when asked,
  // in the end colours.
  void drawLinearGradient(const LinearGradient& gradient, Point start, Point end,
                          bool drawsBeforeStart = false, bool drawsAfterEnd = false);

  // The image scaled into `rect`; stretchable images keep their caps; a placeholder draws as a grey
  // box with a cross and its name.
  void drawImage(const Image& image, const Rect& rect,
                 InterpolationQuality quality = InterpolationQuality::Medium);

  // Text broken into lines as TextMetrics measures it, from the top of `rect`, each line centred
  // in its line height. Lines beyond the box's height or maxLines are left out; with a truncating
  // mode the last line shown ends (or starts, or is cut in the middle) with an ellipsis.
  void drawText(std::string_view text, const Rect& rect, const TextStyle& style);

  // Everything drawn until the matching end is composited as one layer at `alpha`, so overlapping
  // parts of a half-transparent view don't show through each other. Layers nest; they keep the state
  // (colours, transform, clip) of their beginning.
  void beginTransparencyLayer(double alpha = 1.0);
  void endTransparencyLayer();

  // The drawing so far, as a copy that outlives the context.
  Image image() const;
  // The drawing so far, in place: valid while the context (or the lent target) lives.
  const Image& bitmap() const;
  // The straight colour of the pixel under the point (x, y) in points; transparent outside.
  Pixel pixelAt(double x, double y) const;

 private:
  void start(Size size, double scale);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
