#pragma once
// One holding of the logged-in user: the product's income card, the accumulated income and held
// amount (each opening the holding's lists), the two yields (each opening the yield screen) and a
// bar that slides in at the bottom to sell or to buy more. The figures follow every asset refresh.
#include <functional>
#include <memory>
#include <string>

#include "api/AccountRecords.h"
#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/ScrollView.h"
#include "trading/MFDViews.h"
#include "trading/MyProfitChartViewController.h"

namespace kestrova {

class MyFinanceDetailViewController : public BaseViewController, public kit::ScrollViewDelegate {
 public:
  static constexpr double kBarHeight = 48;
  static constexpr double kContentHeight = 583;

  std::string className() const override { return "MyFinanceDetailViewController"; }

  void setItemAsset(std::shared_ptr<AccountItemAsset> holding) { itemAsset_ = std::move(holding); }
  const std::shared_ptr<AccountItemAsset>& itemAsset() const { return itemAsset_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void didUpdateAccountAsset();
  // The product detail's answer: builds the screen.
  void didLoadProduct(std::shared_ptr<ProductItem> product);

  void initView();
  void initChartView();
  void initTableView();
  void initButtonFooter();
  std::shared_ptr<MFDFundCell> addCellType(unsigned type, kit::View& card);
  void addFundFooterToView(kit::View& card);

  void clickMoreButton();
  void intoBuyAndIncomeDetailBy(int index);
  void intoProductRateIsSevenDayRate(bool sevenDay);
  void intoSellVC();
  void intoBuyVC();
  void footerDisplayAnimation();
  void footerHideAnimation();

  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

  // --- State, for tests.
  const std::shared_ptr<ProductItem>& resultItem() const { return resultItem_; }
  const std::shared_ptr<MFDButtonFooterView>& footer() const { return footer_; }
  bool displayFooter() const { return displayFooter_; }
  const std::shared_ptr<MFDFundCell>& profitCell() const { return profitCell_; }
  const std::shared_ptr<MFDFundCell>& assetCell() const { return assetCell_; }
  const std::shared_ptr<MFDFundFooterView>& fundFooter() const { return fundFooter_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<MyProfitChartViewController>& profitChartViewController() const {
    return profitChartViewController_;
  }
  bool isBuilt() const { return scrollView_ != nullptr; }

 private:
  std::shared_ptr<MyFinanceDetailViewController> self() {
    return std::static_pointer_cast<MyFinanceDetailViewController>(shared_from_this());
  }
  void push(const std::shared_ptr<kit::ViewController>& screen);

  std::shared_ptr<AccountItemAsset> itemAsset_;
  std::shared_ptr<ProductItem> resultItem_;
  std::shared_ptr<MyProfitChartViewController> profitChartViewController_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<MFDButtonFooterView> footer_;
  std::shared_ptr<MFDFundCell> profitCell_;
  std::shared_ptr<MFDFundCell> assetCell_;
  std::shared_ptr<MFDFundFooterView> fundFooter_;
  bool displayFooter_ = false;
};

}  // namespace kestrova
