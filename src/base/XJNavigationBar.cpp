/*
 * Works out the colour layer over a tinted bar. convertValue gives the layer component that blends
 * with the bar's tint to the wanted one. When the darkest component would need a negative value,
 * setBarTintColor raises the layer's opacity. layoutSubviews stretches the layer under the status
 * bar and keeps it second from the back.
 */
#include "base/XJNavigationBar.h"

#include <algorithm>

#include "kit/ui/Application.h"

namespace kestrova {

float XJNavigationBar::convertValue(float value, float opacity) {
  const double v = value, o = opacity;
  // At opacity 0.4 this is 1.6v − 0.6: v = 1 gives 1, v = 0.5 gives 0.2, and any v below 0.375
  // comes out negative.
  return static_cast<float>(0.6 * v + 0.4 * v / o - 0.4 / o + 0.4);
}

float XJNavigationBar::minOpacityForValue(float value) {
  const double v = value;
  // Solves convertValue(v, o) = 0 for o: v = 0.2 gives 0.32 / 0.52 ≈ 0.615, and v = 0 gives 1.
  return static_cast<float>((0.4 - 0.4 * v) / (0.6 * v + 0.4));
}

void XJNavigationBar::setBarTintColor(const kit::Color& color) {
  barTintColor_ = kit::Color::rgba(color.red, color.green, color.blue, kBarTintAlpha);
  if (!colorLayer_) {
    colorLayer_ = std::make_shared<kit::View>();
    colorLayer_->setUserInteractionEnabled(false);
    colorLayer_->setAlpha(kLayerOpacity);
    addSubview(colorLayer_);
  }
  const float smallest = static_cast<float>(std::min({color.red, color.green, color.blue}));
  float opacity = static_cast<float>(kLayerOpacity);
  // A dark component cannot be reached at the usual opacity: raise it until that component maps to 0.
  if (convertValue(smallest, opacity) < 0) opacity = minOpacityForValue(smallest);
  colorLayer_->setAlpha(opacity);
  auto component = [opacity](double c) {
    return std::clamp(static_cast<double>(convertValue(static_cast<float>(c), opacity)), 0.0, 1.0);
  };
  colorLayer_->setBackgroundColor(
      kit::Color::rgba(component(color.red), component(color.green), component(color.blue), color.alpha));
  setNeedsLayout();
}

void XJNavigationBar::layoutSubviews() {
  kit::View::layoutSubviews();
  if (!colorLayer_) return;
  // Reaches up under the status bar.
  const double statusBar = kit::Application::kStatusBarHeight;
  colorLayer_->setFrame(kit::Rect(0, -statusBar, bounds().width(), bounds().height() + statusBar));
  colorLayer_->removeFromSuperview();
  // After the removal the index is 0 when the bar has no other subview, and otherwise 1, just
  // above the first one.
  insertSubview(colorLayer_, std::min<size_t>(1, subviews().size()));
}

}  // namespace kestrova
