#pragma once
// The translucent, tinted background a screen's bar can use instead of its picture: the bar takes the
// tint at reduced alpha, and an extra colour layer over it is worked out so that the blend of the two
// comes out as the colour asked for.

#include <memory>
#include <optional>

#include "kit/ui/View.h"

namespace kestrova {

class XJNavigationBar : public kit::View {
 public:
  using kit::View::View;

  void setBarTintColor(const kit::Color& color);
  // The tint the bar itself shows (the colour at alpha 0.66), once set.
  const std::optional<kit::Color>& barTintColor() const { return barTintColor_; }
  const std::shared_ptr<kit::View>& colorLayer() const { return colorLayer_; }

  // The component of the colour layer that, at opacity `opacity`, blends to `value`.
  static float convertValue(float value, float opacity);
  // The least opacity at which `value` can still be reached (its converted component is then 0).
  static float minOpacityForValue(float value);

  void layoutSubviews() override;

  static constexpr double kBarTintAlpha = 0.66;
  static constexpr double kLayerOpacity = 0.4;

 private:
  std::optional<kit::Color> barTintColor_;
  std::shared_ptr<kit::View> colorLayer_;
};

}  // namespace kestrova
