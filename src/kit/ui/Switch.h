#pragma once
// An on/off switch: a tap toggles it and sends ValueChanged.

#include <optional>

#include "kit/ui/Control.h"

namespace kit {

class Switch : public Control {
 public:
  static constexpr Size kSize{51, 31};
  // The size is always the switch's own.
  explicit Switch(Point origin = Point{});

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  const std::optional<Color>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color) { onTintColor_ = color; }
  const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = color; }

  Size sizeThatFits(Size) const override { return kSize; }
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  void endTracking(const Touch& touch) override;

 private:
  bool on_ = false;
  std::optional<Color> onTintColor_;
  std::optional<Color> thumbTintColor_;
};

}  // namespace kit
