/*
 * Toast::show finds a host view, removes any toast already there at the same position, sizes a new
 * toast to its wrapped text and adds it. It arms a delayed call to hide, which fades the toast out
 * and then removes it. A toast on a window becomes an overlay and is also tied, through a
 * file-local map of notification registrations, to the screen in front, so that it goes away when
 * that screen starts to leave.
 */
#include "kit/ui/Toast.h"

#include <algorithm>
#include <map>
#include <utility>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/FrontScreen.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
// The space between the label and the edges of the dark box, horizontally and vertically.
constexpr double kPaddingX = 12;
constexpr double kPaddingY = 10;
}  // namespace

Toast::Toast(const std::string& text, ToastPosition position) : position_(position) {
  setBackgroundColor(Color::black().withAlpha(0.8));
  setCornerRadius(5);
  setUserInteractionEnabled(false);
  label_ = std::make_shared<Label>();
  label_->setText(text);
  label_->setFont(Font::system(15));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(LineBreakMode::CharWrap);
  addSubview(label_);
}

void Toast::placeIn(const View& container) {
  const Rect b = container.bounds();
  // Limits the text width so the whole box fits the container. A container 200 wide allows 176 of
  // text and a box at most 200 wide.
  const double maxWidth = std::min(kMaxWidth, b.width() - 2 * kPaddingX);
  const Size t = textSize(text(), label_->font(), Size{maxWidth, kUnlimited}, LineBreakMode::CharWrap);
  const Size box{t.width + 2 * kPaddingX, t.height + 2 * kPaddingY};
  // Center is the default. Top and Bottom sit kEdgeDistance from that edge.
  double y = b.midY() - box.height / 2;
  if (position_ == ToastPosition::Top) y = b.y() + kEdgeDistance;
  if (position_ == ToastPosition::Bottom) y = b.maxY() - kEdgeDistance - box.height;
  setFrame(Rect(b.midX() - box.width / 2, y, box.width, box.height));
  label_->setFrame(Rect(kPaddingX, kPaddingY, t.width, t.height));
}

std::vector<std::shared_ptr<Toast>> Toast::toastsIn(const View& container) {
  std::vector<std::shared_ptr<Toast>> found;
  for (auto& sub : container.subviews()) {
    // Only direct subviews are searched.
    if (auto toast = std::dynamic_pointer_cast<Toast>(sub)) found.push_back(toast);
  }
  return found;
}

namespace {

// A toast on the window goes with the screen in front once the work that showed it is done (a toast
// shown as its screen closes belongs to the screen under it): it is removed as soon as that screen
// begins to leave or to be covered. The registrations, by toast (main thread only).
std::map<const View*, std::pair<std::weak_ptr<View>, ObserverToken>>& screenWatches() {
  static std::map<const View*, std::pair<std::weak_ptr<View>, ObserverToken>> watches;
  return watches;
}

void watchFrontScreen(const std::weak_ptr<View>& weak) {
  auto toast = weak.lock();
  auto screen = frontScreen();
  // The toast may already be gone or removed by the time this queued call runs. With no screen in
  // front, nothing is registered.
  if (!toast || !toast->superview() || !screen) return;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kScreenWillDisappearNotification,
      [weak](const Notification&) {
        auto self = std::static_pointer_cast<Toast>(weak.lock());
        if (!self) return;
        self->removeFromSuperview();
        // Drops this toast's entry once it has been removed.
        screenWatches().erase(self.get());
      },
      screen.get());
  screenWatches()[toast.get()] = {weak, std::move(token)};
}

void followScreen(const std::shared_ptr<Toast>& toast) {
  // Entries are erased only when the notification fires, so entries for toasts that died some
  // other way are pruned here.
  std::erase_if(screenWatches(), [](const auto& entry) { return entry.second.first.expired(); });
  std::weak_ptr<View> weak = toast;
  // Deferred to the main queue so the watch attaches to the screen in front once the current work
  // is done.
  mainQueue().async([weak] { watchFrontScreen(weak); });
}

}  // namespace

std::shared_ptr<Toast> Toast::show(const std::string& text, double duration, ToastPosition position,
                                   View* container) {
  std::shared_ptr<View> host;
  if (container) {
    host = container->weak_from_this().lock();
  } else {
    host = Window::keyWindow();
  }
  // With no container and no key window nothing is shown and the result is null.
  if (!host) return nullptr;
  for (auto& old : toastsIn(*host)) {
    if (old->position_ == position) {
      // A toast at the same position is removed at once, without fading, and its pending hide is
      // cancelled. Toasts at other positions stay.
      old->hideCall_.cancel();
      old->removeFromSuperview();
    }
  }
  auto toast = std::make_shared<Toast>(text, position);
  toast->placeIn(*host);
  if (auto* window = dynamic_cast<Window*>(host.get())) {
    window->addOverlay(toast);
    followScreen(toast);
  } else {
    host->addSubview(toast);
  }
  // The call is the toast's member: it is cancelled when the toast goes.
  toast->hideCall_ = DelayedCall::after(secondsF(std::max(0.0, duration)), [t = toast.get()] {
    auto keep = t->weak_from_this().lock();
    t->hide();
  });
  return toast;
}

void Toast::hide() {
  // Repeated calls do nothing, so the fade runs only once.
  if (hiding_) return;
  hiding_ = true;
  hideCall_.cancel();
  std::weak_ptr<View> weak = weak_from_this();
  // A toast not owned by a shared_ptr cannot be kept alive through the fade, so it is removed at
  // once.
  if (weak.expired()) {
    removeFromSuperview();
    return;
  }
  View::animate(
      kFadeDuration, [this] { setAlpha(0); },
      [weak](bool) {
        // The completion holds only a weak reference, so a toast destroyed during the fade is not
        // touched.
        if (auto t = weak.lock()) t->removeFromSuperview();
      });
}

}  // namespace kit
