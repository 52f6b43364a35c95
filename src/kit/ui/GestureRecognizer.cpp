/*
 * Implements the shared part of gesture recognizers. deliver merges incoming touches into the
 * recognizer's own list by id, records their centroid, dispatches to the phase hook a subclass
 * overrides, and drops touches that ended or were cancelled. Subclasses change state through
 * setState, which will not leave a final state. Before a recognition starts it asks the window,
 * the touched view and the delegate, then tells the window and runs a copy of the actions.
 * resetForNextSequence returns everything to Possible between touch sequences.
 */
#include "kit/ui/GestureRecognizer.h"

#include <algorithm>

#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

Point Touch::locationIn(const View* view) const {
  // A null view means window coordinates, returned unchanged.
  return view ? view->convertPointFrom(locationInWindow, nullptr) : locationInWindow;
}

Point Touch::previousLocationIn(const View* view) const {
  return view ? view->convertPointFrom(previousLocationInWindow, nullptr) : previousLocationInWindow;
}

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Only a gesture in progress is cancelled; a Possible one stays Possible.
  if (!enabled && (state_ == GestureState::Began || state_ == GestureState::Changed)) {
    setState(GestureState::Cancelled);
  }
}

Point GestureRecognizer::centroidInWindow() const {
  // With no touches left, the last recorded centroid is returned, so a location is still readable
  // after all fingers lift.
  if (touches_.empty()) return lastLocation_;
  Point sum;
  for (auto& t : touches_) {
    sum.x += t.locationInWindow.x;
    sum.y += t.locationInWindow.y;
  }
  const double n = static_cast<double>(touches_.size());
  // For example, fingers at (0,0) and (10,20) give (5,10).
  return Point{sum.x / n, sum.y / n};
}

Point GestureRecognizer::locationIn(const View* view) const {
  const Point p = touches_.empty() ? lastLocation_ : centroidInWindow();
  return view ? view->convertPointFrom(p, nullptr) : p;
}

Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
  if (index >= touches_.size()) return locationIn(view);
  return touches_[index].locationIn(view);
}

void GestureRecognizer::deliver(TouchPhase phase, const Touches& touches) {
  // Keeps the recognizer alive if a hook or action drops it; the recognizer must already be owned
  // by a shared_ptr.
  auto keep = shared_from_this();
  auto update = [this](const Touch& t) {
    for (auto& mine : touches_) {
      if (mine.id == t.id) {
        mine = t;
        return;
      }
    }
    touches_.push_back(t);
  };
  for (auto& t : touches) update(t);
  // Recorded before the hooks run, so lastLocation_ includes the touches that are about to end.
  lastLocation_ = centroidInWindow();
  switch (phase) {
    case TouchPhase::Began:
      touchesBegan(touches);
      break;
    case TouchPhase::Moved:
    // Stationary touches are handled as moves.
    case TouchPhase::Stationary:
      touchesMoved(touches);
      break;
    case TouchPhase::Ended:
      touchesEnded(touches);
      break;
    case TouchPhase::Cancelled:
      touchesCancelled(touches);
      break;
  }
  // Ending touches are removed only after the hook, so an ended hook still sees them in
  // currentTouches; allEnding in the stock gestures depends on this.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    for (auto& t : touches) {
      std::erase_if(touches_, [&](const Touch& mine) { return mine.id == t.id; });
    }
  }
}

void GestureRecognizer::touchesBegan(const Touches&) {}
void GestureRecognizer::touchesMoved(const Touches&) {}
void GestureRecognizer::touchesEnded(const Touches&) {}
void GestureRecognizer::touchesCancelled(const Touches&) {
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

bool GestureRecognizer::shouldBegin() {
  // The window, the first-hit view and the delegate can each veto; each is asked only if present.
  if (window_ && !window_->canRecognize(*this)) return false;
  if (touchedView_ && !touchedView_->gestureRecognizerShouldBegin(*this)) return false;
  if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
  return true;
}

void GestureRecognizer::moveContinuous(bool mayBegin) {
  if (state_ == GestureState::Possible) {
    if (mayBegin) setState(GestureState::Began);
  } else if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void GestureRecognizer::endContinuous() {
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Ended);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void GestureRecognizer::setState(GestureState state) {
  // Ended, Cancelled and Failed stay fixed until resetForNextSequence, so any later call does
  // nothing.
  if (state_ == GestureState::Ended || state_ == GestureState::Cancelled || state_ == GestureState::Failed)
    return;
  // Only the first step out of Possible, to Began or Ended, is checked with shouldBegin; a veto
  // fails the gesture without running actions.
  if (state_ == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended)) {
    if (!shouldBegin()) {
      state_ = GestureState::Failed;
      return;
    }
  }
  auto keep = shared_from_this();
  const GestureState previous = state_;
  state_ = state;
  if (previous == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended) &&
      window_) {
    window_->recognizerDidRecognize(*this);
  }
  // Continuous gestures run actions on Began, Changed, Ended and Cancelled; discrete ones only on
  // Ended.
  const bool fire = isContinuous() ? (state != GestureState::Failed && state != GestureState::Possible)
                                   : state == GestureState::Ended;
  if (!fire) return;
  // Copied so an action may add actions without disturbing the loop.
  const auto actions = actions_;
  for (auto& action : actions) action(*this);
}

void GestureRecognizer::resetForNextSequence() {
  // Sets the state directly, past setState's final-state guard and without actions, before the
  // subclass reset hook runs.
  state_ = GestureState::Possible;
  touches_.clear();
  touchedView_.reset();
  reset();
}

}  // namespace kit
