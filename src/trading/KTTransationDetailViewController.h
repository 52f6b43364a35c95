#pragma once
// "交易详情": one buy or sell of a holding: the state picture and the state in the service's words
// over the product name, then the amount, the start date when the service gave one, the channel or
// the bank, and the time; the customer-service line at the bottom.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/TradingRecords.h"
#include "base/BaseViewController.h"
#include "ui/TransationStatusView.h"

namespace kestrova {

class KTTransationDetailViewController : public BaseViewController {
 public:
  std::string className() const override { return "KTTransationDetailViewController"; }

  // --- Set before the view loads.
  std::shared_ptr<BuyDetailItem> item;
  std::string itemName;

  void viewDidLoad() override;
  void initData();
  void initSubviews();
  // The state picture: success for "成功", failed for "失败", else (no state at all included) waiting.
  std::string stateImage() const;

  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<std::string>& valueArray() const { return valueArray_; }
  const std::shared_ptr<TransationStatusView>& statusView() const { return statusView_; }

 private:
  std::vector<std::string> titleArray_;
  std::vector<std::string> valueArray_;
  std::shared_ptr<TransationStatusView> statusView_;
};

}  // namespace kestrova
