#pragma once
// The last look at an insurance order before payment: the product, card, amount, yield and holding
// period, then the policy holder, the insured person and the product facts of the preview. "确认"
// closes the screen and then tells the buy screen to pay; the close arrow only closes it.

#include <memory>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "api/InsuranceRecords.h"
#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGuard.h"
#include "ui/InfoTableView.h"

namespace kestrova {

class KTInsuranceConfirmOrderDelegate {
 public:
  virtual ~KTInsuranceConfirmOrderDelegate() = default;
  virtual void orderDidConfirm() = 0;
};

class KTInsuranceConfirmOrderVC : public BaseViewController {
 public:
  static constexpr double kButtonBarHeight = 65;

  std::string className() const override { return "KTInsuranceConfirmOrderVC"; }

  std::shared_ptr<ProductItem> productItem;
  std::shared_ptr<InsuranceOrderModel> insuranceOrder;
  std::shared_ptr<BankInfoItem> bankInfo;
  std::weak_ptr<KTInsuranceConfirmOrderDelegate> delegate;

  void viewDidLoad() override;
  void clickBuyButton();
  void clickBackButton();

  // The value rows of the first table.
  std::vector<std::string> orderValues() const;

  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::shared_ptr<InfoTableView>>& tables() const { return tables_; }
  const std::shared_ptr<kit::Button>& confirmButton() const { return confirmButton_; }

 private:
  void initView();
  std::shared_ptr<kit::View> getButtonView();

  std::shared_ptr<kit::ScrollView> scrollView_;
  std::vector<std::shared_ptr<InfoTableView>> tables_;
  std::shared_ptr<kit::Button> confirmButton_;
  // "确认" closes the screen and pays once; the screen does not come back.
  kit::TapGuard confirmGuard_;
};

}  // namespace kestrova
