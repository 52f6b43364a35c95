/*
 * Declares a slider's value range, tracking behaviour and appearance properties. setValue keeps
 * the value inside the range and changing either bound re-clamps it; the colour and image
 * properties are plain stored values.
 */
#pragma once
// A value between a minimum and a maximum, set by dragging the thumb along the track.

#include <optional>

#include "kit/graphics/Image.h"
#include "kit/ui/Control.h"

namespace kit {

class Slider : public Control {
 public:
  // The thumb's square side; the thumb travels the bounds width minus this.
  static constexpr double kThumbSize = 28;
  // The height sizeThatFits reports, keeping the proposed width.
  static constexpr double kHeight = 34;

  explicit Slider(const Rect& frame = Rect());

  double value() const { return value_; }
  // Clamped to the range; sends no action.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double v);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double v);
  // Continuous sliders report every move; others only when the finger lifts.
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  const std::optional<Color>& minimumTrackTintColor() const { return minimumTrackTint_; }
  void setMinimumTrackTintColor(std::optional<Color> c) { minimumTrackTint_ = c; }
  const std::optional<Color>& maximumTrackTintColor() const { return maximumTrackTint_; }
  void setMaximumTrackTintColor(std::optional<Color> c) { maximumTrackTint_ = c; }
  const std::optional<Color>& thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> c) { thumbTint_ = c; }
  const ImagePtr& thumbImage() const { return thumbImage_; }
  void setThumbImage(ImagePtr image) { thumbImage_ = std::move(image); }
  const ImagePtr& minimumTrackImage() const { return minimumTrackImage_; }
  void setMinimumTrackImage(ImagePtr image) { minimumTrackImage_ = std::move(image); }
  const ImagePtr& maximumTrackImage() const { return maximumTrackImage_; }
  void setMaximumTrackImage(ImagePtr image) { maximumTrackImage_ = std::move(image); }

  // Where the thumb is drawn, in own coordinates.
  Rect thumbRect() const;
  Size sizeThatFits(Size size) const override { return Size{size.width, kHeight}; }
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  bool beginTracking(const Touch& touch) override;
  bool continueTracking(const Touch& touch) override;
  void endTracking(const Touch& touch) override;

 private:
  // Turns a touch position into a value within the range, allowing for where on the thumb the
  // finger landed.
  double valueAt(Point p) const;
  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  // The value at touch-down; a non-continuous slider reports only if the final value differs from
  // it.
  double valueAtTouchDown_ = 0;
  // The finger's horizontal distance from the thumb centre at touch-down.
  double grabOffset_ = 0;
  bool continuous_ = true;
  std::optional<Color> minimumTrackTint_, maximumTrackTint_, thumbTint_;
  ImagePtr thumbImage_, minimumTrackImage_, maximumTrackImage_;
};

}  // namespace kit
