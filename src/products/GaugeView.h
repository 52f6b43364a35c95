#pragma once
// A gauge: an open arc from the lower left round over the top to the lower right, its track in one
// colour and the part up to the value in another, as the home header's projects segment shows it.
#include "kit/dispatch/Timer.h"
#include "kit/foundation/Color.h"
#include "kit/ui/View.h"

namespace kestrova {

class GaugeView : public kit::View {
 public:
  static constexpr double kSweep = 4.18879;  // 240 degrees of arc, in radians
  static constexpr double kAnimationDuration = 0.5;

  using kit::View::View;
  std::string className() const override { return "GaugeView"; }

  // The scale runs from 0 to maxValue (100 unless set); values outside it are held to its ends.
  void setValue(double value, bool animated = false);
  double value() const { return value_; }
  // The value drawn now: on its way to value() while an animation runs.
  double shownValue() const { return shown_; }
  void setMaxValue(double maxValue);
  double maxValue() const { return maxValue_; }

  kit::Color fillArcColor = kit::Color::white();
  kit::Color backgroundArcColor = kit::Color::white(1, 0.2);
  double lineWidth = 4;

  void draw(kit::GraphicsContext& context) override;

 private:
  double clamped(double value) const;

  double value_ = 0;
  double shown_ = 0;
  double maxValue_ = 100;
  double from_ = 0;
  kit::Clock::TimePoint start_{};
  kit::TimerHandle timer_;
};

}  // namespace kestrova
