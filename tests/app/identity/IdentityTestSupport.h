#pragma once
// Pictures whose pixels tell where they came from: pixel (x, y) holds x and y in its colour, so a
// crop or a turn can be checked to the pixel.
#include <memory>
#include <utility>

#include "kit/graphics/Image.h"

namespace identitytest {

inline kit::ImagePtr codedPicture(int width, int height) {
  kit::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t red = static_cast<std::uint32_t>(x & 0xff);
      const std::uint32_t green = static_cast<std::uint32_t>(y & 0xff);
      const std::uint32_t blue = static_cast<std::uint32_t>(((x >> 8) << 4) | (y >> 8));
      image.pixels()[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          0xff000000u | (red << 16) | (green << 8) | blue;
    }
  }
  return std::make_shared<const kit::Image>(std::move(image));
}

// The source position a pixel of a coded picture (or of a crop or turn of one) came from.
inline std::pair<int, int> origin(const kit::Image& image, int x, int y) {
  const kit::Pixel p = image.pixelAt(x, y);
  return {p.red | ((p.blue >> 4) << 8), p.green | ((p.blue & 0x0f) << 8)};
}

}  // namespace identitytest
