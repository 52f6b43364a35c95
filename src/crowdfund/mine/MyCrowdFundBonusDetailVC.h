#pragma once
// "权益详情" of one producer badge: its state and name, the number of badges with when they were
// bought and when they are granted, then the package, the project and the order.
#include <memory>
#include <optional>
#include <string>

#include "api/CrowdFundRecords.h"
#include "crowdfund/mine/MyCrowdFundDetailVC.h"
#include "kit/foundation/Error.h"

namespace kestrova {

class MyCrowdFundBonusDetailVC : public MyCrowdFundDetailVC {
 public:
  std::string className() const override { return "MyCrowdFundBonusDetailVC"; }

  // Set by the opener.
  std::string orderId;
  std::string elementId;
  std::string projectCode;
  std::string projectName;

  void viewDidLoad() override;
  void handleResultData(std::shared_ptr<CrowdFundElement> record, const std::optional<kit::Error>& error);
  void initData() override;
  std::string stateImage() override;
  void didClickToResty(RetryView& retryView) override;

  const std::shared_ptr<CrowdFundElement>& bonus() const { return bonus_; }

 private:
  void load();
  std::shared_ptr<CrowdFundElement> bonus_;
};

// The status picture of a right or badge by its state: 3 granted, 5 failed, any other waiting.
std::string rightStateImage(uint32_t status);
// The values of a block: absent (empty) values end it.
const std::string* presentValue(const std::string& value);
const std::string* presentValue(const std::optional<std::string>& value);

}  // namespace kestrova
