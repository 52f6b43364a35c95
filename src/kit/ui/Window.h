#pragma once
// The root of a view tree: the phone's screen. It holds the root view controller's view, keeps
// alerts and toasts above the screens, tracks keyboard focus and the keyboard, and turns fingers
// (real or synthetic) into touches for views and gesture recognizers.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kit/dispatch/Clock.h"
#include "kit/ui/View.h"

namespace kit {

class ViewController;

// The main screen: 320 x 568 points at scale 2 unless the simulator says otherwise.
Size mainScreenSize();
void setMainScreenSize(Size size);
inline Rect mainScreenBounds() { return Rect(Point{}, mainScreenSize()); }
constexpr double kMainScreenScale = 2.0;

class Window : public View {
 public:
  explicit Window(const Rect& frame = mainScreenBounds());
  ~Window() override;

  // The key window: the one that takes keyboard input and on which alerts appear.
  static std::shared_ptr<Window> keyWindow();
  // Every window that has been made key and still lives and shows (an SDK's own window beside the
  // app's), in the order they were first made key.
  static std::vector<std::shared_ptr<Window>> visibleWindows();
  void makeKey();
  void makeKeyAndVisible();
  bool isKey() const;

  // Where the window stacks among windows: normal screens, then the status bar, then alerts.
  static constexpr double kLevelNormal = 0;
  static constexpr double kLevelStatusBar = 1000;
  static constexpr double kLevelAlert = 2000;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Screens go below the overlays; overlays (alerts, sheets, toasts) stay on top.
  void insertContentView(const std::shared_ptr<View>& view);
  void addOverlay(const std::shared_ptr<View>& view);
  bool isOverlay(const View* view) const;

  // --- Keyboard focus and the keyboard.
  View* firstResponder() const;
  // Text inputs call this once they have begun or ended editing: the keyboard follows the focus,
  // and the keyboard notifications (Keyboard.h) are posted.
  void keyboardFocusChanged();
  // True while the first responder is being made to resign (its should-end check is skipped).
  bool isForcingResign() const { return forcingResign_; }
  bool isKeyboardVisible() const { return keyboardVisible_; }
  Rect keyboardFrame() const;  // on screen while visible, just below the screen otherwise
  static constexpr double kKeyboardHeight = 216;
  static constexpr double kKeyboardAnimationDuration = 0.25;

  // --- Fingers. Ids tell simultaneous fingers apart.
  void touchDown(int id, Point point);
  void touchMove(int id, Point point);
  void touchUp(int id, Point point);
  void touchCancel(int id);
  // A finger goes down and up at `point`.
  void tap(Point point);
  // A finger goes down at `from`, moves in `steps` equal steps to `to` over `duration` seconds of the
  // clock, and lifts.
  void drag(Point from, Point to, int steps = 10, double duration = 0.3);
  // One finger down at the first point, through each following point in turn (`steps` steps per
  // leg, `duration` seconds per leg), lifted at the last: a stroke that turns, as a pattern is drawn.
  void dragThrough(const std::vector<Point>& points, int steps = 10, double duration = 0.3);
  // Several fingers at once, each from its first point to its second.
  void multiDrag(const std::vector<std::pair<Point, Point>>& paths, int steps = 10, double duration = 0.3);
  size_t activeTouchCount() const { return touches_.size(); }

  // Lays out the whole tree on the main queue, once, however often views ask.
  void scheduleLayout();

  std::string className() const override { return "Window"; }

 private:
  friend class View;
  friend class GestureRecognizer;
  bool makeFirstResponder(View* view);
  void resignedFirstResponder(View* view);
  void forceResign(View* view);
  void viewWillLeaveWindow(View* view);

  void dispatch(TouchPhase phase, const std::vector<Touch*>& changed);
  void collectRecognizers(const std::shared_ptr<View>& hit);
  bool canRecognize(GestureRecognizer& recognizer);
  void recognizerDidRecognize(GestureRecognizer& recognizer);
  void endSequenceIfDone();

  std::shared_ptr<ViewController> rootViewController_;
  double windowLevel_ = kLevelNormal;
  std::vector<std::weak_ptr<View>> overlays_;
  std::weak_ptr<View> firstResponder_;
  bool switchingResponder_ = false;
  bool forcingResign_ = false;
  bool keyboardVisible_ = false;
  bool layoutScheduled_ = false;

  // The touch sequence in progress: from the first finger down to the last one up.
  std::map<int, Touch> touches_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::shared_ptr<GestureRecognizer> winner_;
  bool viewTouchesCancelled_ = false;
  // For counting repeated taps.
  Clock::TimePoint lastTapTime_{};
  Point lastTapPoint_{-1000, -1000};
  int lastTapCount_ = 0;
};

}  // namespace kit
