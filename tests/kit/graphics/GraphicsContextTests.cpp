/*
 * Exercises GraphicsContext end to end: each test builds a fresh context from a size in points and
 * a scale, issues path, fill, stroke, clip, transform, gradient, image or text calls, and then
 * reads pixels back through the context's pixelAt or an image snapshot. Colours go in through
 * Color::rgba as 0 to 1 components and come back as 0 to 255 channels. The near helper lets
 * antialiased or interpolated edges pass within a per-channel tolerance. The inkedPixels helper
 * counts ink inside a rect given in points by converting it to pixel indices at the image's scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/TextMetrics.h"

namespace kit {
namespace {

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
// An untouched pixel is zero in every channel, alpha included.
constexpr Pixel kClear{0, 0, 0, 0};

// Near enough for antialiased or interpolated pixels.
::testing::AssertionResult near(Pixel actual, Pixel expected, int tolerance = 3) {
  // A channel fails only when it differs by more than the tolerance, so 252 against 255 still
  // passes with the default of 3.
  auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(actual.red, expected.red) || off(actual.green, expected.green) || off(actual.blue, expected.blue) ||
      off(actual.alpha, expected.alpha)) {
    // The int() casts make channels print as numbers whatever byte type Pixel stores them in.
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.red) << "," << int(actual.green) << "," << int(actual.blue) << ","
           << int(actual.alpha) << ") expected (" << int(expected.red) << "," << int(expected.green) << ","
           << int(expected.blue) << "," << int(expected.alpha) << ")";
  }
  return ::testing::AssertionSuccess();
}

// Counts pixels with any ink in a rect given in points.
int inkedPixels(const Image& image, const Rect& points) {
  int count = 0;
  const double s = image.scale();
  // Edges are scaled and then truncated into a half-open range, so Rect(170, 0, 30, 17) at scale 1
  // visits x 170 to 199 and y 0 to 16.
  for (int y = static_cast<int>(points.minY() * s); y < static_cast<int>(points.maxY() * s); ++y)
    for (int x = static_cast<int>(points.minX() * s); x < static_cast<int>(points.maxX() * s); ++x)
      if (image.pixelAt(x, y).alpha > 0) ++count;
  return count;
}

TEST(GraphicsContextTest, CanvasIsSizedInPixelsByScale) {
  // A 320 by 568 point canvas at scale 2 holds 640 by 1136 pixels, while image.size() stays in
  // points.
  GraphicsContext context(Size{320, 568}, 2);
  EXPECT_EQ(context.pixelWidth(), 640);
  EXPECT_EQ(context.pixelHeight(), 1136);
  const Image image = context.image();
  EXPECT_EQ(image.size(), (Size{320, 568}));
  EXPECT_EQ(image.pixelAt(10, 10), kClear);

  // An empty canvas takes drawing calls and answers an empty image.
  GraphicsContext empty(Size{0, 0}, 2);
  empty.fillRect(Rect(0, 0, 10, 10));
  empty.drawText("字", Rect(0, 0, 10, 10), TextStyle{});
  EXPECT_TRUE(empty.image().isEmpty());
  EXPECT_EQ(empty.pixelAt(0, 0), kClear);
}

TEST(GraphicsContextTest, FilledTrianglePathCoversItsInsideOnly) {
  GraphicsContext context(Size{100, 100}, 2);
  // No beginPath comes first, so a fresh context is expected to start with an empty path.
  context.setFillColor(Color::rgba(1, 0, 0));
  context.moveTo({10, 10});
  context.lineTo({90, 10});
  context.lineTo({10, 90});
  context.closePath();
  context.fillPath();
  EXPECT_TRUE(near(context.pixelAt(20, 20), kRed));
  EXPECT_TRUE(near(context.pixelAt(12, 80), kRed));
  // The hypotenuse runs along x + y = 100, so (20, 20) and (12, 80) lie inside, and (80, 80) lies
  // outside at 160.
  EXPECT_EQ(context.pixelAt(80, 80), kClear);  // beyond the diagonal
  EXPECT_EQ(context.pixelAt(5, 5), kClear);
}

TEST(GraphicsContextTest, EvenOddLeavesTheInnerRingEmptyWhereNonZeroFillsIt) {
  Path rings;
  // The outer ring spans 10 to 90 and the inner 35 to 65 around (50, 50). Point (20, 50) lies in
  // the outer ellipse only, while (50, 50) lies in both, and even-odd clears that doubly covered
  // point.
  rings.addEllipse(Rect(10, 10, 80, 80));
  rings.addEllipse(Rect(35, 35, 30, 30));
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    // Each rule gets its own context so that one fill cannot show through in the other's checks.
    GraphicsContext context(Size{100, 100}, 1);
    context.setFillColor(Color::rgba(0, 0, 1));
    context.fill(rings, rule);
    EXPECT_TRUE(near(context.pixelAt(20, 50), kBlue));
    if (rule == FillRule::EvenOdd)
      EXPECT_EQ(context.pixelAt(50, 50), kClear);
    else
      EXPECT_TRUE(near(context.pixelAt(50, 50), kBlue));
  }
}

TEST(GraphicsContextTest, StrokeWidthCapsAndDashes) {
  GraphicsContext context(Size{100, 40}, 2);
  context.setStrokeColor(Color::rgba(1, 0, 0));
  // A width of 6 around y 10 covers y 7 to 13, so y 8 and y 12 are inked and y 15 is not.
  context.setLineWidth(6);
  context.setLineCap(LineCap::Butt);
  context.beginPath();
  context.moveTo({10, 10});
  context.lineTo({90, 10});
  context.strokePath();
  EXPECT_TRUE(near(context.pixelAt(50, 8), kRed));
  EXPECT_TRUE(near(context.pixelAt(50, 12), kRed));
  EXPECT_EQ(context.pixelAt(50, 15), kClear);
  EXPECT_EQ(context.pixelAt(8, 10), kClear);  // a butt cap stops at the end point

  context.setLineCap(LineCap::Square);
  // The dash is on from x 10 to 20 and off from 20 to 30, so x 25 stays clear even if three-point
  // caps lengthen each dash to 23.
  context.setLineDash({10, 10});
  context.beginPath();
  context.moveTo({10, 30});
  context.lineTo({90, 30});
  context.strokePath();
  EXPECT_TRUE(near(context.pixelAt(8, 30), kRed));  // the square cap reaches past the start
  EXPECT_TRUE(near(context.pixelAt(15, 30), kRed));
  EXPECT_EQ(context.pixelAt(25, 30), kClear);  // a gap of the dash
}

TEST(GraphicsContextTest, ClipSaveRestoreAndAlpha) {
  GraphicsContext context(Size{100, 100}, 1);
  // Saving before the clip and the alpha lets restore drop both.
  context.save();
  context.clipToRect(Rect(0, 0, 50, 100));
  context.setFillColor(Color::rgba(1, 0, 0));
  context.setAlpha(0.5);
  context.fillRect(Rect(0, 0, 100, 100));
  context.restore();
  // Half alpha gives 127.5, rounded to within the tolerance of 128, while the red channel is
  // expected to stay at 255.
  EXPECT_TRUE(near(context.pixelAt(25, 50), Pixel{255, 0, 0, 128}));
  EXPECT_EQ(context.pixelAt(75, 50), kClear);
  // Restored: no clip, full alpha, black fill again.
  EXPECT_DOUBLE_EQ(context.alpha(), 1.0);
  context.fillRect(Rect(60, 60, 10, 10));
  EXPECT_TRUE(near(context.pixelAt(65, 65), Pixel{0, 0, 0, 255}));
}

TEST(GraphicsContextTest, RoundedRectLeavesCornersOpen) {
  GraphicsContext context(Size{100, 100}, 2);
  context.setFillColor(Color::rgba(0, 0, 1));
  // The corner arcs centre on (20, 20) with radius 20. Point (1, 1) is about 26.9 from that centre
  // and so lies outside, while (10, 10) is about 14.1 away and lies inside.
  context.fill(Path::roundedRect(Rect(0, 0, 100, 100), 20));
  EXPECT_EQ(context.pixelAt(1, 1), kClear);
  EXPECT_EQ(context.pixelAt(99, 99), kClear);
  EXPECT_TRUE(near(context.pixelAt(50, 1), kBlue));
  EXPECT_TRUE(near(context.pixelAt(10, 10), kBlue));
}

TEST(GraphicsContextTest, ArcDirectionFollowsTheScreen) {
  // From 0 to pi/2 clockwise is the lower right quarter on a y-down screen.
  GraphicsContext context(Size{100, 100}, 1);
  context.setFillColor(Color::rgba(1, 0, 0));
  context.moveTo({50, 50});
  // The arc runs from (90, 50) to (50, 90), and closePath joins it back to the centre, making a
  // pie slice.
  context.addArc({50, 50}, 40, 0, std::numbers::pi / 2, true);
  context.closePath();
  context.fillPath();
  EXPECT_TRUE(near(context.pixelAt(65, 65), kRed));
  EXPECT_EQ(context.pixelAt(65, 35), kClear);
}

TEST(GraphicsContextTest, TransformsMoveWhatIsDrawnAfterwards) {
  GraphicsContext context(Size{100, 100}, 2);
  context.setFillColor(Color::rgba(1, 0, 0));
  context.translate(50, 50);
  // The rotation comes after the translation, so the bar spins about (50, 50). Its top end (0,
  // -30) maps to about (71, 29), which puts (65, 35) on the bar and (35, 35) about 21 points off
  // its axis.
  context.rotate(std::numbers::pi / 4);
  context.fillRect(Rect(-5, -30, 10, 60));
  // A bar rotated 45 degrees clockwise runs from the upper right to the lower left.
  EXPECT_TRUE(near(context.pixelAt(65, 35), kRed));
  EXPECT_TRUE(near(context.pixelAt(35, 65), kRed));
  EXPECT_EQ(context.pixelAt(35, 35), kClear);
}

TEST(GraphicsContextTest, GradientEndColoursAndDrawingPastTheEnd) {
  // The eight components are two RGBA colours, opaque red and then opaque blue, matching the count
  // of 2.
  const double components[] = {1, 0, 0, 1, 0, 0, 1, 1};
  const auto gradient = LinearGradient::fromComponents(components, nullptr, 2);
  struct Case {
    bool afterEnd;
    Pixel beyondEnd;
  };
  // With afterEnd false, pixels past x 60 stay clear. With afterEnd true, the blue end colour
  // carries on to the canvas edge.
  for (const Case& c : {Case{false, kClear}, Case{true, kBlue}}) {
    GraphicsContext context(Size{100, 20}, 2);
    context.drawLinearGradient(gradient, {10, 0}, {60, 0}, false, c.afterEnd);
    // The samples sit 0.2 points inside each end, where the colour is nearly pure, and the looser
    // tolerance of 8 absorbs the rest.
    EXPECT_TRUE(near(context.pixelAt(10.2, 10), kRed, 8));
    EXPECT_TRUE(near(context.pixelAt(59.8, 10), kBlue, 8));
    // X 35 is halfway from 10 to 60, so red and blue each come out near 127.5.
    const Pixel middle = context.pixelAt(35, 10);
    EXPECT_NEAR(middle.red, 128, 8);
    EXPECT_NEAR(middle.blue, 128, 8);
    EXPECT_EQ(context.pixelAt(5, 10), kClear);  // before the start was not asked for
    EXPECT_TRUE(near(context.pixelAt(90, 10), c.beyondEnd, 1));
  }
}

TEST(GraphicsContextTest, GradientStaysInsideTheClip) {
  const double components[] = {0, 1, 0, 1, 0, 1, 0, 1};
  GraphicsContext context(Size{100, 100}, 1);
  // The clip is the circle inscribed in the canvas, and corner point (2, 2) lies about 68 from its
  // centre, outside the radius of 50.
  context.clip(Path::ellipse(Rect(0, 0, 100, 100)));
  context.drawLinearGradient(LinearGradient::fromComponents(components, nullptr, 2), {0, 0}, {0, 100}, true,
                             true);
  EXPECT_TRUE(near(context.pixelAt(50, 50), Pixel{0, 255, 0, 255}));
  EXPECT_EQ(context.pixelAt(2, 2), kClear);
}

TEST(GraphicsContextTest, DrawsScaledAndStretchableImages) {
  // A 3 x 3 image: red border pixels around a blue centre, stretched with one-pixel caps.
  Image source = Image::filled(Color::rgba(1, 0, 0), Size{3, 3}, 1);
  // Index 4 is the centre of a 3 by 3 buffer.
  source.pixels()[4] = premultiply(Color::rgba(0, 0, 1));
  // With one-point caps drawn into 60 by 30, the corners stay 1 by 1 and the edges stretch along
  // one axis. The blue centre stretches over x 1 to 59 and y 1 to 29.
  source.setCapInsets(EdgeInsets{1, 1, 1, 1});
  GraphicsContext context(Size{60, 30}, 1);
  // With no interpolation, pixels are not blended with their neighbours, so the checks can use
  // exact colours.
  context.drawImage(source, Rect(0, 0, 60, 30), InterpolationQuality::None);
  EXPECT_TRUE(near(context.pixelAt(0, 15), kRed));   // the left cap stays one point wide
  EXPECT_TRUE(near(context.pixelAt(59, 15), kRed));  // the right cap
  EXPECT_TRUE(near(context.pixelAt(30, 0), kRed));   // the top cap
  EXPECT_TRUE(near(context.pixelAt(2, 15), kBlue));  // the middle stretches right up to the caps
  EXPECT_TRUE(near(context.pixelAt(57, 28), kBlue));

  // The same image without caps scales as a whole: the centre pixel covers the middle third.
  source.setCapInsets({});
  // Without caps, each source pixel becomes 20 by 10 points, so x 10 falls in the red first column
  // and x 30 in the blue middle.
  GraphicsContext plain(Size{60, 30}, 1);
  plain.drawImage(source, Rect(0, 0, 60, 30), InterpolationQuality::None);
  EXPECT_TRUE(near(plain.pixelAt(10, 15), kRed));
  EXPECT_TRUE(near(plain.pixelAt(30, 15), kBlue));
}

TEST(GraphicsContextTest, PlaceholderDrawsALabelledBox) {
  GraphicsContext context(Size{120, 40}, 2);
  context.drawImage(Image::placeholder("icon_missing"), Rect(0, 0, 120, 40));
  // A point near the top middle shows the placeholder's light grey background.
  EXPECT_TRUE(near(context.pixelAt(60, 3), Pixel{0xE6, 0xE6, 0xE6, 255}));
  // The name's ink: darker pixels around the middle.
  const Image image = context.image();
  int dark = 0;
  // These are pixel indices at scale 2, so the band covers points x 20 to 100 and y 15 to 25. A
  // red channel below 0x90 is darker than the background.
  for (int y = 30; y < 50; ++y)
    for (int x = 40; x < 200; ++x)
      if (image.pixelAt(x, y).red < 0x90) ++dark;
  EXPECT_GT(dark, 50);
}

TEST(GraphicsContextTest, TextInksInsideItsMeasuredBox) {
  const Font font{"", 16, false};
  const std::string text = "余额 1,234.56 元";
  // The text is measured at a maximum width of 300, so the box handed to drawText fits it exactly.
  const Size measured = TextMetrics::measure(text, font, 300);
  GraphicsContext context(Size{320, 60}, 2);
  const Rect box(10, 10, measured.width, measured.height);
  TextStyle style;
  style.font = font;
  style.color = Color::rgba(0, 0, 0);
  context.drawText(text, box, style);
  const Image image = context.image();
  const int inside = inkedPixels(image, box);
  EXPECT_GT(inside, 200);
  // Nothing beyond the box but antialiasing fringe.
  const int total = inkedPixels(image, Rect(0, 0, 320, 60));
  // Ink outside the box may be at most a twentieth of the ink inside it.
  EXPECT_LE(total - inside, inside / 20);
}

TEST(GraphicsContextTest, TextAlignmentAndLineLimit) {
  const Font font{"", 14, false};
  TextStyle style;
  style.font = font;
  style.alignment = TextAlignment::Right;
  GraphicsContext context(Size{200, 100}, 1);
  // Right alignment pushes "12" against the box's right edge, which leaves x 0 to 150 empty and x
  // 170 to 200 inked.
  context.drawText("12", Rect(0, 0, 200, 17), style);
  const Image image = context.image();
  EXPECT_EQ(inkedPixels(image, Rect(0, 0, 150, 17)), 0);
  EXPECT_GT(inkedPixels(image, Rect(170, 0, 30, 17)), 10);

  // Four lines of text in a box two lines high, truncated: only the first two lines show.
  style.alignment = TextAlignment::Left;
  style.lineBreakMode = LineBreakMode::TruncateTail;
  GraphicsContext two(Size{200, 100}, 1);
  two.drawText("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十",
               Rect(0, 0, 140, 34), style);
  const Image twoImage = two.image();
  EXPECT_GT(inkedPixels(twoImage, Rect(0, 17, 140, 17)), 10);
  EXPECT_EQ(inkedPixels(twoImage, Rect(0, 36, 200, 64)), 0);
}

TEST(GraphicsContextTest, SpansColourPartsOfTheText) {
  // "黑黑" stays in the style's black, "红红" (bytes 6 to 12) in red, across a line break.
  TextStyle style;
  style.font = Font{"", 20, false};
  // Each of these characters takes three bytes in UTF-8, so offset 6 with length 6 covers the
  // third and fourth characters.
  style.spans.push_back(TextSpan{6, 6, Color::rgba(1, 0, 0), std::nullopt});
  GraphicsContext context(Size{60, 60}, 1);
  context.drawText("黑黑红红", Rect(0, 0, 60, 60), style);  // three per line: "黑黑红" then "红"
  const Image image = context.image();
  // At scale 1, points are pixel indices. A pixel above half alpha counts as red when red is over
  // 200 and green under 60, and as black when both are under 60.
  auto count = [&](const Rect& r, bool wantRed) {
    int n = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
      for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
        const Pixel p = image.pixelAt(x, y);
        if (p.alpha > 128 && (wantRed ? (p.red > 200 && p.green < 60) : (p.red < 60 && p.green < 60))) ++n;
      }
    return n;
  };
  // The first line's two black glyphs occupy x 0 to 40 and y 0 to 24, and its red third glyph
  // occupies x 40 to 60.
  EXPECT_GT(count(Rect(0, 0, 40, 24), false), 20);
  EXPECT_EQ(count(Rect(0, 0, 40, 24), true), 0);
  EXPECT_GT(count(Rect(40, 0, 20, 24), true), 10);
  EXPECT_GT(count(Rect(0, 24, 20, 24), true), 10);  // the second line's "红"
  // The second line holds only the red glyph, so no black ink may appear anywhere in it.
  EXPECT_EQ(count(Rect(0, 24, 60, 24), false), 0);
}

}  // namespace
}  // namespace kit
