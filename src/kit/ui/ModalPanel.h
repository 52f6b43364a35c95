#pragma once
// The common life of an alert and an action sheet: shown over the whole window as an overlay, then
// dismissed once, with a short fade, telling its delegate before and after.

#include <functional>
#include <memory>

#include "kit/ui/View.h"

namespace kit {

class Window;

class ModalPanel : public View {
 public:
  explicit ModalPanel(const Rect& frame) : View(frame) {}
  bool isVisible() const { return visible_; }
  // Takes the panel off its window at once and tells nobody: what it asked is no longer anyone's
  // to answer (its asker is gone). Nothing happens when it is not shown.
  void withdraw();
  static constexpr double kDismissDuration = 0.2;

 protected:
  // Puts the panel over `window`; `willPresent` and `didPresent` run around it. False when it was
  // already shown or there is no window.
  bool presentIn(const std::shared_ptr<Window>& window, const std::function<void()>& willPresent,
                 const std::function<void()>& didPresent);
  // Starts the dismissal unless one runs already: `willDismiss` at once, `didDismiss` once the panel
  // has left the window (after the fade when animated).
  void dismiss(bool animated, const std::function<void()>& willDismiss,
               std::function<void(ModalPanel& self)> didDismiss);
  bool isDismissing() const { return dismissing_; }

 private:
  bool visible_ = false;
  bool dismissing_ = false;
};

}  // namespace kit
