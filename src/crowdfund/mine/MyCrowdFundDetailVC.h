#pragma once
// The base of the pages that detail one crowdfunding record (an order, a right, a producer badge):
// one scrolling page built from sections, top to bottom: the status header, the amount rows, the
// order rows, the user's information, the package description, the customer-service phone and a
// footer. A subclass fills the display properties, may replace any section builder, and builds the
// page when its record is in; the base supplies the page, the default sections, a progress overlay
// and a retry cover.
#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ScrollView.h"
#include "ui/KTPhoneView.h"
#include "ui/RetryView.h"
#include "ui/TransationLabel.h"
#include "ui/TransationStatusView.h"

namespace kestrova {

class MyCrowdFundDetailVC : public BaseViewController, public RetryViewDelegate {
 public:
  MyCrowdFundDetailVC();
  std::string className() const override { return "MyCrowdFundDetailVC"; }

  void viewDidLoad() override;

  void showHUD();
  void hideHUD();

  // --- Sections, in the order initSubviews runs them.
  virtual void initData() {}
  // Builds the page anew under the bar: every section below the status header goes at
  // contentMaxY and moves it to its own bottom.
  virtual void initSubviews();
  virtual void initStatusView();
  virtual void initAmountView();
  virtual void initOrderView();
  virtual void initUserInfoView() {}
  virtual void initPackageDescView();
  virtual void initPhoneView();
  virtual void initFooterView() {}
  virtual void initCoverView();
  virtual std::string stateImage() { return "transation_detail_waiting"; }
  virtual void showBonusWebView() {}

  std::shared_ptr<kit::Label> createNormalLabelWithColor(const kit::Color& color);
  std::shared_ptr<kit::Label> createTitleLabel();
  std::shared_ptr<kit::Label> createValueLabel();
  void initLineWithOriginY(double y);

  // Shows the retry cover above the page (a load failed).
  void showCover();

  // --- Display properties, set by subclasses before the page is built.
  std::string status;
  std::string statusDesc;
  std::vector<std::string> orderTitleArray;
  std::vector<std::string> orderValueArray;
  std::vector<std::string> amountTitleArray;
  std::vector<std::string> amountValueArray;
  std::string packageDesc;

  // --- The page, for subclasses and tests.
  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  double contentMaxY() const { return contentMaxY_; }
  int orderHilightIndex() const { return orderHilightIndex_; }
  void setOrderHilightIndex(int index) { orderHilightIndex_ = index; }
  const std::shared_ptr<TransationStatusView>& statusView() const { return statusView_; }
  const std::shared_ptr<TransationLabel>& amountView() const { return amountView_; }
  const std::shared_ptr<TransationLabel>& orderView() const { return orderView_; }
  const std::shared_ptr<kit::View>& userInfoView() const { return userInfoView_; }
  const std::shared_ptr<kit::View>& packageDescView() const { return packageDescView_; }
  const std::shared_ptr<KTPhoneView>& phoneView() const { return phoneView_; }
  const std::shared_ptr<kit::View>& footerView() const { return footerView_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }

 protected:
  std::shared_ptr<kit::ScrollView> contentView_;
  double contentMaxY_ = 0;
  int orderHilightIndex_ = -1;
  std::shared_ptr<TransationStatusView> statusView_;
  std::shared_ptr<TransationLabel> amountView_;
  std::shared_ptr<TransationLabel> orderView_;
  std::shared_ptr<kit::View> userInfoView_;
  std::shared_ptr<kit::View> packageDescView_;
  std::shared_ptr<KTPhoneView> phoneView_;
  std::shared_ptr<kit::View> footerView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<kit::ProgressOverlay> hud_;
};

// The values of a block up to its first missing one: a row is drawn only with a value.
std::vector<std::string> valuesUpToFirstMissing(const std::vector<const std::string*>& values);

}  // namespace kestrova
