#pragma once
// New images made from others: resized, cropped, turned, mirrored, rotated, blurred. The source is
// never changed; an empty source gives an empty result.

#include "kit/graphics/Image.h"

namespace kit {

// How smoothly pixels are resampled, from none (nearest pixel) to high.
enum class InterpolationQuality { None, Low, Medium, High };

// The image drawn into exactly pixelWidth x pixelHeight pixels, at `scale`.
Image resized(const Image& image, int pixelWidth, int pixelHeight, double scale = 1.0,
              InterpolationQuality quality = InterpolationQuality::High);
// The image drawn into `size` points at `scale` (pixels rounded to whole numbers).
Image resized(const Image& image, Size size, double scale = 1.0,
              InterpolationQuality quality = InterpolationQuality::High);

// The pixels of `pixelRect` (in pixels, clipped to the bitmap), at the source's scale.
Image cropped(const Image& image, const Rect& pixelRect);

// Turned by quarter turns, clockwise for positive counts; width and height swap on odd counts.
Image rotatedQuarterTurns(const Image& image, int clockwiseTurns);
// Mirrored left to right (horizontal) or top to bottom.
Image mirrored(const Image& image, bool horizontal);

// Rotated about its centre by `degrees` (clockwise on screen) onto a canvas the size of the rotated
// bounding box, rounded up to whole pixels; what the source does not cover stays transparent.
Image rotated(const Image& image, double degrees);

// Gaussian blur with standard deviation `radius` pixels; outside the bitmap counts as transparent.
// `padding` grows the canvas on every side so the blur's spill shows (blurPadding gives the reach).
Image blurred(const Image& image, double radius, int padding = 0);
int blurPadding(double radius);

}  // namespace kit
