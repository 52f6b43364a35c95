#pragma once
// An on/off switch drawn from images: a strip twice the control's width slides inside a clipping
// container, the knob follows it, an overlay lies on top. Tapped or dragged by the user; set by code
// with or without animation (no event then).

#include <memory>

#include "kit/ui/Control.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"

namespace social {

class VRSocialSwitch : public kit::Control {
 public:
  static constexpr double kTapSeconds = 0.15;
  static constexpr double kDragEndSeconds = 0.1;

  explicit VRSocialSwitch(const kit::Rect& frame);
  std::string className() const override { return "VRSocialSwitch"; }

  bool isOn() const;
  void setOn(bool on);
  void setOn(bool on, bool animated);
  double offPosition() const;

  void setBackgroundImage(kit::ImagePtr image);
  void setOverlayImage(kit::ImagePtr image);
  void setKnobImage(kit::ImagePtr image);
  void setHighlightedKnobImage(kit::ImagePtr image);
  void setKnobOffset(kit::Size offset);
  kit::Size knobOffset() const { return knobOffset_; }
  void setCornerRadius(double radius);

  void layoutSubviews() override;
  // The knob shows its highlighted picture while a finger is on the switch.
  void touchesBegan(const kit::Touches& touches) override;
  void touchesEnded(const kit::Touches& touches) override;
  void touchesCancelled(const kit::Touches& touches) override;
  std::shared_ptr<kit::ImageView> knobView() const { return knob_; }
  // The gestures, also for tests that play them.
  void tapped();
  void dragBegan();
  void dragChanged(double translationX);
  void dragEnded();

  double stripX() const;

 private:
  void build();
  void placeKnob(double stripX);
  kit::Size knobSize() const;

  std::shared_ptr<kit::View> container_;
  std::shared_ptr<kit::View> background_;
  std::shared_ptr<kit::ImageView> backgroundImageView_;
  std::shared_ptr<kit::ImageView> overlay_;
  std::shared_ptr<kit::ImageView> knob_;
  kit::ImagePtr knobImage_;
  kit::ImagePtr highlightedKnobImage_;
  kit::Size knobOffset_{0, 0};
  bool on_ = true;
  double initialOffset_ = 0;
  bool built_ = false;
};

}  // namespace social
