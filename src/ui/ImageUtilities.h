#pragma once
// Image helpers of the screens: one-colour images, stretchable images, turning a photo upright,
// scaling, cropping, rotating and blurring. Each answers a new image and leaves its source alone;
// "none" is a null pointer.

#include <string>

#include "kit/foundation/Color.h"
#include "kit/foundation/Geometry.h"
#include "kit/graphics/Image.h"

namespace kestrova {

// A new image of `size` points at scale 1 filled with `color`.
kit::ImagePtr imageWithColor(kit::Color color, kit::Size size);

// The image made stretchable with caps of `leftCapWidth` and `topCapHeight` points; the right and
// bottom caps are what remains beside one middle point. A zero cap stretches that direction whole.
kit::ImagePtr stretchableImage(const kit::Image& image, int leftCapWidth, int topCapHeight);
// Caps at the centre: floor(side / 2), one less for an even side (10 → 4, 11 → 5).
kit::ImagePtr stretchableImageByCenter(const kit::Image& image);
// The same left cap; no top cap.
kit::ImagePtr stretchableImageByWidthCenter(const kit::Image& image);

// The bitmap turned 90° counter-clockwise at scale 1; the orientation is not used.
kit::ImagePtr OrientationImage(const kit::Image& image, int orientation);

// The bitmap redrawn upright for a camera orientation value: 0 up, 1 down, 2 left, 3 right,
// 4 up mirrored, 5 down mirrored, 6 left mirrored, 7 right mirrored (2, 3, 6 and 7 swap width and
// height). Up (0) and values outside 0 to 7 give none.
kit::ImagePtr rotate(const kit::Image& image, int orientation);

// The image itself (a copy) when neither side exceeds `maxSize` points; else redrawn at scale 1 with
// its longer side `maxSize`, keeping the aspect ratio. `quality` is the interpolation quality:
// 0 default, 1 none, 2 low, 3 high, 4 medium.
kit::ImagePtr scaleWithMaxSize(const kit::Image& image, double maxSize, int quality = 3);

// A camera photo made upright for its orientation, then scaled with scaleWithMaxSize. An upright
// photo (orientation 0) is only scaled.
kit::ImagePtr rotateAndScaleFromCameraWithMaxSize(const kit::Image& image, int orientation, double maxSize);

// The pixels of `pixelRect` (clipped to the bitmap) as a new image at scale 1; none when they miss it.
kit::ImagePtr getSubImage(const kit::Image& image, const kit::Rect& pixelRect);

// The image drawn into `size` points at scale 1.
kit::ImagePtr scaleImage(const kit::Image& image, kit::Size size);

// The image (at its size in points, scale 1) rotated clockwise by `degrees` about its centre, on a
// canvas the size of the rotated bounding box.
kit::ImagePtr imageRotatedByDegrees(const kit::Image& image, double degrees);
kit::ImagePtr imageRotated(const kit::Image& image, double degrees);

// Gaussian blur of the bitmap with standard deviation `radius` pixels, the same size, at scale 1;
// an image view's blur(radius) shows it.
kit::ImagePtr blurredImage(const kit::Image& image, double radius);
// An image view's plain blur: radius 5, and of the blurred canvas (grown by the blur's reach,
// origin at the bottom left of the image) the part from the origin 0.9 x (its right edge) wide
// and (0.9 x viewHeight / viewWidth) x (its height) high.
kit::ImagePtr blurredImageForView(const kit::Image& image, kit::Size viewSize);

// The picture file of the app package named exactly so ("name@2x.png" reads at scale 2), read
// directly rather than through the named-image lookup; none when missing (reported) or when the
// name leaves the package's pictures.
kit::ImagePtr imageFromMainBundleFile(const std::string& fileName);

// The package image of that name made stretchable with the caps; none when the image is missing.
// An image view showing it (scale to fill) is the bordered image view of the screens.
kit::ImagePtr borderStretchedImage(const std::string& name, int leftCapWidth, int topCapHeight);

}  // namespace kestrova
