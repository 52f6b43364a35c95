/*
 * Implements a control's state flags, its list of event actions and the tracking of one finger.
 * The touch callbacks pick the first finger of a sequence by id and update highlight and
 * inside-ness. They then call the overridable begin, continue, end and cancel tracking hooks, and
 * send the matching control events through sendActions. Actions are stored under increasing ids so
 * single ones can be removed. Sending copies the due actions first, so an action may edit the
 * list.
 */
#include "kit/ui/Control.h"

#include <algorithm>

#include "kit/ui/Gestures.h"

namespace kit {

Control::Control(const Rect& frame) : View(frame) {}

// Normal is zero, so the result is a plain bit set; a disabled, selected control, for example,
// yields Disabled|Selected = 6.
unsigned Control::state() const {
  unsigned s = controlstate::Normal;
  if (highlighted_) s |= controlstate::Highlighted;
  if (!enabled_) s |= controlstate::Disabled;
  if (selected_) s |= controlstate::Selected;
  return s;
}

// Disabling drops the highlight, calls cancelTracking if tracking and forgets the touch id, so
// later moves and lifts of that finger are ignored; no TouchCancel action is sent.
void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    highlighted_ = false;
    if (tracking_) cancelTracking();
    tracking_ = false;
    trackedTouch_ = -1;
  }
  setNeedsLayout();
  setNeedsDisplay();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsLayout();
  setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsLayout();
  setNeedsDisplay();
}

Control::ActionId Control::addAction(ControlEvent events, Action action) {
  // Ids start at 1 and only grow, so an id removed with removeAction is not handed out again by
  // this control.
  const ActionId id = nextId_++;
  targets_.push_back(Target{id, events, std::move(action)});
  return id;
}

void Control::removeAction(ActionId id) {
  std::erase_if(targets_, [id](const Target& t) { return t.id == id; });
}

void Control::removeAllActions(ControlEvent events) {
  // Removes every target whose mask shares any bit with `events`, so a target registered for
  // TouchDown|TouchUpInside also goes when only TouchDown is passed.
  std::erase_if(targets_, [events](const Target& t) { return intersects(t.events, events); });
}

size_t Control::actionCount(ControlEvent events) const {
  return static_cast<size_t>(std::count_if(
      targets_.begin(), targets_.end(), [events](const Target& t) { return intersects(t.events, events); }));
}

void Control::sendActions(ControlEvent events) {
  // Holds the control, when a shared_ptr owns it, so an action that drops the last outside
  // reference cannot destroy it mid-loop.
  auto keep = weak_from_this().lock();
  // An action may add or remove actions: run the ones present now.
  std::vector<Action> due;
  for (auto& t : targets_) {
    if (intersects(t.events, events)) due.push_back(t.action);
  }
  for (auto& action : due) action(*this);
}

View* Control::hitTest(Point point) {
  // A disabled control returns no view for any point, its subviews included.
  if (!enabled_) return nullptr;
  return View::hitTest(point);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // A control keeps its own taps: an ancestor's tap recognizer does not take them.
  if (recognizer.view() != this && dynamic_cast<TapGesture*>(&recognizer)) return false;
  return true;
}

bool Control::isInsideForTracking(Point point) const { return bounds().contains(point); }

bool Control::beginTracking(const Touch&) { return true; }
bool Control::continueTracking(const Touch&) { return true; }
void Control::endTracking(const Touch&) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const Touches& touches) {
  // Only one finger is tracked at a time: other fingers are ignored while tracking, and only the
  // first touch of the batch is taken.
  if (!enabled_ || tracking_ || touches.empty()) return;
  auto keep = weak_from_this().lock();
  const Touch& t = touches.front();
  trackedTouch_ = t.id;
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  // A subclass that refuses to track still keeps the touch id, so later moves and the lift still
  // update the highlight and send drag and up events, only without continueTracking or
  // endTracking.
  if (!beginTracking(t)) {
    tracking_ = false;
  }
  // A touch with tapCount 2 sends a single pass for TouchDown|TouchDownRepeat, so an action
  // registered for both runs once.
  sendActions(t.tapCount > 1 ? ControlEvent::TouchDown | ControlEvent::TouchDownRepeat
                             : ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touches& touches) {
  for (auto& t : touches) {
    if (t.id != trackedTouch_) continue;
    auto keep = weak_from_this().lock();
    const bool inside = isInsideForTracking(t.locationIn(this));
    const bool wasInside = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    if (tracking_ && !continueTracking(t)) tracking_ = false;
    // Enter and exit fire only when inside-ness changes, and before the inside or outside drag
    // event that every move of the tracked finger sends.
    if (inside != wasInside) sendActions(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
  }
}

void Control::touchesEnded(const Touches& touches) {
  for (auto& t : touches) {
    if (t.id != trackedTouch_) continue;
    auto keep = weak_from_this().lock();
    const bool inside = isInsideForTracking(t.locationIn(this));
    // The id is cleared before endTracking and the actions run, so a callback sees no tracked
    // finger.
    trackedTouch_ = -1;
    touchInside_ = inside;
    if (tracking_) endTracking(t);
    tracking_ = false;
    setHighlighted(false);
    sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
  }
}

void Control::touchesCancelled(const Touches& touches) {
  for (auto& t : touches) {
    if (t.id != trackedTouch_) continue;
    auto keep = weak_from_this().lock();
    trackedTouch_ = -1;
    if (tracking_) cancelTracking();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
  }
}

}  // namespace kit
