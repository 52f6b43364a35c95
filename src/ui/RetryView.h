#pragma once
// The network-error placeholder a content screen lays over its content after a failed load: an
// image, "网络错误" and a "请点击重试" button whose tap goes to the delegate.
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kestrova {

class RetryView;

class RetryViewDelegate {
 public:
  virtual ~RetryViewDelegate() = default;
  virtual void didClickToResty(RetryView& /*retryView*/) {}
};

class RetryView : public kit::View {
 public:
  // A padding of 0 or less centres the block vertically.
  explicit RetryView(const kit::Rect& frame, double padding = 0);
  ~RetryView() override;

  void pressRetryButton();

  double customPadding() const { return customPadding_; }
  std::shared_ptr<RetryViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RetryViewDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::Label>& label() const { return label_; }
  const std::shared_ptr<kit::Button>& retryButton() const { return retryButton_; }

 private:
  void initSubviews();

  double customPadding_ = 0;
  std::weak_ptr<RetryViewDelegate> delegate_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::Label> label_;
  std::shared_ptr<kit::Button> retryButton_;
  kit::Control::ActionId retryButtonAction_ = 0;
};

}  // namespace kestrova
