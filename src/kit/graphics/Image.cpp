#include "kit/graphics/Image.h"

namespace kit {

Image::Image(int pixelWidth, int pixelHeight, double scale)
    : pixelWidth_(pixelWidth > 0 ? pixelWidth : 0),
      pixelHeight_(pixelHeight > 0 ? pixelHeight : 0),
      scale_(scale > 0 ? scale : 1.0),
      pixels_(static_cast<size_t>(pixelWidth_) * static_cast<size_t>(pixelHeight_), 0u) {}

}  // namespace kit
