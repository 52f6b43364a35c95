#pragma once
// One of the two totals under the income card: a background button over the whole view, a grey
// title and an orange figure that counts up.
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {

class MyFinanceButtonView;

class MyFinanceButtonViewDelegate {
 public:
  virtual ~MyFinanceButtonViewDelegate() = default;
  virtual void didClickFinanceButtonView(MyFinanceButtonView& /*view*/) {}
};

class MyFinanceButtonView : public kit::View {
 public:
  explicit MyFinanceButtonView(const kit::Rect& frame);

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<NumberJumpLabel>& detailLabel() const { return detailLabel_; }
  void setImage(kit::ImagePtr image);
  void setHighlightedImage(kit::ImagePtr image);
  void setDelegate(std::weak_ptr<MyFinanceButtonViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::Button>& backgroundButton() const { return button_; }
  void click();

 private:
  std::shared_ptr<kit::Button> button_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<NumberJumpLabel> detailLabel_;
  std::weak_ptr<MyFinanceButtonViewDelegate> delegate_;
};

}  // namespace kestrova
