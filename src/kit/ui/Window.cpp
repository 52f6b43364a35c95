/*
 * Handles the screen's windows, keyboard focus and the path of touches. Windows made key are
 * tracked in process-wide weak lists, one of them the key window, while the screen size is shared
 * under a mutex. Fingers arrive through touchDown, touchMove, touchUp and touchCancel, which keep
 * live touches in a map by id. The first finger of a sequence collects the gesture recognizers of
 * the hit view and its ancestors; each phase goes to the recognizers first and then to the views,
 * and the last finger up resets every recognizer. The synthetic finger helpers drive these same
 * calls while fast-forwarding the main run loop, so time passes between steps.
 */
#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {

// Only the screen size is locked, so it can be read and set from any thread; the key-window
// statics below are used without a lock.
std::mutex screenMutex;
Size screenSize{320, 568};

// A function-local static, so it exists before first use. Because it is held weakly, a destroyed
// window stops being key on its own, and keyWindow() then returns null.
std::weak_ptr<Window>& keyWindowRef() {
  static std::weak_ptr<Window> key;
  return key;
}

// The windows made key so far (main thread only), pruned as they go.
std::vector<std::weak_ptr<Window>>& keyedWindows() {
  static std::vector<std::weak_ptr<Window>> windows;
  return windows;
}

// Repeated taps count up when they come this close in time and place.
constexpr auto kMultiTapInterval = std::chrono::milliseconds(350);
// In points. A second tap 15 points from the first and 200 ms later gets tapCount 2; one 25 points
// away starts again at 1.
constexpr double kMultiTapDistance = 20;
// The id of the single finger used by tap, drag and dragThrough. multiDrag numbers its fingers
// upward from it, so three paths use ids 9000, 9001 and 9002.
constexpr int kSyntheticTouchId = 9000;

}  // namespace

Size mainScreenSize() {
  std::lock_guard<std::mutex> guard(screenMutex);
  return screenSize;
}

void setMainScreenSize(Size size) {
  std::lock_guard<std::mutex> guard(screenMutex);
  screenSize = size;
}

Window::Window(const Rect& frame) : View(frame) { setBackgroundColor(Color::black()); }

Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow() { return keyWindowRef().lock(); }

// Expired entries are pruned first, and then hidden windows are skipped. The remaining windows
// keep the order in which they were first made key; a window made key again keeps its original
// place.
std::vector<std::shared_ptr<Window>> Window::visibleWindows() {
  std::vector<std::shared_ptr<Window>> out;
  auto& windows = keyedWindows();
  std::erase_if(windows, [](const std::weak_ptr<Window>& window) { return window.expired(); });
  for (const auto& weak : windows) {
    if (auto window = weak.lock(); window && !window->isHidden()) out.push_back(window);
  }
  return out;
}

// Needs the window to be owned by a shared_ptr. Otherwise weak_from_this yields nothing and the
// call does nothing at all, not even making the window key.
void Window::makeKey() {
  auto self = std::dynamic_pointer_cast<Window>(weak_from_this().lock());
  if (!self) return;
  keyWindowRef() = self;
  auto& windows = keyedWindows();
  std::erase_if(windows, [](const std::weak_ptr<Window>& window) { return window.expired(); });
  // The window is appended only the first time, so repeated makeKey calls never list it twice in
  // visibleWindows().
  if (std::none_of(windows.begin(), windows.end(),
                   [&](const std::weak_ptr<Window>& window) { return window.lock() == self; }))
    windows.push_back(self);
}

void Window::makeKeyAndVisible() {
  makeKey();
  setHidden(false);
}

bool Window::isKey() const { return keyWindowRef().lock().get() == this; }

// Swaps the root screen with appearance callbacks on both sides. The old controller gets a
// disappearing transition only when its view is loaded and actually sits in this window. The new
// view is then sized to the window, made to resize with it, and placed at index 0, beneath every
// other subview.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the same controller again, null included, does nothing, so no appearance transitions
  // are sent.
  if (controller == rootViewController_) return;
  auto old = rootViewController_;
  if (old && old->isViewLoaded() && old->view()->window() == this) {
    old->beginAppearanceTransition(false, false);
    old->view()->removeFromSuperview();
    old->endAppearanceTransition();
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  auto view = rootViewController_->view();
  view->setFrame(bounds());
  view->setAutoresizingMask(autoresizing::FlexibleSize);
  rootViewController_->beginAppearanceTransition(true, false);
  insertSubview(view, 0);
  rootViewController_->endAppearanceTransition();
}

// Places `view` just below the first overlay in subview order, so a screen never covers an alert
// or toast; with no overlay present it goes on top. The `subs[i] != view` test stops a view that
// is itself an overlay from being placed relative to itself.
void Window::insertContentView(const std::shared_ptr<View>& view) {
  const auto& subs = subviews();
  for (size_t i = 0; i < subs.size(); ++i) {
    if (isOverlay(subs[i].get()) && subs[i] != view) {
      insertSubview(view, i);
      return;
    }
  }
  addSubview(view);
}

// Expired weak entries are dropped first. A view already registered is not recorded twice, but
// addSubview is still called for it.
void Window::addOverlay(const std::shared_ptr<View>& view) {
  std::erase_if(overlays_, [](const auto& w) { return w.expired(); });
  if (!isOverlay(view.get())) overlays_.push_back(view);
  addSubview(view);
}

// A linear scan; an expired entry never matches.
bool Window::isOverlay(const View* view) const {
  for (auto& w : overlays_) {
    if (auto v = w.lock(); v && v.get() == view) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus

View* Window::firstResponder() const {
  // The stored responder counts only while it is still in this window. A view that moved elsewhere
  // or was destroyed reads as no responder, even though the field itself is not cleared.
  auto v = firstResponder_.lock();
  return (v && v->window() == this) ? v.get() : nullptr;
}

// Returns false and leaves focus unchanged when the current responder refuses to resign, or when
// it still holds focus afterwards. switchingResponder_ is set around the resign so that
// keyboardFocusChanged posts nothing for it; the keyboard is then announced once, by the responder
// taking over.
bool Window::makeFirstResponder(View* view) {
  View* current = firstResponder();
  // Asking for the current responder again succeeds without resigning it.
  if (current == view) return true;
  if (current) {
    switchingResponder_ = true;
    const bool resigned = current->resignFirstResponder();
    switchingResponder_ = false;
    if (!resigned || firstResponder() == current) return false;
  }
  // `view` is dereferenced here, so callers must pass a view. One not owned by a shared_ptr gives
  // an empty weak pointer, which reads back as no responder.
  firstResponder_ = view->weak_from_this();
  return true;
}

void Window::resignedFirstResponder(View* view) {
  if (firstResponder() == view) firstResponder_.reset();
}

// Makes `view` resign regardless of its should-end check. forcingResign_ shows through
// isForcingResign() during the call, and the previous value is restored so that nested forced
// resigns still count as forcing. Focus is cleared even when the view did not report resigning,
// and then the keyboard is updated.
void Window::forceResign(View* view) {
  const bool wasForcing = forcingResign_;
  forcingResign_ = true;
  view->resignFirstResponder();
  forcingResign_ = wasForcing;
  if (firstResponder() == view) firstResponder_.reset();
  keyboardFocusChanged();
}

void Window::viewWillLeaveWindow(View* view) {
  // Runs before `view` leaves the window. If focus sits anywhere in that subtree, it is forced
  // away so that no detached field keeps the keyboard.
  if (View* r = firstResponder(); r && r->isDescendantOf(view)) forceResign(r);
}

void Window::keyboardFocusChanged() {
  if (switchingResponder_) return;  // the next responder reports when it has taken over
  View* r = firstResponder();
  const bool wanted = r && r->wantsKeyboard();
  // Nothing is posted when nobody wants the keyboard and it is already down.
  if (!wanted && !keyboardVisible_) return;
  // Each field that takes the focus announces the keyboard again, even when it is already up.
  const Rect begin = keyboardFrame();
  keyboardVisible_ = wanted;
  const KeyboardInfo info{begin, keyboardFrame(), kKeyboardAnimationDuration};
  auto& center = NotificationCenter::defaultCenter();
  const Value userInfo = keyboardUserInfo(info);
  center.post(wanted ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, {}, userInfo, this);
  center.post(wanted ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, {}, userInfo, this);
}

// Full width and kKeyboardHeight tall. In 568-point-high bounds its top is at 352 while visible
// and at 568 while hidden.
Rect Window::keyboardFrame() const {
  const Rect b = bounds();
  const double y = keyboardVisible_ ? b.height() - kKeyboardHeight : b.height();
  return Rect(0, y, b.width(), kKeyboardHeight);
}

// ---------------------------------------------------------------------------------------------
// Layout

void Window::scheduleLayout() {
  // The flag collapses repeated requests into one queued layout. It is cleared inside the block
  // before layoutIfNeeded runs, so a view that asks during that layout schedules another pass. The
  // block holds the window weakly, so a window freed before the block runs is skipped.
  if (layoutScheduled_) return;
  auto weak = weak_from_this();
  // A window not owned by a shared_ptr cannot be reached from the block, so nothing is scheduled
  // and the flag stays false.
  if (weak.expired()) return;
  layoutScheduled_ = true;
  mainQueue().async([weak] {
    if (auto w = weak.lock()) {
      static_cast<Window*>(w.get())->layoutScheduled_ = false;
      w->layoutIfNeeded();
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Touches

void Window::touchDown(int id, Point point) {
  // A second down for an id that is already held is ignored.
  if (touches_.count(id)) return;
  // The first finger of a sequence starts with fresh recognizer state.
  if (touches_.empty()) {
    recognizers_.clear();
    winner_.reset();
    viewTouchesCancelled_ = false;
  }
  View* hit = hitTest(point);
  std::shared_ptr<View> hitView = hit ? hit->weak_from_this().lock() : nullptr;
  // A touch that hits nothing, or hits a view not owned by a shared_ptr, never enters touches_.
  // Its later move and up calls are therefore ignored too.
  if (!hitView) return;
  // A finger on a screen that is on its way out reaches nothing: not its controls, not its gestures.
  for (View* v = hit; v; v = v->superview()) {
    if (v->viewController() && v->viewController()->isClosing()) return;
  }
  const auto now = clock().now();
  // The count goes up only when this down follows the last up closely in both time and distance;
  // lastTapCount_ comes from touchUp.
  int tapCount = 1;
  if (now - lastTapTime_ <= kMultiTapInterval &&
      std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= kMultiTapDistance) {
    tapCount = lastTapCount_ + 1;
  }
  Touch touch;
  touch.id = id;
  touch.phase = TouchPhase::Began;
  touch.locationInWindow = touch.previousLocationInWindow = point;
  touch.timestamp = now;
  touch.tapCount = tapCount;
  touch.view = hitView;
  touch.window = this;
  // The touch is stored before recognizers are collected, so collectRecognizers can find it and
  // hand it to the delegates' should-receive checks.
  touches_[id] = touch;
  collectRecognizers(hitView);
  dispatch(TouchPhase::Began, {&touches_[id]});
}

// Walks from the hit view up through its ancestors, adding each enabled recognizer that is not
// already collected. A second finger on another view therefore adds that view's recognizers to the
// same sequence. touchedView_ keeps the first view the recognizer was collected for.
void Window::collectRecognizers(const std::shared_ptr<View>& hit) {
  const Touch* touch = nullptr;
  // When several touches share this view, the last one in id order is the touch the delegates see.
  for (auto& [id, t] : touches_) {
    if (t.view == hit) touch = &t;
  }
  for (View* v = hit.get(); v; v = v->superview()) {
    for (auto& g : v->gestureRecognizers()) {
      if (!g->isEnabled()) continue;
      if (std::find(recognizers_.begin(), recognizers_.end(), g) != recognizers_.end()) continue;
      // A delegate can exclude its recognizer for this touch. When no touch was found, the
      // delegate is not asked.
      if (auto d = g->delegate(); d && touch && !d->gestureRecognizerShouldReceiveTouch(*g, *touch)) continue;
      g->window_ = this;
      if (!g->touchedView_) g->touchedView_ = hit;
      recognizers_.push_back(g);
    }
  }
}

void Window::touchMove(int id, Point point) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  Touch& t = it->second;
  // The previous location is the last reported point, giving one step of history; touches with
  // unknown ids were already turned away above.
  t.previousLocationInWindow = t.locationInWindow;
  t.locationInWindow = point;
  t.phase = TouchPhase::Moved;
  t.timestamp = clock().now();
  dispatch(TouchPhase::Moved, {&t});
}

void Window::touchUp(int id, Point point) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  Touch& t = it->second;
  t.previousLocationInWindow = t.locationInWindow;
  t.locationInWindow = point;
  t.phase = TouchPhase::Ended;
  t.timestamp = clock().now();
  dispatch(TouchPhase::Ended, {&t});
  // After dispatch, the tap's time, place and count are kept for the next touchDown's multi-tap
  // check. The touch is then dropped, and the sequence ends if it was the last finger.
  lastTapTime_ = t.timestamp;
  lastTapPoint_ = point;
  lastTapCount_ = t.tapCount;
  touches_.erase(id);
  endSequenceIfDone();
}

void Window::touchCancel(int id) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  Touch& t = it->second;
  // A cancelled touch does not update the multi-tap record, so it never counts toward a double
  // tap.
  t.phase = TouchPhase::Cancelled;
  t.timestamp = clock().now();
  dispatch(TouchPhase::Cancelled, {&t});
  touches_.erase(id);
  endSequenceIfDone();
}

// Recognizers get the touches first. Each one receives only the changed touches whose view lies in
// its own view's subtree, and finished or failed recognizers are skipped. Then, unless a
// recognizer has cancelled view touches, the views get their touches, grouped by view in order of
// first appearance.
void Window::dispatch(TouchPhase phase, const std::vector<Touch*>& changed) {
  // Keeps the window alive while callbacks run, in case one of them drops the last reference to
  // it.
  auto keep = weak_from_this().lock();
  // A copy, so changes the callbacks make to recognizers_ do not disturb this loop.
  const auto recognizers = recognizers_;
  for (auto& g : recognizers) {
    const GestureState s = g->state();
    if (s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed) continue;
    if (!g->isEnabled() || !g->view()) continue;
    Touches mine;
    for (Touch* t : changed) {
      if (t->view && t->view->isDescendantOf(g->view())) mine.push_back(*t);
    }
    if (!mine.empty()) g->deliver(phase, mine);
  }
  // Once touches are cancelled, views hear nothing more of this sequence, not even its end.
  if (viewTouchesCancelled_) return;
  // Each view gets its own touches.
  std::vector<std::pair<std::shared_ptr<View>, Touches>> byView;
  for (Touch* t : changed) {
    auto found =
        std::find_if(byView.begin(), byView.end(), [&](const auto& p) { return p.first == t->view; });
    if (found == byView.end()) {
      byView.push_back({t->view, {*t}});
    } else {
      found->second.push_back(*t);
    }
  }
  for (auto& [view, touches] : byView) {
    switch (phase) {
      case TouchPhase::Began:
        view->touchesBegan(touches);
        break;
      case TouchPhase::Moved:
      // A stationary phase is delivered to views as a move.
      case TouchPhase::Stationary:
        view->touchesMoved(touches);
        break;
      case TouchPhase::Ended:
        view->touchesEnded(touches);
        break;
      case TouchPhase::Cancelled:
        view->touchesCancelled(touches);
        break;
    }
  }
}

bool Window::canRecognize(GestureRecognizer& recognizer) {
  // Before any recognizer has won, every recognizer may recognize. After that, only the winner
  // may, or one that either delegate lets recognize simultaneously with the winner.
  if (!winner_ || winner_.get() == &recognizer) return true;
  auto a = recognizer.delegate();
  auto b = winner_->delegate();
  return (a && a->gestureRecognizerShouldRecognizeSimultaneously(recognizer, *winner_)) ||
         (b && b->gestureRecognizerShouldRecognizeSimultaneously(*winner_, recognizer));
}

void Window::recognizerDidRecognize(GestureRecognizer& recognizer) {
  auto self = recognizer.shared_from_this();
  // The first recognizer to recognize becomes the winner. Every other recognizer still in Possible
  // fails unless either delegate allows simultaneous recognition; recognizers already past
  // Possible are left alone.
  if (!winner_) winner_ = self;
  for (auto& g : recognizers_) {
    if (g == self || g->state() != GestureState::Possible) continue;
    auto a = g->delegate();
    auto b = recognizer.delegate();
    const bool together = (a && a->gestureRecognizerShouldRecognizeSimultaneously(*g, recognizer)) ||
                          (b && b->gestureRecognizerShouldRecognizeSimultaneously(recognizer, *g));
    if (!together) g->state_ = GestureState::Failed;
  }
  // Every view with a live touch receives touchesCancelled once, and dispatch then skips views for
  // the rest of the sequence.
  if (recognizer.cancelsTouchesInView() && !viewTouchesCancelled_) {
    viewTouchesCancelled_ = true;
    std::vector<std::pair<std::shared_ptr<View>, Touches>> byView;
    for (auto& [id, t] : touches_) {
      Touch c = t;
      c.phase = TouchPhase::Cancelled;
      const auto& view = t.view;
      auto found =
          std::find_if(byView.begin(), byView.end(), [&](const auto& p) { return p.first == view; });
      if (found == byView.end()) {
        byView.push_back({t.view, {c}});
      } else {
        found->second.push_back(c);
      }
    }
    for (auto& [view, touches] : byView) view->touchesCancelled(touches);
  }
}

void Window::endSequenceIfDone() {
  // Does its work only when the last finger lifts. Recognizers still mid-gesture (Began or
  // Changed) are cancelled, every recognizer is reset, and the winner and cancel flag are cleared
  // for the next sequence.
  if (!touches_.empty()) return;
  // The list is moved out first, so callbacks run from setState or resetForNextSequence see an
  // empty list.
  const auto recognizers = std::move(recognizers_);
  recognizers_.clear();
  for (auto& g : recognizers) {
    // A recognizer whose view is gone is only reset, not cancelled.
    if (g->view() && (g->state() == GestureState::Began || g->state() == GestureState::Changed)) {
      g->setState(GestureState::Cancelled);
    }
    g->resetForNextSequence();
  }
  winner_.reset();
  viewTouchesCancelled_ = false;
}

// ---------------------------------------------------------------------------------------------
// Synthetic fingers

void Window::tap(Point point) {
  // Down and up happen at the same instant of the clock. Two taps at one point in a row therefore
  // make a double tap, since no time passes between them.
  touchDown(kSyntheticTouchId, point);
  touchUp(kSyntheticTouchId, point);
}

void Window::drag(Point from, Point to, int steps, double duration) {
  multiDrag({{from, to}}, steps, duration);
}

void Window::dragThrough(const std::vector<Point>& points, int steps, double duration) {
  // An empty list puts no finger down at all.
  if (points.empty()) return;
  // A steps value below 1 becomes 1. Each leg is cut into `steps` moves, and the clock advances by
  // duration/steps before each move. For points (0,0) and (100,0) with 4 steps over 0.2 s, the
  // finger moves to x 25, 50, 75 and 100, 50 ms apart. The last move already reaches the final
  // point, so the finger lifts there.
  steps = std::max(1, steps);
  const auto stepTime = secondsF(duration / steps);
  touchDown(kSyntheticTouchId, points.front());
  for (size_t leg = 1; leg < points.size(); ++leg) {
    const Point a = points[leg - 1];
    const Point b = points[leg];
    for (int s = 1; s <= steps; ++s) {
      RunLoop::main().fastForward(stepTime);
      const double f = static_cast<double>(s) / steps;
      touchMove(kSyntheticTouchId, Point{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
    }
  }
  touchUp(kSyntheticTouchId, points.back());
}

// All fingers go down first, then move in lockstep, with one clock advance per step shared by all
// of them, and lift in path order. An empty path list still fast-forwards the clock by `duration`.
void Window::multiDrag(const std::vector<std::pair<Point, Point>>& paths, int steps, double duration) {
  steps = std::max(1, steps);
  const auto stepTime = secondsF(duration / steps);
  for (size_t i = 0; i < paths.size(); ++i)
    touchDown(kSyntheticTouchId + static_cast<int>(i), paths[i].first);
  for (int s = 1; s <= steps; ++s) {
    RunLoop::main().fastForward(stepTime);
    const double f = static_cast<double>(s) / steps;
    for (size_t i = 0; i < paths.size(); ++i) {
      const auto& [a, b] = paths[i];
      touchMove(kSyntheticTouchId + static_cast<int>(i), Point{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) touchUp(kSyntheticTouchId + static_cast<int>(i), paths[i].second);
}

}  // namespace kit
