#pragma once
// The first-run guide: four full-screen pages side by side in a paging scroll view, page dots near
// the bottom, and a start button on the last page that hands over to the delegate.

#include <memory>

#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"

namespace kestrova {

class KTUserGuideViewController;

class UserGuideDelegate {
 public:
  virtual ~UserGuideDelegate() = default;
  virtual void intoMainViewController(KTUserGuideViewController& guide) = 0;
};

class KTUserGuideViewController : public BaseViewController, public kit::ScrollViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr int kPageCount = 4;
  static constexpr const char* kStartTitle = "马上理财";
  static constexpr double kButtonWidth = 180;
  static constexpr double kButtonHeight = 40;

  std::shared_ptr<UserGuideDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UserGuideDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewDidLoad() override;
  void initView();
  void addBackImageView(int count);
  void clickButton();
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<kit::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<kit::Button>& startButton() const { return startButton_; }

  std::string className() const override { return "KTUserGuideViewController"; }

 private:
  std::weak_ptr<UserGuideDelegate> delegate_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::PageControl> pageControl_;
  std::shared_ptr<kit::Button> startButton_;
};

}  // namespace kestrova
