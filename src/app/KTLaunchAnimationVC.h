#pragma once
// The launch animation: 32 frames read from the app package one at a time, 1/30 s apart, over the
// launch background; 0.7 s after the last frame the delegate takes over.

#include <memory>
#include <string>

#include "kit/dispatch/DelayedCall.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTLaunchAnimationVC;

class KTLaunchAnimationPortocal {
 public:
  virtual ~KTLaunchAnimationPortocal() = default;
  // Optional: a delegate that does not answer it is not called.
  virtual bool respondsToAfterAnimationActions() const { return true; }
  virtual void afterAnimationActions(KTLaunchAnimationVC& /*controller*/) {}
};

class KTLaunchAnimationVC : public kit::ViewController {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr int kFrameCount = 32;
  static constexpr double kFrameInterval = 1.0 / 30;
  static constexpr double kFinalPause = 0.7;
  static constexpr const char* kBackgroundImage = "bg_.png";

  // "final_00000@2x.png" … "final_00031@2x.png".
  static std::string frameFileName(int index);

  std::shared_ptr<KTLaunchAnimationPortocal> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KTLaunchAnimationPortocal> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;
  void viewDidLoad() override;
  // Shows the next frame and schedules the one after, or hands over after the last.
  void launchAnimation();

  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  int currentIndex() const { return currentIndex_; }

  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return kit::orientation::Portrait; }
  std::string className() const override { return "KTLaunchAnimationVC"; }

 private:
  void showFrame(int index);

  std::weak_ptr<KTLaunchAnimationPortocal> delegate_;
  std::shared_ptr<kit::ImageView> imageView_;
  int currentIndex_ = 0;
  kit::DelayedCall next_;
};

}  // namespace kestrova
