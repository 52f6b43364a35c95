/*
 * Image helpers that each build a new kit image and return it as a shared const pointer, with null
 * meaning none. Most results are set to scale 1, while stretchable images keep the source bitmap
 * and only gain cap insets. The camera path turns the bitmap upright with rotate, then scales the
 * upright copy. The view blur crops a padded blur pixel by pixel.
 */
#include "ui/ImageUtilities.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Resources.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"

namespace kestrova {

namespace {

kit::ImagePtr share(kit::Image image) { return std::make_shared<const kit::Image>(std::move(image)); }

kit::ImagePtr atScaleOne(kit::Image image) {
  image.setScale(1);
  return share(std::move(image));
}

// The image at its size in points as a scale 1 bitmap, as drawing it into a plain context does.
kit::Image inPoints(const kit::Image& image) {
  if (image.scale() == 1) return image;
  return kit::resized(image, image.size(), 1);
}

// Cap for the middle of a side: floor(side) / 2, one less when floor(side) is even and the cap is
// positive. So 10 gives 4 and 11 gives 5, leaving one middle point; sides 1 and 2 give 0.
int centreCap(double side) {
  const int whole = static_cast<int>(std::floor(side));
  const int cap = whole / 2;
  return (whole % 2 == 0 && cap > 0) ? cap - 1 : cap;
}

// Quality 1 to 3 picks none, low and high; any other value, 0 and 4 included, picks medium.
kit::InterpolationQuality interpolationOf(int quality) {
  switch (quality) {
    case 1:
      return kit::InterpolationQuality::None;
    case 2:
      return kit::InterpolationQuality::Low;
    case 3:
      return kit::InterpolationQuality::High;
    default:
      return kit::InterpolationQuality::Medium;
  }
}

// Accepts only a non-empty name that does not start with '/' and contains no "..".
bool staysInPackage(const std::string& name) {
  return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos;
}

}  // namespace

kit::ImagePtr imageWithColor(kit::Color color, kit::Size size) {
  return share(kit::Image::filled(color, size, 1));
}

kit::ImagePtr stretchableImage(const kit::Image& image, int leftCapWidth, int topCapHeight) {
  kit::Image out = image;
  const kit::Size size = image.size();
  // Negative caps count as 0. A positive cap is clipped to the side, and the opposite cap takes
  // the rest less one point: a 20-wide image with left cap 8 gets right cap 11. A zero cap leaves
  // both insets of that direction untouched.
  const double left = std::max(0, leftCapWidth), top = std::max(0, topCapHeight);
  kit::EdgeInsets insets;
  if (left > 0) {
    insets.left = std::min(left, size.width);
    insets.right = std::max(0.0, size.width - insets.left - 1);
  }
  if (top > 0) {
    insets.top = std::min(top, size.height);
    insets.bottom = std::max(0.0, size.height - insets.top - 1);
  }
  out.setCapInsets(insets);
  return share(std::move(out));
}

kit::ImagePtr stretchableImageByCenter(const kit::Image& image) {
  return stretchableImage(image, centreCap(image.size().width), centreCap(image.size().height));
}

kit::ImagePtr stretchableImageByWidthCenter(const kit::Image& image) {
  return stretchableImage(image, centreCap(image.size().width), 0);
}

kit::ImagePtr OrientationImage(const kit::Image& image, int /*orientation*/) {
  return atScaleOne(kit::rotatedQuarterTurns(image, -1));
}

kit::ImagePtr rotate(const kit::Image& image, int orientation) {
  switch (orientation) {
    case 1:  // down
      return atScaleOne(kit::rotatedQuarterTurns(image, 2));
    case 2:  // left: stored turned clockwise, shown turned back
      return atScaleOne(kit::rotatedQuarterTurns(image, -1));
    case 3:  // right
      return atScaleOne(kit::rotatedQuarterTurns(image, 1));
    case 4:  // up mirrored
      return atScaleOne(kit::mirrored(image, true));
    case 5:  // down mirrored
      return atScaleOne(kit::mirrored(image, false));
    case 6:  // left mirrored
      return atScaleOne(kit::rotatedQuarterTurns(kit::mirrored(image, true), -1));
    case 7:  // right mirrored
      return atScaleOne(kit::rotatedQuarterTurns(kit::mirrored(image, true), 1));
    default:  // up needs nothing; anything else is no orientation
      return nullptr;
  }
}

kit::ImagePtr scaleWithMaxSize(const kit::Image& image, double maxSize, int quality) {
  const kit::Size size = image.size();
  // An image that already fits comes back as a copy at its own scale. A non-positive maxSize with
  // a larger image gives an empty 0 by 0 image.
  if (size.width <= maxSize && size.height <= maxSize) return share(image);
  if (maxSize <= 0) return share(kit::Image(0, 0, 1));
  const double longer = std::max(size.width, size.height);
  // Both sides scale by maxSize over the longer side: 400 x 300 with maxSize 200 becomes 200 x
  // 150.
  const kit::Size target{size.width * maxSize / longer, size.height * maxSize / longer};
  return share(kit::resized(image, target, 1, interpolationOf(quality)));
}

kit::ImagePtr rotateAndScaleFromCameraWithMaxSize(const kit::Image& image, int orientation, double maxSize) {
  // Orientation 0 skips rotate, which answers none for up. Any value rotate does not know gives
  // none here too.
  if (orientation == 0) return scaleWithMaxSize(image, maxSize);
  const auto upright = rotate(image, orientation);
  return upright ? scaleWithMaxSize(*upright, maxSize) : nullptr;
}

kit::ImagePtr getSubImage(const kit::Image& image, const kit::Rect& pixelRect) {
  kit::Image part = kit::cropped(image, pixelRect);
  if (part.isEmpty()) return nullptr;
  return atScaleOne(std::move(part));
}

kit::ImagePtr scaleImage(const kit::Image& image, kit::Size size) {
  return share(kit::resized(image, size, 1));
}

kit::ImagePtr imageRotatedByDegrees(const kit::Image& image, double degrees) {
  return atScaleOne(kit::rotated(inPoints(image), degrees));
}

kit::ImagePtr imageRotated(const kit::Image& image, double degrees) {
  return imageRotatedByDegrees(image, degrees);
}

kit::ImagePtr blurredImage(const kit::Image& image, double radius) {
  return atScaleOne(kit::blurred(image, radius));
}

kit::ImagePtr blurredImageForView(const kit::Image& image, kit::Size viewSize) {
  if (image.isEmpty() || viewSize.width <= 0) return nullptr;
  const double radius = 5;
  const int pad = kit::blurPadding(radius);
  const kit::Image spread = kit::blurred(image, radius, pad);
  // The blurred canvas spans -pad .. side + pad, measured from the image's bottom left corner.
  const int width = static_cast<int>(std::lround(0.9 * (image.pixelWidth() + pad)));
  const int height =
      static_cast<int>(std::lround(0.9 * viewSize.height / viewSize.width * (image.pixelHeight() + 2 * pad)));
  kit::Image out(width, height, 1);
  // Row j from the top lies (height - j) above the image's bottom edge.
  const int top = image.pixelHeight() - height + pad;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels()[static_cast<size_t>(y) * width + x] = spread.pixelValue(x + pad, y + top);
  return share(std::move(out));
}

kit::ImagePtr imageFromMainBundleFile(const std::string& fileName) {
  if (!staysInPackage(fileName)) return nullptr;
  const double scale = fileName.find("@2x.") != std::string::npos ? 2 : 1;
  auto image = kit::loadImageFile(kit::imagePath(fileName), scale);
  if (!image) {
    kit::reportMissingImage(fileName);
    return nullptr;
  }
  image->setName(fileName);
  return share(std::move(*image));
}

kit::ImagePtr borderStretchedImage(const std::string& name, int leftCapWidth, int topCapHeight) {
  const kit::Image image = kit::Image::named(name);
  if (image.isPlaceholder()) return nullptr;
  return stretchableImage(image, leftCapWidth, topCapHeight);
}

}  // namespace kestrova
