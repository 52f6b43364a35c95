#include "kit/ui/ModalPanel.h"

#include <map>

#include "kit/ui/Animation.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Panels stacked on one window dim it once: the top one staying keeps the dimming colour it was
// shown with, the ones below show clear; when all are on their way out, the top one fades its
// dimming away. What each panel was shown with, by panel (main thread only).
struct Dimming {
  std::weak_ptr<View> panel;
  Color color;
  bool leaving = false;
};

std::map<const View*, Dimming>& dimmings() {
  static std::map<const View*, Dimming> table;
  return table;
}

void restackDimming(View& window) {
  auto& table = dimmings();
  std::erase_if(table, [](const auto& entry) { return entry.second.panel.expired(); });
  const View* top = nullptr;
  const View* topLeaving = nullptr;
  for (const auto& sub : window.subviews()) {
    auto it = table.find(sub.get());
    if (it != table.end()) (it->second.leaving ? topLeaving : top) = sub.get();
  }
  if (!top) top = topLeaving;
  for (const auto& sub : window.subviews()) {
    auto it = table.find(sub.get());
    if (it != table.end()) sub->setBackgroundColor(sub.get() == top ? it->second.color : Color::clear());
  }
}

}  // namespace

bool ModalPanel::presentIn(const std::shared_ptr<Window>& window, const std::function<void()>& willPresent,
                           const std::function<void()>& didPresent) {
  auto self = weak_from_this().lock();
  if (visible_ || !window || !self) return false;
  willPresent();
  setFrame(window->bounds());
  setAlpha(1);
  dismissing_ = false;
  visible_ = true;
  auto& dimming = dimmings()[this];
  if (dimming.panel.expired()) dimming = Dimming{self, backgroundColor(), false};
  dimming.leaving = false;
  // A toast belongs to what was in front when it showed: a panel coming over it takes it away.
  for (const auto& toast : Toast::toastsIn(*window)) toast->removeFromSuperview();
  window->addOverlay(self);
  restackDimming(*window);
  layoutSubviews();
  didPresent();
  return true;
}

void ModalPanel::withdraw() {
  if (!visible_) return;
  auto keep = weak_from_this().lock();
  View* window = superview();
  removeFromSuperview();
  if (auto it = dimmings().find(this); it != dimmings().end()) {
    setBackgroundColor(it->second.color);
    dimmings().erase(it);
  }
  if (window) restackDimming(*window);
  visible_ = false;
  dismissing_ = false;
  setUserInteractionEnabled(true);
  setAlpha(1);
}

void ModalPanel::dismiss(bool animated, const std::function<void()>& willDismiss,
                         std::function<void(ModalPanel& self)> didDismiss) {
  if (!visible_ || dismissing_) return;
  auto keep = weak_from_this().lock();
  dismissing_ = true;
  setUserInteractionEnabled(false);
  if (auto it = dimmings().find(this); it != dimmings().end()) it->second.leaving = true;
  if (auto* window = superview()) restackDimming(*window);
  willDismiss();
  std::weak_ptr<View> weak = weak_from_this();
  auto finish = [weak, didDismiss = std::move(didDismiss)] {
    auto self = std::static_pointer_cast<ModalPanel>(weak.lock());
    if (!self || !self->visible_) return;
    View* window = self->superview();
    self->removeFromSuperview();
    // Gone from the window, it takes its own dimming back for the next time it shows.
    if (auto it = dimmings().find(self.get()); it != dimmings().end()) {
      self->setBackgroundColor(it->second.color);
      dimmings().erase(it);
    }
    if (window) restackDimming(*window);
    self->visible_ = false;
    self->dismissing_ = false;
    self->setUserInteractionEnabled(true);
    self->setAlpha(1);
    didDismiss(*self);
  };
  if (!animated || !keep) {
    finish();
    return;
  }
  View::animate(
      kDismissDuration, [this] { setAlpha(0); }, [finish](bool) { finish(); });
}

}  // namespace kit
