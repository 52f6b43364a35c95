/*
 * Implements a spinner whose visibility follows the animating_ and hidesWhenStopped_ flags and
 * whose size depends only on its style.
 */
#include "kit/ui/ActivityIndicator.h"

namespace kit {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style) : style_(style) {
  // Sized once here: 37×37 for WhiteLarge, 20×20 otherwise. setStyle only redraws and never
  // resizes.
  setFrame(Rect(Point{}, sizeThatFits({})));
  setUserInteractionEnabled(false);
  setHidden(true);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  setNeedsDisplay();
}

Size ActivityIndicator::sizeThatFits(Size) const {
  return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicator::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // Turning hiding off shows a stopped spinner; turning it on hides one only while it is stopped.
  setHidden(hides && !animating_);
}

}  // namespace kit
