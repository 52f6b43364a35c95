#pragma once
// Cairo surfaces over kit::Image pixels; used inside the graphics library only.

#include <cairo.h>

#include "kit/graphics/Image.h"

namespace kit::detail {

// A surface that reads (and writes) the image's own pixels; the image must outlive it. Images use
// cairo's ARGB32 layout, so no copy is made.
inline cairo_surface_t* surfaceOver(Image& image) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels().data()),
                                             CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(),
                                             image.pixelWidth() * 4);
}
inline cairo_surface_t* surfaceOver(const Image& image) { return surfaceOver(const_cast<Image&>(image)); }

inline cairo_filter_t filterFor(int quality) {
  switch (quality) {
    case 0:
      return CAIRO_FILTER_NEAREST;
    case 1:
      return CAIRO_FILTER_FAST;
    case 2:
      return CAIRO_FILTER_GOOD;
    default:
      return CAIRO_FILTER_BEST;
  }
}

}  // namespace kit::detail
