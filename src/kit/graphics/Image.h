#pragma once
// A bitmap image: a size in points, a scale, and premultiplied ARGB pixels (width*scale by
// height*scale) when decoded. Named images keep their name so a missing file can still be shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/foundation/Geometry.h"

namespace kit {

// One pixel with straight (not premultiplied) 8-bit components, as tests and probes read them.
struct Pixel {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const Pixel&) const = default;
};

class Image {
 public:
  Image() = default;
  Image(int pixelWidth, int pixelHeight, double scale = 1.0);

  // An image of `size` points at `scale` filled with one colour.
  static Image filled(Color color, Size size, double scale = 1.0);
  // An image from the package's "images/" folder by name ("logo" or "logo.png"). For scale 2 a
  // "name@2x.png" file is preferred; a plain file then counts as scale 1, and a name that ends in
  // "@2x" is read at scale 2. A missing or unreadable file (or a name that would leave the folder)
  // answers a placeholder that keeps the name (isPlaceholder()), drawn as a labelled box.
  static Image named(const std::string& name, double scale = 2.0);
  static Image placeholder(const std::string& name);

  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  double scale() const { return scale_; }
  Size size() const { return Size{pixelWidth_ / scale_, pixelHeight_ / scale_}; }
  bool isEmpty() const { return pixelWidth_ == 0 || pixelHeight_ == 0; }
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }

  // Premultiplied 0xAARRGGBB, row by row.
  std::vector<std::uint32_t>& pixels() { return pixels_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  // The premultiplied value at a pixel position; 0 outside the bitmap.
  std::uint32_t pixelValue(int x, int y) const;
  // The straight colour at a pixel position; transparent outside the bitmap.
  Pixel pixelAt(int x, int y) const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Stands in for a named image whose file is missing.
  bool isPlaceholder() const { return placeholder_; }

  // Stretchable images: the caps (in points) stay, the middle stretches.
  const EdgeInsets& capInsets() const { return capInsets_; }
  void setCapInsets(EdgeInsets insets) { capInsets_ = insets; }
  bool isStretchable() const {
    return capInsets_.top > 0 || capInsets_.left > 0 || capInsets_.bottom > 0 || capInsets_.right > 0;
  }

 private:
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1.0;
  std::vector<std::uint32_t> pixels_;
  std::string name_;
  EdgeInsets capInsets_;
  bool placeholder_ = false;
};

using ImagePtr = std::shared_ptr<const Image>;

// Premultiplied 0xAARRGGBB to straight components and back.
Pixel unpremultiply(std::uint32_t argb);
std::uint32_t premultiply(Color color);

}  // namespace kit
