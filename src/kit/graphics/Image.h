#pragma once
// A bitmap image: a size in points, a scale, and premultiplied ARGB pixels (width*scale by
// height*scale) when decoded. Named images keep their name so a missing file can still be shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Geometry.h"

namespace kit {

class Image {
 public:
  Image() = default;
  Image(int pixelWidth, int pixelHeight, double scale = 1.0);

  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  double scale() const { return scale_; }
  Size size() const { return Size{pixelWidth_ / scale_, pixelHeight_ / scale_}; }

  // Premultiplied 0xAARRGGBB, row by row.
  std::vector<std::uint32_t>& pixels() { return pixels_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Stretchable images: the caps stay, the middle stretches.
  const EdgeInsets& capInsets() const { return capInsets_; }
  void setCapInsets(EdgeInsets insets) { capInsets_ = insets; }

 private:
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1.0;
  std::vector<std::uint32_t> pixels_;
  std::string name_;
  EdgeInsets capInsets_;
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace kit
