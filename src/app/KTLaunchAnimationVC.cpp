/*
 * Plays the launch animation as a chain of delayed calls. loadView lays down the background and
 * the first frame, and viewDidLoad starts launchAnimation. Each call shows one frame and schedules
 * the next until the count runs out, then hands over to the delegate. The pending call is held in
 * next_ and reaches the controller only through a weak pointer.
 */
#include "app/KTLaunchAnimationVC.h"

#include "kit/foundation/Format.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

std::string KTLaunchAnimationVC::frameFileName(int index) {
  return kit::stringWithFormat("final_%05d%s.png", index, "@2x");
}

void KTLaunchAnimationVC::loadView() {
  kit::ViewController::loadView();
  auto& root = view();
  auto background = std::make_shared<kit::ImageView>(root->bounds());
  background->setImage(imageFromMainBundleFile(kBackgroundImage));
  background->setContentMode(kit::ContentMode::ScaleToFill);
  root->addSubview(background);

  imageView_ = std::make_shared<kit::ImageView>();
  root->addSubview(imageView_);
  showFrame(0);
}

void KTLaunchAnimationVC::viewDidLoad() {
  currentIndex_ = 0;
  launchAnimation();
}

void KTLaunchAnimationVC::showFrame(int index) {
  // Read from the file each time: only the frame on screen is held in memory. A missing frame
  // shows nothing and the sequence goes on.
  auto frame = imageFromMainBundleFile(frameFileName(index));
  imageView_->setImage(frame);
  const kit::Size size = frame ? frame->size() : kit::Size{};
  // Centred across the width and pinned to the top; a missing frame gets a zero-size rect.
  imageView_->setFrame(kit::Rect((view()->bounds().width() - size.width) / 2, 0, size.width, size.height));
}

void KTLaunchAnimationVC::launchAnimation() {
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  auto again = [weak] {
    // If the controller is gone when the call fires, the chain stops here.
    if (auto self = std::static_pointer_cast<KTLaunchAnimationVC>(weak.lock())) self->launchAnimation();
  };
  if (currentIndex_ < kFrameCount) {
    showFrame(currentIndex_);
    ++currentIndex_;
    next_ = kit::DelayedCall::after(kit::secondsF(kFrameInterval), again);
    return;
  }
  auto delegate = delegate_.lock();
  // Without a delegate that answers, the sequence simply ends on the last frame.
  if (!delegate || !delegate->respondsToAfterAnimationActions()) return;
  next_ = kit::DelayedCall::after(kit::secondsF(kFinalPause), [weak] {
    auto self = std::static_pointer_cast<KTLaunchAnimationVC>(weak.lock());
    if (!self) return;
    // The delegate is looked up again when the pause ends, so one dropped meanwhile is not called.
    if (auto delegate = self->delegate_.lock()) delegate->afterAnimationActions(*self);
  });
}

}  // namespace kestrova
