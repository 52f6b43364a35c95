#pragma once
// "权益详情" of one right that is not a producer badge: its state and name, count and dates, the
// package, project and order, the contact and delivery address when the right needs them, and
// either the customer-service phone or, for an electronic item, "查看", which opens the item's
// link outside the app.
#include <memory>
#include <optional>
#include <string>

#include "api/CrowdFundRecords.h"
#include "crowdfund/mine/MyCrowdFundDetailVC.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Button.h"

namespace kestrova {

class MyCrowdFundElementDetailVC : public MyCrowdFundDetailVC {
 public:
  std::string className() const override { return "MyCrowdFundElementDetailVC"; }

  // Set by the opener; `link` only for goods that have one.
  std::string orderId;
  std::string elementId;
  std::string projectCode;
  std::string projectName;
  std::string link;

  void viewDidLoad() override;
  void handleResultData(std::shared_ptr<CrowdFundElement> record, const std::optional<kit::Error>& error);
  void initData() override;
  void initUserInfoView() override;
  void initPhoneView() override;
  void initFooterView() override;
  std::string stateImage() override;
  // Opens `link` outside the app; only a web address (http or https) is opened.
  void showWebContent();
  void didClickToResty(RetryView& retryView) override;

  const std::shared_ptr<CrowdFundGoods>& goods() const { return goods_; }
  const std::shared_ptr<kit::Button>& viewButton() const { return viewButton_; }

 private:
  void load();
  std::shared_ptr<CrowdFundGoods> goods_;
  std::shared_ptr<kit::Button> viewButton_;
};

// True for an address whose scheme is http or https (any case), with something after "//".
bool isWebLink(const std::string& url);

}  // namespace kestrova
