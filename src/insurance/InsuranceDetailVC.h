#pragma once
// The page of an insurance product, laid over the home screen like the fund detail: the product
// header, then two cards (expected yield and holding period), an optional tip that can link to an
// introduction page, and the insurance facts. The detail loads once the entrance animation ends;
// the buy button passes the sale-time and sold-out gates before the home screen takes over.

#include <memory>
#include <string>
#include <vector>

#include "insurance/InsuranceFigureCard.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "products/KTFinanceDetailViewController.h"

namespace kestrova {

class InsuranceDetailVC : public KTFinanceDetailViewController {
 public:
  static constexpr double kCardHeight = 72;

  std::string className() const override { return "InsuranceDetailVC"; }

  void initScrollView() override;
  void doneAnimation() override;
  void intoBuyVC() override;
  void didClickToResty(RetryView& retryView) override;
  void updateHeaderFrame();
  void clickTipButton();

  // The fact rows for a product: eight, or seven without the risk when it has none.
  static std::vector<std::string> factTitles(const ProductItem& product);
  static std::vector<std::string> factValues(const ProductItem& product);
  static std::string rateText(double rate);
  static std::string durationText(const std::string& duration);

  const std::shared_ptr<InsuranceFigureCard>& rateView() const { return rateView_; }
  const std::shared_ptr<InsuranceFigureCard>& durationView() const { return durationView_; }
  const std::shared_ptr<kit::Label>& tipLabel() const { return tipLabel_; }
  const std::shared_ptr<kit::Button>& tipButton() const { return tipButton_; }
  const std::shared_ptr<kit::View>& tipHeader() const { return tipHeader_; }
  const std::string& urlString() const { return urlString_; }

 private:
  std::shared_ptr<kit::View> getHeaderWithFrame(const kit::Rect& frame);
  void showProduct(const std::shared_ptr<ProductItem>& product);
  void fitContent();

  std::shared_ptr<InsuranceFigureCard> rateView_;
  std::shared_ptr<InsuranceFigureCard> durationView_;
  std::string urlString_;
  std::shared_ptr<kit::Label> tipLabel_;
  std::shared_ptr<kit::Button> tipButton_;
  std::shared_ptr<kit::View> tipHeader_;
};

}  // namespace kestrova
