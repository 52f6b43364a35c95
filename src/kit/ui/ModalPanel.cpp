#include "kit/ui/ModalPanel.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"

namespace kit {

bool ModalPanel::presentIn(const std::shared_ptr<Window>& window, const std::function<void()>& willPresent,
                           const std::function<void()>& didPresent) {
  auto self = weak_from_this().lock();
  if (visible_ || !window || !self) return false;
  willPresent();
  setFrame(window->bounds());
  setAlpha(1);
  dismissing_ = false;
  visible_ = true;
  window->addOverlay(self);
  layoutSubviews();
  didPresent();
  return true;
}

void ModalPanel::dismiss(bool animated, const std::function<void()>& willDismiss,
                         std::function<void(ModalPanel& self)> didDismiss) {
  if (!visible_ || dismissing_) return;
  auto keep = weak_from_this().lock();
  dismissing_ = true;
  setUserInteractionEnabled(false);
  willDismiss();
  std::weak_ptr<View> weak = weak_from_this();
  auto finish = [weak, didDismiss = std::move(didDismiss)] {
    auto self = std::static_pointer_cast<ModalPanel>(weak.lock());
    if (!self || !self->visible_) return;
    self->removeFromSuperview();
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
