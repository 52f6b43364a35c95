#pragma once
// An RGBA colour with components from 0 to 1.

#include <cstdint>

namespace kit {

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 0;

  static constexpr Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
  // 0xRRGGBB, as the screens write their colours.
  static constexpr Color hex(std::uint32_t rgb, double a = 1) {
    return Color{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
  }
  static constexpr Color white(double w = 1, double a = 1) { return Color{w, w, w, a}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color clear() { return Color{0, 0, 0, 0}; }

  constexpr Color withAlpha(double a) const { return Color{red, green, blue, a}; }
  bool operator==(const Color&) const = default;
};

}  // namespace kit
