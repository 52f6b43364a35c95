#pragma once
// The detail of one transaction (a purchase or a payout) of an insurance or bank product: the
// state header, the amount rows, the policy dates of a successful purchase, the payment rows, a
// remark and the policy download note, and the service phone row. When the policy can be
// downloaded and the service lists purchases of the product whose online policy still needs
// confirming, the confirmation dialog opens; agreeing (box ticked) sends the confirmation.
// Opened from the transaction lists: construct, set buyDetail and itemName, push.

#include <memory>
#include <string>
#include <vector>

#include "api/InsuranceRecords.h"
#include "api/TradingRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "ui/TransationLabel.h"
#include "ui/TransationStatusView.h"
#include "ui/VelumAlertView.h"

namespace kestrova {

class KTInsuranceDetailVC : public BaseViewController, public VelumAlertViewDelegate {
 public:
  static constexpr int kScrollTag = 11;
  static constexpr int kAgreeRowTag = 22;
  static constexpr int kCheckboxTag = 33;

  std::string className() const override { return "KTInsuranceDetailVC"; }

  std::shared_ptr<BuyDetailItem> buyDetail;
  std::string itemName;

  void viewDidLoad() override;

  // --- The model the blocks show (filled by initData).
  void initData();
  std::string status;
  std::string statusDesc;
  std::vector<std::string> amountTitleArray, amountValueArray;
  std::vector<int> amountHilightIndexs;
  std::vector<std::string> orderTitleArray, orderValueArray;
  std::vector<std::string> bankTitleArray, bankValueArray;
  // "transation_status_success", "transation_status_faield" or "transation_detail_waiting".
  std::string stateImage() const;

  // --- The confirmation dialog.
  void showBillConfirmIfNeed();
  void launchDialogWithData(const std::shared_ptr<BillConfirmInfo>& info);
  std::shared_ptr<kit::View> createContainerView(const BillConfirmInfo& info);
  void checkBill(kit::Button& checkbox);
  void velumdialogButtonTouchUpInside(VelumAlertView& dialog, int buttonIndex) override;

  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  const std::shared_ptr<VelumAlertView>& dialog() const { return dialog_; }
  double contentMaxY() const { return contentMaxY_; }

 private:
  void initSubviews();
  void initStatusView();
  void initAmountView();
  void initOrderView();
  void initUserInfoView();
  void initPackageDescView();
  void initPhoneView();
  void initLineWithOriginY(double y);
  // A white block of title and value rows at the bottom of the page, a line beneath it.
  void addValueBlock(const std::vector<std::string>& titles, const std::vector<std::string>& values,
                     std::vector<int> highlights);

  std::shared_ptr<kit::ScrollView> contentView_;
  std::shared_ptr<VelumAlertView> dialog_;
  double contentMaxY_ = 0;
};

}  // namespace kestrova
