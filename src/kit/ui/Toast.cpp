#include "kit/ui/Toast.h"

#include <algorithm>

#include "kit/ui/Window.h"

namespace kit {

namespace {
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
  const double maxWidth = std::min(kMaxWidth, b.width() - 2 * kPaddingX);
  const Size t = textSize(text(), label_->font(), Size{maxWidth, kUnlimited}, LineBreakMode::CharWrap);
  const Size box{t.width + 2 * kPaddingX, t.height + 2 * kPaddingY};
  double y = b.midY() - box.height / 2;
  if (position_ == ToastPosition::Top) y = b.y() + kEdgeDistance;
  if (position_ == ToastPosition::Bottom) y = b.maxY() - kEdgeDistance - box.height;
  setFrame(Rect(b.midX() - box.width / 2, y, box.width, box.height));
  label_->setFrame(Rect(kPaddingX, kPaddingY, t.width, t.height));
}

std::vector<std::shared_ptr<Toast>> Toast::toastsIn(const View& container) {
  std::vector<std::shared_ptr<Toast>> found;
  for (auto& sub : container.subviews()) {
    if (auto toast = std::dynamic_pointer_cast<Toast>(sub)) found.push_back(toast);
  }
  return found;
}

std::shared_ptr<Toast> Toast::show(const std::string& text, double duration, ToastPosition position,
                                   View* container) {
  std::shared_ptr<View> host;
  if (container) {
    host = container->weak_from_this().lock();
  } else {
    host = Window::keyWindow();
  }
  if (!host) return nullptr;
  for (auto& old : toastsIn(*host)) {
    if (old->position_ == position) {
      old->hideCall_.cancel();
      old->removeFromSuperview();
    }
  }
  auto toast = std::make_shared<Toast>(text, position);
  toast->placeIn(*host);
  if (auto* window = dynamic_cast<Window*>(host.get())) {
    window->addOverlay(toast);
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
  if (hiding_) return;
  hiding_ = true;
  hideCall_.cancel();
  std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired()) {
    removeFromSuperview();
    return;
  }
  View::animate(
      kFadeDuration, [this] { setAlpha(0); },
      [weak](bool) {
        if (auto t = weak.lock()) t->removeFromSuperview();
      });
}

}  // namespace kit
