#pragma once
// Gesture recognizers: attached to a view, they watch the touches that start in it or its
// descendants and call their actions as a gesture is recognized.

#include <functional>
#include <memory>
#include <vector>

#include "kit/foundation/Geometry.h"
#include "kit/ui/Touch.h"

namespace kit {

class GestureRecognizer;
class View;
class Window;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/,
                                                   const Touch& /*touch*/) {
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/,
                                                              GestureRecognizer& /*other*/) {
    return false;
  }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  void addAction(Action action) { actions_.push_back(std::move(action)); }
  // Calls `method` on `target` while it lives.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
    std::weak_ptr<T> weak = target;
    addAction([weak, method](GestureRecognizer& r) {
      if (auto t = weak.lock()) ((*t).*method)(r);
    });
  }

  GestureState state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

  // The centroid of the recognizer's touches (or where they last were), in `view`'s coordinates.
  Point locationIn(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }
  Point locationOfTouch(size_t index, const View* view) const;

  // Continuous recognizers (pan, pinch, rotation) report began/changed/ended; discrete ones (tap,
  // swipe) only their recognition.
  virtual bool isContinuous() const { return false; }

 protected:
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);
  // Back to Possible after a touch sequence.
  virtual void reset() {}

  // Moves to `state`, asking whether it may begin first, and calls the actions.
  void setState(GestureState state);
  // A continuous gesture's fingers moved: from Possible it begins once `mayBegin` holds; once begun,
  // every move is a change.
  void moveContinuous(bool mayBegin);
  // A continuous gesture's fingers lifted: a begun gesture ends, one that never began fails.
  void endContinuous();
  // Current touches of this recognizer, by id, in window coordinates.
  const std::vector<Touch>& currentTouches() const { return touches_; }
  Point centroidInWindow() const;
  Point lastLocationInWindow() const { return lastLocation_; }

 private:
  friend class View;
  friend class Window;
  void deliver(TouchPhase phase, const Touches& touches);
  void resetForNextSequence();
  bool shouldBegin();

  std::vector<Action> actions_;
  GestureState state_ = GestureState::Possible;
  View* view_ = nullptr;
  Window* window_ = nullptr;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<Touch> touches_;
  Point lastLocation_;
  std::shared_ptr<View> touchedView_;  // the view the sequence's first touch hit
};

}  // namespace kit
