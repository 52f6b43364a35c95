#pragma once
// The footer bar of a product-detail screen: one full-width invest button.
#include <functional>
#include <memory>

#include "kit/ui/Button.h"

namespace kestrova {

class KTDFooterView : public kit::View {
 public:
  explicit KTDFooterView(const kit::Rect& frame);
  ~KTDFooterView() override;

  void clickBuyButton();

  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }
  void setClickBuy(std::function<void()> clickBuy) { clickBuy_ = std::move(clickBuy); }

 private:
  std::shared_ptr<kit::Button> buyButton_;
  kit::Control::ActionId buyButtonAction_ = 0;
  std::function<void()> clickBuy_;
};

}  // namespace kestrova
