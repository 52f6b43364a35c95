#pragma once
// Drives the screen the way a user would, for tests and the simulator: find what is shown, tap it,
// drag, type into fields key by key, let time pass, and read what is shown.
//
// Finders say what to look for (`find::text("确定")`, `find::byClass<Button>()`, narrowed with
// `.within(view)`); they only ever match visible views. Whatever expects one view (findOne, tap,
// focus) throws ScreenTestFailure, with what it looked for and the screen's dump, when it finds
// none or several, or when the finger would land on something else laid over the view:
//   tester.tap(kit::find::text("确定").within(alert));
//   EXPECT_TRUE(tester.isShown("已复制"));
// A test fails on the exception; the simulator reports its text.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "kit/ui/Window.h"

namespace kit {

class ScreenTester;

// What a screen test expected and did not find, with the screen as it was.
class ScreenTestFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A description of the views to find. Conditions combine; first() applies after all of them.
class Finder {
 public:
  using Predicate = std::function<bool(const View&)>;

  Finder(std::string description, Predicate predicate);

  // Only views inside `scope` (not the scope itself).
  Finder within(std::shared_ptr<View> scope) const;
  // Only views inside the one view `scope` finds (that finder must find exactly one).
  Finder within(const Finder& scope) const;
  // Also `predicate`, described as `description`.
  Finder where(std::string description, Predicate predicate) const;
  // Also what `other` matches (its scope and first() aside): `find::text("x").where(find::editable())`.
  Finder where(const Finder& other) const;
  // Only views of class T (or derived from it).
  template <class T>
  Finder ofClass() const {
    return where("of class " + classNameOf(typeid(T)),
                 []([[maybe_unused]] const View& v) {
                  // Every view is a View: no cast (and no test of a reference's address) needed.
                  if constexpr (std::is_base_of_v<T, View>) {
                    return true;
                  } else {
                    return dynamic_cast<const T*>(&v) != nullptr;
                  }
                });
  }
  // The first of the matches in tree order, when there may be several (the simulator's choice).
  Finder first() const;

  const std::string& description() const { return description_; }
  bool matches(const View& view) const;

 private:
  friend class ScreenTester;
  std::string description_;
  std::vector<Predicate> predicates_;
  std::shared_ptr<View> scopeView_;
  std::shared_ptr<Finder> scopeFinder_;
  bool firstOnly_ = false;
};

namespace find {
// Views showing exactly `text` as drawn (View::shownText(), what shows of it on the screen: a field
// matches by its placeholder while empty, both shortened as they are drawn).
Finder text(std::string text);
// Views of class T or derived from it.
template <class T>
Finder byClass() {
  return Finder("class " + classNameOf(typeid(T)),
                []([[maybe_unused]] const View& v) {
                  // Every view is a View: no cast (and no test of a reference's address) needed.
                  if constexpr (std::is_base_of_v<T, View>) {
                    return true;
                  } else {
                    return dynamic_cast<const T*>(&v) != nullptr;
                  }
                });
}
// Views whose className() is exactly `name`, as dumps show it.
Finder byClassName(std::string name);
// Views that take text input (fields and text views).
Finder editable();
}  // namespace find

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

  // Every visible text (every view whose shownText() has one, cells' labels among them) in tree
  // order, as drawn and as much of it as shows. A field shows the line it draws of its text (dots when
  // secure; the tail while it is typed into and scrolled), or of its placeholder while empty.
  std::vector<Shown> shownTexts() const;

  // Every visible view `finder` matches, in tree order; maybe none.
  std::vector<std::shared_ptr<View>> findAll(const Finder& finder) const;
  std::vector<std::shared_ptr<View>> findAll(const std::string& text) const;
  // The one visible view `finder` matches; throws ScreenTestFailure on none or several.
  std::shared_ptr<View> findOne(const Finder& finder) const;
  std::shared_ptr<View> findOne(const std::string& text) const;
  size_t count(const Finder& finder) const { return findAll(finder).size(); }
  // Whether anything visible matches (a query: never throws for a missing view).
  bool isShown(const Finder& finder) const { return !findAll(finder).empty(); }
  bool isShown(const std::string& text) const;
  // Whether `view` is visible: in this window, not hidden or transparent (nor any ancestor), and
  // not clipped away entirely; `visible` receives the unclipped part in window coordinates.
  bool isVisible(const View& view, Rect* visible = nullptr) const;
  // How much of `view` a person sees now, in square points: its part on the screen as drawn (where
  // animations have it), not clipped away, less what opaque views in front of it cover; 0 when it
  // does not show.
  double shownArea(const View& view) const;

  // A finger tap on the middle of the visible part of the one view found; returns that view. Throws
  // ScreenTestFailure when the finder finds none or several, when the view is a disabled control or
  // lies on one (a title that is a label of its own over its button), or when the view at that
  // point (the one hit testing picks) is neither it, inside it, nor an ancestor the touch falls
  // through to.
  std::shared_ptr<View> tap(const Finder& finder);
  std::shared_ptr<View> tap(const std::string& text);
  std::shared_ptr<View> tap(const View& view);
  void tapAt(Point point);
  void drag(Point from, Point to, int steps = 10, double duration = 0.3);
  // One finger through every point in turn (see Window::dragThrough).
  void dragThrough(const std::vector<Point>& points, int steps = 10, double duration = 0.3);

  // Taps the one field (or text view) `finder` finds among the editable ones, as tap() does; true
  // when it is then being edited.
  bool focus(const Finder& finder);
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
  // Runs the main loop until `predicate` holds (for work on other threads), or `realTimeout`: a
  // bound for a loaded machine, only ever reached when the predicate never holds.
  bool pumpUntil(const std::function<bool()>& predicate,
                 std::chrono::milliseconds realTimeout = std::chrono::seconds(30));

  // One line per visible text: `<Class> "<text>" x,y,w,h` (window coordinates).
  std::string dump() const;
  // One view as dumps show it (`<Class> x,y,w,h` when it shows no text).
  std::string describe(const View& view) const;
  static std::string formatNumber(double value);
  // How many pictures the tester remembers having read for transparency (a few more than it has
  // seen alive: notes of pictures gone are dropped).
  static size_t pictureNotes();

 private:
  [[noreturn]] void fail(const std::string& message) const;
  void walkVisible(const std::shared_ptr<View>& root,
                   const std::function<void(const std::shared_ptr<View>&)>& visit) const;

  std::shared_ptr<Window> window_;
};

}  // namespace kit
