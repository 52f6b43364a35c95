/*
 * Builds Image values: blank bitmaps sized in pixels, bitmaps filled with one premultiplied
 * colour, placeholders that carry only a name, and images found by name in the package's images
 * folder. named() asks candidatesFor for the files to try in order, returns the first that
 * loadImageFile decodes (renamed to the requested name), and otherwise reports the name and
 * answers a placeholder. isPackagedImage walks the same candidates but only checks that a file
 * exists. premultiply and unpremultiply convert between straight colours and the premultiplied
 * 0xAARRGGBB words the pixel vector stores.
 */
#include "kit/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "kit/foundation/Resources.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/PackagedImage.h"

namespace kit {

// A size of zero or less becomes 0 and a scale of zero or less becomes 1, so the vector holds
// width times height zeros, all transparent.
Image::Image(int pixelWidth, int pixelHeight, double scale)
    : pixelWidth_(pixelWidth > 0 ? pixelWidth : 0),
      pixelHeight_(pixelHeight > 0 ? pixelHeight : 0),
      scale_(scale > 0 ? scale : 1.0),
      pixels_(static_cast<size_t>(pixelWidth_) * static_cast<size_t>(pixelHeight_), 0u) {}

Image Image::filled(Color color, Size size, double scale) {
  const double s = scale > 0 ? scale : 1.0;
  // The epsilon keeps a product a hair above a whole number, such as 10.0000000001, at 10 pixels
  // rather than 11.
  Image image(static_cast<int>(std::ceil(size.width * s - 1e-9)),
              static_cast<int>(std::ceil(size.height * s - 1e-9)), s);
  std::fill(image.pixels_.begin(), image.pixels_.end(), premultiply(color));
  return image;
}

Image Image::placeholder(const std::string& name) {
  Image image;
  image.name_ = name;
  image.placeholder_ = true;
  return image;
}

namespace {

// The files a name may have, in the order they are tried, with the scale each is read at.
struct Candidate {
  std::string file;
  double scale;
};

std::optional<std::vector<Candidate>> candidatesFor(const std::string& name, double scale) {
  // An empty name, an absolute path or any ".." is refused, so the caller answers a placeholder or
  // false.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
  std::string stem = name;
  std::string extension = ".png";
  const auto dot = name.rfind('.');
  // rfind('/') of npos plus one wraps to 0, so "logo.png" splits at its dot, while ".hidden" or
  // "dir/.x" keep the whole name as stem and get ".png" added.
  if (dot != std::string::npos && dot > name.rfind('/') + 1) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // The file's own scale decides its size in points, as the @2x suffix says.
  std::vector<Candidate> candidates;
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) {
    candidates.push_back({stem + extension, 2});  // named with its scale already
  } else {
    if (scale >= 2) candidates.push_back({stem + "@2x" + extension, 2});
    candidates.push_back({stem + extension, 1});
    if (scale < 2) candidates.push_back({stem + "@2x" + extension, 2});
  }
  return candidates;
}

}  // namespace

Image Image::named(const std::string& name, double scale) {
  const auto candidates = candidatesFor(name, scale);
  if (!candidates) return placeholder(name);
  for (const auto& candidate : *candidates) {
    if (auto image = loadImageFile(imagePath(candidate.file), candidate.scale)) {
      image->setName(name);
      return std::move(*image);
    }
  }
  reportMissingImage(name);
  return placeholder(name);
}

bool isPackagedImage(const std::string& name, double scale) {
  const auto candidates = candidatesFor(name, scale);
  if (!candidates) return false;
  std::error_code ec;
  for (const auto& candidate : *candidates) {
    // The error_code overload answers false on a filesystem error instead of throwing.
    if (std::filesystem::is_regular_file(imagePath(candidate.file), ec)) return true;
  }
  return false;
}

std::uint32_t Image::pixelValue(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_ || pixels_.empty()) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(pixelWidth_) + static_cast<size_t>(x)];
}

Pixel Image::pixelAt(int x, int y) const { return unpremultiply(pixelValue(x, y)); }

Pixel unpremultiply(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 0) return Pixel{};
  auto un = [a](std::uint32_t c) {
    // The division rounds to nearest: a = 128 and c = 64 give (16320 + 64) / 128 = 128. The min
    // caps a component that exceeds its alpha at 255.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return Pixel{un((argb >> 16) & 0xff), un((argb >> 8) & 0xff), un(argb & 0xff),
               static_cast<std::uint8_t>(a)};
}

std::uint32_t premultiply(Color color) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  const std::uint32_t a = byte(color.alpha);
  // The division rounds to nearest: red 255 at alpha 128 gives (32640 + 127) / 255 = 128.
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul(byte(color.red)) << 16) | (mul(byte(color.green)) << 8) | mul(byte(color.blue));
}

}  // namespace kit
