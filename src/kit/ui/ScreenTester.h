#pragma once
// Drives the screen the way a user would, for tests and the simulator: find what is shown by its
// text, tap it, drag, type into fields key by key, let time pass, and read what is shown.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Window.h"

namespace kit {

class ScreenTester {
 public:
  struct Shown {
    std::shared_ptr<View> view;
    std::string className;
    std::string text;
    Rect frame;         // in window coordinates
    Rect visibleFrame;  // the part not clipped away
  };

  // Works on `window`, or on whatever is the key window at each call when none is given.
  explicit ScreenTester(std::shared_ptr<Window> window = nullptr);

  // The window in use; nullptr when there is none.
  std::shared_ptr<Window> window() const;

  // Every visible text (labels, buttons, fields and text views, with cells' labels among them) in
  // tree order. A field shows its text, or its placeholder while empty; secure text shows as dots.
  std::vector<Shown> shownTexts() const;
  // The first visible view showing exactly `text` (a field also matches by its placeholder).
  std::shared_ptr<View> find(const std::string& text) const;
  std::vector<std::shared_ptr<View>> findAll(const std::string& text) const;
  bool isShown(const std::string& text) const { return find(text) != nullptr; }
  // Whether `view` is visible: in this window, not hidden or transparent (nor any ancestor), and
  // not clipped away entirely; `visible` receives the unclipped part in window coordinates.
  bool isVisible(const View& view, Rect* visible = nullptr) const;

  // A finger tap on the middle of what shows `text`; false when nothing shows it.
  bool tap(const std::string& text);
  bool tap(const View& view);
  void tapAt(Point point);
  void drag(Point from, Point to, int steps = 10, double duration = 0.3);

  // Taps the field showing `text` (or that placeholder); true when it is then being edited.
  bool focus(const std::string& text);
  // Types `text` into the field being edited, one character at a time through its checks; "\n"
  // presses the return key. Returns how many characters the field took.
  size_t type(const std::string& text);
  bool deleteBackward();
  void pressReturn();

  // Lets `seconds` of the clock pass, timers and main-queue tasks running in the order they fall
  // due (animations end, delayed calls run), then lays the window out.
  void pump(double seconds = 0);
  // Pumps from one due time to the next until no task or timer is left (toasts gone, animations
  // over), then lays out. False when `limitSeconds` of the clock pass first, as with a repeating
  // timer.
  [[nodiscard]] bool settle(double limitSeconds = 600);
  // Runs the main loop until `predicate` holds (for work on other threads), or `realTimeout`.
  bool pumpUntil(const std::function<bool()>& predicate,
                 std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

  // One line per visible text: `<Class> "<text>" x,y,w,h` (window coordinates).
  std::string dump() const;
  static std::string formatNumber(double value);

 private:
  std::shared_ptr<Window> window_;
};

}  // namespace kit
