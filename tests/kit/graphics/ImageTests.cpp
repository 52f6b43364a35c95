#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "kit/foundation/FileIO.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"
#include "support/TestSupport.h"

namespace kit {
namespace {

// A picture with detail, so JPEG quality shows in its size: a gradient with circles on it.
Image photoLike(int width, int height) {
  GraphicsContext context(Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  const double components[] = {0.9, 0.3, 0.1, 1, 0.1, 0.4, 0.9, 1};
  context.drawLinearGradient(LinearGradient::fromComponents(components, nullptr, 2), {0, 0},
                             {static_cast<double>(width), static_cast<double>(height)}, true, true);
  for (int i = 0; i < 12; ++i) {
    context.setFillColor(Color::rgba((i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0, 0.8));
    context.fillEllipse(Rect(i * width / 14.0, (i % 4) * height / 5.0, width / 5.0, height / 5.0));
  }
  return context.image();
}

// Marks the four corners with different colours to follow them through turns.
Image cornerMarked(int width, int height) {
  Image image =
      Image::filled(Color::white(), Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  auto set = [&](int x, int y, Color c) {
    image.pixels()[static_cast<size_t>(y) * width + x] = premultiply(c);
  };
  set(0, 0, Color::rgba(1, 0, 0));                   // top left red
  set(width - 1, 0, Color::rgba(0, 1, 0));           // top right green
  set(0, height - 1, Color::rgba(0, 0, 1));          // bottom left blue
  set(width - 1, height - 1, Color::rgba(0, 0, 0));  // bottom right black
  return image;
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

TEST(ImageCodecTest, PngRoundTripKeepsPixelsAndAlpha) {
  Image image = photoLike(40, 30);
  image.pixels()[0] = premultiply(Color::rgba(1, 0, 0, 0.5));
  const Bytes png = encodePng(image);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(sniffImageFormat(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())),
            ImageFormat::Png);
  Error error;
  auto decoded = decodeImage(png, 2.0, &error);
  ASSERT_TRUE(decoded) << error.localizedDescription;
  EXPECT_EQ(decoded->pixelWidth(), 40);
  EXPECT_EQ(decoded->pixelHeight(), 30);
  EXPECT_EQ(decoded->size(), (Size{20, 15}));
  EXPECT_EQ(decoded->pixelAt(0, 0), (Pixel{255, 0, 0, 128}));
  for (int y = 0; y < 30; y += 7)
    for (int x = 1; x < 40; x += 5) EXPECT_EQ(decoded->pixelValue(x, y), image.pixelValue(x, y));
}

TEST(ImageCodecTest, LowerJpegQualityGivesFewerBytesAndStillDecodes) {
  const Image image = photoLike(160, 120);
  const Bytes best = encodeJpeg(image, 0.95);
  const Bytes medium = encodeJpeg(image, 0.6);
  const Bytes low = encodeJpeg(image, 0.1);
  ASSERT_FALSE(low.empty());
  EXPECT_GT(best.size(), medium.size());
  EXPECT_GT(medium.size(), low.size());
  auto decoded = decodeImage(best);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 160);
  EXPECT_EQ(decoded->pixelHeight(), 120);
  const Pixel original = image.pixelAt(80, 100), again = decoded->pixelAt(80, 100);
  EXPECT_NEAR(again.red, original.red, 12);
  EXPECT_NEAR(again.green, original.green, 12);
  EXPECT_NEAR(again.blue, original.blue, 12);
}

TEST(ImageCodecTest, JpegShowsTransparencyOnWhite) {
  const Image clear(8, 8, 1);
  auto decoded = decodeImage(encodeJpeg(clear, 0.9));
  ASSERT_TRUE(decoded);
  EXPECT_GE(decoded->pixelAt(4, 4).red, 250);
  EXPECT_EQ(decoded->pixelAt(4, 4).alpha, 255);
}

TEST(ImageCodecTest, RefusesWhatItCannotDecode) {
  struct Case {
    std::string data;
    long code;
  };
  const Case cases[] = {
      {std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), kGraphicsErrorUnsupported},
      {"plain text", kGraphicsErrorUnsupported},
      {"", kGraphicsErrorUnsupported},
      {std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16), kGraphicsErrorCorrupt},
      {std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), kGraphicsErrorCorrupt},
  };
  for (const auto& c : cases) {
    Error error;
    EXPECT_FALSE(decodeImage(std::string_view(c.data), 1.0, &error)) << c.data;
    EXPECT_EQ(error.domain, kGraphicsErrorDomain);
    EXPECT_EQ(error.code, c.code) << c.data;
  }
  EXPECT_EQ(sniffImageFormat("GIF87a...."), ImageFormat::Gif);
  EXPECT_TRUE(encodePng(Image()).empty());
  EXPECT_TRUE(encodeJpeg(Image(), 0.5).empty());
}

TEST(ImageCodecTest, TruncatedPngFailsCleanly) {
  const Bytes png = encodePng(photoLike(30, 30));
  Error error;
  EXPECT_FALSE(
      decodeImage(std::string_view(reinterpret_cast<const char*>(png.data()), png.size() / 2), 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorCorrupt);
}

TEST(ImageTransformsTest, CropTakesThePixelsOfTheRectClippedToTheBitmap) {
  const Image image = cornerMarked(10, 8);
  struct Case {
    Rect rect;
    int width, height;
  };
  for (const Case& c : {Case{Rect(2, 1, 5, 4), 5, 4}, Case{Rect(6, 4, 10, 10), 4, 4},
                        Case{Rect(20, 20, 5, 5), 0, 0}, Case{Rect(-3, -3, 5, 5), 2, 2}}) {
    const Image part = cropped(image, c.rect);
    EXPECT_EQ(part.pixelWidth(), c.width);
    EXPECT_EQ(part.pixelHeight(), c.height);
  }
  const Image corner = cropped(image, Rect(6, 4, 10, 10));
  EXPECT_EQ(corner.pixelAt(3, 3), kBlack);
}

TEST(ImageTransformsTest, QuarterTurnsSwapSidesAndMoveCorners) {
  const Image image = cornerMarked(6, 4);
  const Image right = rotatedQuarterTurns(image, 1);
  ASSERT_EQ(right.pixelWidth(), 4);
  ASSERT_EQ(right.pixelHeight(), 6);
  EXPECT_EQ(right.pixelAt(3, 0), kRed);   // top left goes to top right
  EXPECT_EQ(right.pixelAt(0, 0), kBlue);  // bottom left goes to top left
  const Image left = rotatedQuarterTurns(image, -1);
  EXPECT_EQ(left.pixelAt(0, 5), kRed);
  EXPECT_EQ(left.pixelAt(0, 0), kGreen);
  const Image half = rotatedQuarterTurns(image, 2);
  EXPECT_EQ(half.pixelWidth(), 6);
  EXPECT_EQ(half.pixelAt(5, 3), kRed);
  EXPECT_EQ(mirrored(image, true).pixelAt(5, 0), kRed);
  EXPECT_EQ(mirrored(image, false).pixelAt(0, 3), kRed);
}

TEST(ImageTransformsTest, RotationByAnyAngleFillsTheBoundingCanvas) {
  const Image image = Image::filled(Color::rgba(1, 0, 0), Size{100, 50}, 1);
  struct Case {
    double degrees;
    int width, height;
  };
  for (const Case& c :
       {Case{0, 100, 50}, Case{90, 50, 100}, Case{180, 100, 50}, Case{45, 107, 107}, Case{-30, 112, 94}}) {
    const Image out = rotated(image, c.degrees);
    EXPECT_EQ(out.pixelWidth(), c.width) << c.degrees;
    EXPECT_EQ(out.pixelHeight(), c.height) << c.degrees;
  }
  const Image tilted = rotated(image, 45);
  EXPECT_EQ(tilted.pixelAt(53, 53), kRed);   // the centre stays covered
  EXPECT_EQ(tilted.pixelAt(2, 2).alpha, 0);  // the canvas corners are not
}

TEST(ImageTransformsTest, ResizeGivesExactlyTheAskedSize) {
  const Image image = Image::filled(Color::rgba(0, 0, 1), Size{30, 20}, 1);
  const Image small = resized(image, 7, 5);
  EXPECT_EQ(small.pixelWidth(), 7);
  EXPECT_EQ(small.pixelHeight(), 5);
  // Edges stay solid: no transparent fringe from sampling past the border.
  EXPECT_EQ(small.pixelAt(0, 0), kBlue);
  EXPECT_EQ(small.pixelAt(6, 4), kBlue);
  const Image points = resized(image, Size{50, 25}, 2);
  EXPECT_EQ(points.pixelWidth(), 100);
  EXPECT_EQ(points.size(), (Size{50, 25}));
}

TEST(ImageTransformsTest, BlurSpreadsAnEdgeAndKeepsFlatAreas) {
  // Left half black, right half clear.
  Image image(40, 20, 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) image.pixels()[static_cast<size_t>(y) * 40 + x] = 0xff000000;
  const Image soft = blurred(image, 3);
  ASSERT_EQ(soft.pixelWidth(), 40);
  EXPECT_EQ(soft.pixelAt(10, 10).alpha, 255);  // farther than the blur reaches from any edge
  EXPECT_NEAR(soft.pixelAt(19, 10).alpha, 140, 20);
  EXPECT_GT(soft.pixelAt(21, 10).alpha, 60);
  EXPECT_EQ(soft.pixelAt(35, 10).alpha, 0);
  EXPECT_LT(soft.pixelAt(5, 0).alpha, 255);  // outside the bitmap counts as clear
  const Image padded = blurred(image, 3, blurPadding(3));
  EXPECT_EQ(padded.pixelWidth(), 40 + 2 * 9);
  EXPECT_GT(padded.pixelAt(5, 14).alpha, 0);  // the spill past the old left edge
}

TEST(ImageTest, NamedImagesPreferTwiceScaleAndFallBackToAPlaceholder) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "images");
  const Bytes one = encodePng(Image::filled(Color::rgba(1, 0, 0), Size{10, 6}, 1));
  const Bytes two = encodePng(Image::filled(Color::rgba(0, 0, 1), Size{20, 12}, 1));
  writeFileAtomically(dir / "images/logo.png",
                      std::string_view(reinterpret_cast<const char*>(one.data()), one.size()));
  writeFileAtomically(dir / "images/logo@2x.png",
                      std::string_view(reinterpret_cast<const char*>(two.data()), two.size()));
  writeFileAtomically(dir / "images/plain.png",
                      std::string_view(reinterpret_cast<const char*>(one.data()), one.size()));
  ::setenv("KESTROVA_RESOURCES_DIR", dir.path().c_str(), 1);

  const Image twice = Image::named("logo", 2);
  EXPECT_EQ(twice.pixelAt(0, 0), kBlue);
  EXPECT_EQ(twice.size(), (Size{10, 6}));
  EXPECT_EQ(twice.name(), "logo");
  EXPECT_EQ(Image::named("logo.png", 1).pixelAt(0, 0), kRed);
  EXPECT_EQ(Image::named("logo@2x.png", 1).size(), (Size{10, 6}));  // the file name carries the scale
  const Image plain = Image::named("plain.png", 2);
  EXPECT_EQ(plain.scale(), 1);
  EXPECT_EQ(plain.size(), (Size{10, 6}));

  for (const std::string name : {"missing_icon", "../secret", ""}) {
    const Image missing = Image::named(name);
    EXPECT_TRUE(missing.isPlaceholder());
    EXPECT_EQ(missing.name(), name);
  }
  ::unsetenv("KESTROVA_RESOURCES_DIR");
}

TEST(ImageTest, FilledImagesAndPixelConversions) {
  const Image image = Image::filled(Color::hex(0x336699, 0.5), Size{3, 2}, 2);
  EXPECT_EQ(image.pixelWidth(), 6);
  EXPECT_EQ(image.pixelHeight(), 4);
  const Pixel p = image.pixelAt(5, 3);
  EXPECT_NEAR(p.red, 0x33, 2);
  EXPECT_NEAR(p.green, 0x66, 2);
  EXPECT_NEAR(p.blue, 0x99, 2);
  EXPECT_EQ(p.alpha, 128);
  EXPECT_EQ(image.pixelAt(6, 0), Pixel{});
}

}  // namespace
}  // namespace kit
