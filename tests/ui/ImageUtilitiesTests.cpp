/*
 * Tests the image helpers on small synthetic images. marked makes a white image whose stored
 * top-left pixel is red, so each turn, flip or crop can be checked by where red lands.
 * PackageFolder points the resources variable at a temp folder and writes PNGs there. It restores
 * the variable on destruction, so it must live as long as the lookups that use it. The other tests
 * compare pixel sizes, scales, cap insets and sampled pixels.
 */
#include "ui/ImageUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "kit/foundation/FileIO.h"
#include "kit/graphics/ImageCodec.h"
#include "support/TestSupport.h"

namespace kestrova {
namespace {

// Channels in order red, green, blue, alpha; fully opaque red.
constexpr kit::Pixel kRed{255, 0, 0, 255};

// A white image with a red top-left pixel, to follow through turns and flips.
kit::Image marked(int width, int height, double scale = 1) {
  kit::Image image(width, height, scale);
  std::fill(image.pixels().begin(), image.pixels().end(), 0xffffffffu);
  // The stored top-left pixel is set to the packed value that reads back as kRed in the checks
  // below.
  image.pixels()[0] = 0xffff0000u;
  return image;
}

// Points the package folder at a temp folder for one test, then puts back what was there.
class PackageFolder {
 public:
  PackageFolder() {
    // The old value is kept only if the variable was set, so the destructor can tell "restore"
    // from "unset".
    if (const char* old = std::getenv("KESTROVA_RESOURCES_DIR")) previous_ = old;
    ::setenv("KESTROVA_RESOURCES_DIR", dir_.path().c_str(), 1);
  }
  ~PackageFolder() {
    if (previous_)
      ::setenv("KESTROVA_RESOURCES_DIR", previous_->c_str(), 1);
    else
      ::unsetenv("KESTROVA_RESOURCES_DIR");
  }
  void write(const std::string& relative, const kit::Image& image) {
    // The image is encoded as PNG and written atomically at the relative path under the temp
    // folder.
    const kit::Bytes png = kit::encodePng(image);
    kit::writeFileAtomically(dir_ / relative,
                             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }

 private:
  testsupport::TempDir dir_;
  std::optional<std::string> previous_;
};

TEST(ImageUtilitiesTest, ImageWithColorIsOneColourAtScaleOne) {
  // 0xD9 is 217 on each channel; a 1 x 1 point image at scale 1 is one pixel.
  const auto image = imageWithColor(kit::Color::hex(0xD9D9D9), kit::Size{1, 1});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 1);
  EXPECT_EQ(image->scale(), 1);
  EXPECT_EQ(image->pixelAt(0, 0), (kit::Pixel{217, 217, 217, 255}));
  EXPECT_EQ(imageWithColor(kit::Color::black(), kit::Size{30, 20})->size(), (kit::Size{30, 20}));
}

TEST(ImageUtilitiesTest, StretchableCapsSitAtTheCentre) {
  struct Case {
    double width, height, scale;
    kit::EdgeInsets byCenter;  // top, left, bottom, right
  };
  // The caps leave one point to stretch. Top is (height - 1) / 2 rounded down and bottom takes the
  // rest; left and right split the same way. So 10 x 11 gives left 4, right 5, and top and bottom
  // 5.
  const Case cases[] = {
      {21, 30, 1, {14, 10, 15, 10}},
      {10, 11, 1, {5, 4, 5, 5}},
      {11, 10, 2, {4, 5, 5, 5}},  // a @2x image: caps in points
      {1, 1, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Pixel size is points times scale, so the 11 x 10 @2x case is 22 x 20 pixels.
    const kit::Image image(static_cast<int>(c.width * c.scale), static_cast<int>(c.height * c.scale),
                           c.scale);
    EXPECT_EQ(stretchableImageByCenter(image)->capInsets(), c.byCenter) << c.width << "x" << c.height;
    // The width-only version keeps the left and right caps and zeroes top and bottom.
    const kit::EdgeInsets widthOnly{0, c.byCenter.left, 0, c.byCenter.right};
    EXPECT_EQ(stretchableImageByWidthCenter(image)->capInsets(), widthOnly);
  }
}

TEST(ImageUtilitiesTest, OrientationImageTurnsCounterClockwise) {
  // Orientation 3 on a 6 x 4 @2x image gives 4 x 6 at scale 1, and the top-left pixel ends at the
  // bottom-left corner (0, 5).
  const auto turned = OrientationImage(marked(6, 4, 2), 3);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelWidth(), 4);
  EXPECT_EQ(turned->pixelHeight(), 6);
  EXPECT_EQ(turned->scale(), 1);
  EXPECT_EQ(turned->pixelAt(0, 5), kRed);
}

TEST(ImageUtilitiesTest, RotateMakesEachOrientationUpright) {
  struct Case {
    int orientation;
    int width, height;
    int redX, redY;  // where the stored top-left pixel ends up
  };
  // Orientations 2, 3, 6 and 7 swap the 6 x 4 image to 4 x 6, while 1, 4 and 5 keep it;
  // orientation 1 sends red to the opposite corner (5, 3).
  const Case cases[] = {
      {1, 6, 4, 5, 3}, {2, 4, 6, 0, 5}, {3, 4, 6, 3, 0}, {4, 6, 4, 5, 0},
      {5, 6, 4, 0, 3}, {6, 4, 6, 0, 0}, {7, 4, 6, 3, 5},
  };
  const kit::Image image = marked(6, 4);
  for (const auto& c : cases) {
    const auto upright = rotate(image, c.orientation);
    ASSERT_TRUE(upright) << c.orientation;
    EXPECT_EQ(upright->pixelWidth(), c.width) << c.orientation;
    EXPECT_EQ(upright->pixelHeight(), c.height) << c.orientation;
    EXPECT_EQ(upright->pixelAt(c.redX, c.redY), kRed) << c.orientation;
  }
  // Values outside 1 to 7, here 0, 8 and -1, give no image.
  for (int orientation : {0, 8, -1}) EXPECT_FALSE(rotate(image, orientation)) << orientation;
}

TEST(ImageUtilitiesTest, ScaleWithMaxSizeKeepsTheAspect) {
  const kit::Image big = marked(400, 300);
  // The longer side is brought to 100 and the other follows the 4:3 aspect: 400 x 300 becomes 100
  // x 75.
  const auto scaled = scaleWithMaxSize(big, 100);
  EXPECT_EQ(scaled->pixelWidth(), 100);
  EXPECT_EQ(scaled->pixelHeight(), 75);
  EXPECT_EQ(scaleWithMaxSize(marked(300, 400), 100, 1)->size(), (kit::Size{75, 100}));
  // An image already within the limit keeps its 80 x 60 size and its pixels.
  const auto small = scaleWithMaxSize(marked(80, 60), 100);
  EXPECT_EQ(small->pixelWidth(), 80);
  EXPECT_EQ(small->pixelAt(0, 0), kRed);

  // A photo stored sideways is turned upright, then scaled; an upright one only scaled.
  EXPECT_EQ(rotateAndScaleFromCameraWithMaxSize(big, 3, 100)->size(), (kit::Size{75, 100}));
  // Orientation 0, which rotate refuses, here leaves the photo unturned and only scales it.
  EXPECT_EQ(rotateAndScaleFromCameraWithMaxSize(big, 0, 100)->size(), (kit::Size{100, 75}));
}

TEST(ImageUtilitiesTest, SubImageScaleAndRotationSizes) {
  const kit::Image image = marked(40, 20);
  const auto part = getSubImage(image, kit::Rect(0, 0, 15, 12));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 15);
  EXPECT_EQ(part->pixelHeight(), 12);
  EXPECT_EQ(part->pixelAt(0, 0), kRed);
  // A rect starting past the 40-pixel width gives no image.
  EXPECT_FALSE(getSubImage(image, kit::Rect(50, 0, 10, 10)));

  EXPECT_EQ(scaleImage(image, kit::Size{33, 17})->pixelWidth(), 33);
  EXPECT_EQ(scaleImage(image, kit::Size{33, 17})->pixelHeight(), 17);

  struct Case {
    double degrees;
    int width, height;
  };
  // 90 degrees swaps 40 x 20 to 20 x 40, and 180 keeps the size. At 45 degrees each side is (40 +
  // 20) x cos 45 ≈ 42.4, which comes out as 43.
  for (const Case& c : {Case{90, 20, 40}, Case{45, 43, 43}, Case{180, 40, 20}}) {
    const auto turned = imageRotatedByDegrees(image, c.degrees);
    EXPECT_EQ(turned->pixelWidth(), c.width) << c.degrees;
    EXPECT_EQ(turned->pixelHeight(), c.height) << c.degrees;
    EXPECT_EQ(turned->scale(), 1);
  }
  // A twice-scale image turns at its size in points.
  const auto retina = imageRotated(marked(40, 20, 2), 90);
  // 40 x 20 pixels at scale 2 is 20 x 10 points; turned 90 degrees that gives 10 x 20, at one
  // pixel per point.
  EXPECT_EQ(retina->pixelWidth(), 10);
  EXPECT_EQ(retina->pixelHeight(), 20);
}

TEST(ImageUtilitiesTest, BlursForImageViews) {
  const kit::Image solid = kit::Image::filled(kit::Color::rgba(1, 0, 0), kit::Size{100, 50}, 1);
  const auto soft = blurredImage(solid, 2);
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->pixelWidth(), 100);
  // After a radius-2 blur, the centre of a solid image is still full red and only the edge loses
  // alpha.
  EXPECT_EQ(soft->pixelAt(50, 25), kRed);
  EXPECT_LT(soft->pixelAt(0, 25).alpha, 255);  // the edge fades

  // Radius 5 reaches 15 pixels: 0.9 x (100 + 15) wide, 0.9 x 0.5 x (50 + 30) high, bottom aligned.
  const auto viewBlur = blurredImageForView(solid, kit::Size{200, 100});
  ASSERT_TRUE(viewBlur);
  EXPECT_EQ(viewBlur->pixelWidth(), 104);
  EXPECT_EQ(viewBlur->pixelHeight(), 36);
  EXPECT_EQ(viewBlur->pixelAt(50, 16), kRed);
  EXPECT_LT(viewBlur->pixelAt(103, 16).alpha, 128);  // past the image's right edge
  EXPECT_LT(viewBlur->pixelAt(50, 35).alpha, 255);   // at its bottom edge
}

TEST(ImageUtilitiesTest, PackageImages) {
  PackageFolder package;
  // Pictures are read from the package's pictures folder, as the named lookup reads them; a file
  // at the package's top is no picture.
  package.write("images/banner@2x.png", marked(40, 20));
  package.write("stray@2x.png", marked(40, 20));
  package.write("images/btn_default_red@2x.png", marked(30, 20));
  // A file at the package's top is not found, though it sits in the package folder.
  EXPECT_FALSE(imageFromMainBundleFile("stray@2x.png"));
  const auto banner = imageFromMainBundleFile("banner@2x.png");
  ASSERT_TRUE(banner);
  // The 40 x 20 pixel @2x file reads as 20 x 10 points.
  EXPECT_EQ(banner->size(), (kit::Size{20, 10}));
  EXPECT_FALSE(imageFromMainBundleFile("missing.png"));
  EXPECT_FALSE(imageFromMainBundleFile("../banner@2x.png"));

  const auto button = borderStretchedImage("btn_default_red.png", 7, 5);
  ASSERT_TRUE(button);
  // The plain name finds the @2x file: 30 x 20 pixels, or 15 x 10 points. Left and right take the
  // given 7, leaving 1 point across, and top takes 5. Bottom is 10 - 5 - 1 = 4, leaving one point
  // to stretch.
  EXPECT_EQ(button->capInsets(), (kit::EdgeInsets{5, 7, 4, 7}));
  EXPECT_FALSE(borderStretchedImage("btn_missing.png", 7, 5));
}

}  // namespace
}  // namespace kestrova
