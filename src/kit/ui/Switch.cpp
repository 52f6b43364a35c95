#include "kit/ui/Switch.h"

#include "kit/ui/GestureRecognizer.h"

namespace kit {

Switch::Switch(Point origin) : Control(Rect(origin, kSize)) {}

void Switch::setOn(bool on, bool) {
  on_ = on;
  setNeedsDisplay();
}

bool Switch::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // A finger on the switch moves the switch, not what contains it.
  return recognizer.view() == this;
}

void Switch::endTracking(const Touch& touch) {
  if (!isInsideForTracking(touch.locationIn(this))) return;
  setOn(!on_);
  sendActions(ControlEvent::ValueChanged);
}

}  // namespace kit
