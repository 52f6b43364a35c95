/*
 * Keeps the switch's state in `on_` and shows it by the strip's x: 0 is on and offPosition is off.
 * placeKnob moves the strip and sets the knob beside it. Code sets the state through setOn. Taps
 * and drags arrive through recognizers added on the first layout and end in tapped or dragEnded,
 * which animate to the chosen side and send ValueChanged. layoutSubviews applies the pictures and
 * places the strip unless an animation is running.
 */
#include "social/VRSocialSwitch.h"

#include <algorithm>

namespace social {

VRSocialSwitch::VRSocialSwitch(const kit::Rect& frame) : kit::Control(frame) {
  // The container clips the strip and passes touches through, as do the overlay and the knob, so
  // the control and its recognizers receive them.
  container_ = std::make_shared<kit::View>(kit::Rect(0, 0, frame.width(), frame.height()));
  container_->setClipsToBounds(true);
  container_->setUserInteractionEnabled(false);
  addSubview(container_);
  background_ = std::make_shared<kit::View>(kit::Rect(0, 0, frame.width() * 2, frame.height()));
  container_->addSubview(background_);
  backgroundImageView_ = std::make_shared<kit::ImageView>();
  background_->addSubview(backgroundImageView_);
  overlay_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, frame.width(), frame.height()));
  overlay_->setUserInteractionEnabled(false);
  addSubview(overlay_);
  knob_ = std::make_shared<kit::ImageView>();
  knob_->setUserInteractionEnabled(false);
  addSubview(knob_);
}

void VRSocialSwitch::build() {
  // The flag is set first so the recognizers are added only once. build runs from the first layout
  // because shared_from_this cannot be used inside the constructor.
  built_ = true;
  // The control takes the touches; its recognizers play the strip's.
  std::weak_ptr<VRSocialSwitch> weak = std::static_pointer_cast<VRSocialSwitch>(shared_from_this());
  auto tap = std::make_shared<kit::TapGesture>([weak](kit::GestureRecognizer& r) {
    auto self = weak.lock();
    if (self && r.state() == kit::GestureState::Ended) self->tapped();
  });
  auto pan = std::make_shared<kit::PanGesture>([weak](kit::GestureRecognizer& r) {
    auto self = weak.lock();
    if (!self) return;
    auto& gesture = static_cast<kit::PanGesture&>(r);
    switch (r.state()) {
      case kit::GestureState::Began: self->dragBegan(); break;
      // The translation is measured in the strip's coordinates; dragChanged adds it to the strip
      // position recorded at dragBegan.
      case kit::GestureState::Changed: self->dragChanged(gesture.translationIn(self->background_.get()).x); break;
      case kit::GestureState::Ended: self->dragEnded(); break;
      default: break;
    }
  });
  addGestureRecognizer(tap);
  addGestureRecognizer(pan);
}

kit::Size VRSocialSwitch::knobSize() const {
  return knobImage_ ? knobImage_->size() : kit::Size{0, 0};
}

double VRSocialSwitch::offPosition() const {
  // The off position is a negative strip x. With a 50-point control, a 20-point knob and a zero
  // offset it is 20 - 50 - 0 = -30.
  return knobSize().width - bounds().width() - 2 * knobOffset_.width;
}

double VRSocialSwitch::stripX() const { return background_->frame().origin.x; }

// The stored state: a strip moving in an animation keeps its old frame until the animation ends,
// and the switch answers the state the user chose as soon as the move starts.
bool VRSocialSwitch::isOn() const { return on_; }

void VRSocialSwitch::setOn(bool on) {
  on_ = on;
  setNeedsLayout();
  layoutIfNeeded();
}

void VRSocialSwitch::setOn(bool on, bool animated) {
  if (!animated) {
    setOn(on);
    return;
  }
  on_ = on;
  // on_ changes before the animation starts, and layout leaves the strip alone while it moves.
  const double target = on ? 0 : offPosition();
  auto self = std::static_pointer_cast<VRSocialSwitch>(shared_from_this());
  kit::View::animate(0.25, [self, target] { self->placeKnob(target); });
}

void VRSocialSwitch::placeKnob(double x) {
  kit::Rect strip = background_->frame();
  strip.origin.x = x;
  background_->setFrame(strip);
  const kit::Size size = knobSize();
  // The knob's left edge is strip x plus the width, minus the knob width, plus the offset width.
  // In the example above that is 30 when on and 0 when off; in general it is -offset.width when
  // off.
  knob_->setFrame(kit::Rect(x + bounds().width() - size.width + knobOffset_.width, knobOffset_.height, size.width,
                            size.height));
}

void VRSocialSwitch::layoutSubviews() {
  if (!built_) build();
  // The strip's picture keeps its own size and sits at the strip's top-left corner.
  if (auto image = backgroundImageView_->image())
    backgroundImageView_->setFrame(kit::Rect(kit::Point{0, 0}, image->size()));
  knob_->setImage(knobImage_);
  // A move under way already ends where the stored state puts the strip; placing it again here
  // would cut the animation short.
  if (!background_->hasRunningAnimations()) placeKnob(on_ ? 0 : offPosition());
}

void VRSocialSwitch::setBackgroundImage(kit::ImagePtr image) {
  backgroundImageView_->setImage(std::move(image));
  setNeedsLayout();
}
void VRSocialSwitch::setOverlayImage(kit::ImagePtr image) {
  overlay_->setImage(std::move(image));
  setNeedsLayout();
}
void VRSocialSwitch::setKnobImage(kit::ImagePtr image) {
  knobImage_ = std::move(image);
  setNeedsLayout();
}
void VRSocialSwitch::setHighlightedKnobImage(kit::ImagePtr image) {
  highlightedKnobImage_ = std::move(image);
  setNeedsLayout();
}
void VRSocialSwitch::setKnobOffset(kit::Size offset) {
  // A new geometry moves the off position: a move under way ends now, and the layout places the
  // strip anew.
  background_->cancelAnimations();
  knob_->cancelAnimations();
  knobOffset_ = offset;
  setNeedsLayout();
}
void VRSocialSwitch::setCornerRadius(double radius) {
  container_->setCornerRadius(radius);
  container_->setClipsToBounds(true);
}

void VRSocialSwitch::tapped() {
  if (!isEnabled()) return;
  knob_->setImage(knobImage_);
  // A tap flips the state: an on switch animates to offPosition, an off one to 0, and on_ follows
  // the target.
  const double target = on_ ? offPosition() : 0;
  on_ = target == 0;
  auto self = std::static_pointer_cast<VRSocialSwitch>(shared_from_this());
  kit::View::animate(kTapSeconds, [self, target] { self->placeKnob(target); });
  sendActions(kit::ControlEvent::ValueChanged);
}

void VRSocialSwitch::dragBegan() {
  initialOffset_ = stripX();
  if (highlightedKnobImage_) knob_->setImage(highlightedKnobImage_);
}

void VRSocialSwitch::dragChanged(double translationX) {
  // The position is clamped between offPosition and 0: starting from 0, a translation of -40 with
  // offPosition -30 stops at -30.
  const double x = std::clamp(translationX + initialOffset_, offPosition(), 0.0);
  placeKnob(x);
}

void VRSocialSwitch::dragEnded() {
  knob_->setImage(knobImage_);
  // The strip snaps to the nearer side, split at half a control width. With a 50-point control, a
  // strip at -20 ends on and one at -26 ends off.
  const double target = stripX() > -bounds().width() / 2 ? 0 : offPosition();
  on_ = target == 0;
  auto self = std::static_pointer_cast<VRSocialSwitch>(shared_from_this());
  kit::View::animate(kDragEndSeconds, [self, target] { self->placeKnob(target); });
  sendActions(kit::ControlEvent::ValueChanged);
}

void VRSocialSwitch::touchesBegan(const kit::Touches& touches) {
  // The normal picture comes back on touch end or cancel below, and at a tap or a drag's end.
  if (highlightedKnobImage_) knob_->setImage(highlightedKnobImage_);
  kit::Control::touchesBegan(touches);
}

void VRSocialSwitch::touchesEnded(const kit::Touches& touches) {
  knob_->setImage(knobImage_);
  kit::Control::touchesEnded(touches);
}

void VRSocialSwitch::touchesCancelled(const kit::Touches& touches) {
  knob_->setImage(knobImage_);
  kit::Control::touchesCancelled(touches);
}

}  // namespace social
