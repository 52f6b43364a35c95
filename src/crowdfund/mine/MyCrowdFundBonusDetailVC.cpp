/*
 * Loads one badge record by order id, element id and project code, with a HUD shown until the
 * reply. A failed or empty reply shows the cover; a record fills the two title/value blocks and
 * then builds the subviews. Retrying hides the cover and loads again.
 */
#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"

#include "products/CrowdFundManager.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

// Any status other than 3 or 5, including 0, shows the waiting picture.
std::string rightStateImage(uint32_t status) {
  if (status == 3) return "transation_status_success";
  if (status == 5) return "transation_status_faield";
  return "transation_detail_waiting";
}

// An empty string counts as absent and gives nullptr.
const std::string* presentValue(const std::string& value) { return value.empty() ? nullptr : &value; }

// An optional that is unset, or set to an empty string, counts as absent.
const std::string* presentValue(const std::optional<std::string>& value) {
  return value && !value->empty() ? &*value : nullptr;
}

void MyCrowdFundBonusDetailVC::viewDidLoad() {
  MyCrowdFundDetailVC::viewDidLoad();
  view()->setBackgroundColor(rgb255(239, 239, 239));
  setTitle("权益详情");
  load();
}

void MyCrowdFundBonusDetailVC::load() {
  showHUD();
  // The callback holds only a weak reference, so a screen that has been popped is not kept alive
  // and the reply is dropped.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  CrowdFundManager::sharedManager().getBonusDetailWithId(
      orderId, elementId, projectCode,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<CrowdFundElement> record) {
        auto self = std::dynamic_pointer_cast<MyCrowdFundBonusDetailVC>(weak.lock());
        if (!self) return;
        self->hideHUD();
        self->handleResultData(std::move(record), error);
      });
}

void MyCrowdFundBonusDetailVC::handleResultData(std::shared_ptr<CrowdFundElement> record,
                                                const std::optional<kit::Error>& error) {
  // Both an error and a null record lead to the cover. In that case bonus_ keeps whatever it held
  // before.
  if (error || !record) return showCover();
  bonus_ = std::move(record);
  initData();
  initSubviews();
}

void MyCrowdFundBonusDetailVC::initData() {
  if (!bonus_) return;
  const CrowdFundElement& b = *bonus_;
  status = b.statusDesc;
  statusDesc = b.name;
  orderTitleArray = {"所属套餐", "所属项目", "订单号码"};
  // The record's own order id is preferred, and the one set by the opener fills in when it is
  // empty.
  const std::string& order = b.orderId.empty() ? orderId : b.orderId;
  // projectName is passed as a plain pointer, so it is never treated as absent, even when empty.
  orderValueArray = valuesUpToFirstMissing({presentValue(b.packageName), &projectName, presentValue(order)});
  // The count is stored in a named local so the pointer taken to it stays valid through the call
  // below.
  const std::string count = std::to_string(b.count);
  amountTitleArray = {"制片人权益章（个）", "投钱时间", "预计发放时间"};
  amountValueArray = valuesUpToFirstMissing({&count, presentValue(b.createTime), presentValue(b.grantTime)});
}

// Without a record the status is taken as 0, which shows the waiting picture.
std::string MyCrowdFundBonusDetailVC::stateImage() { return rightStateImage(bonus_ ? bonus_->status : 0); }

void MyCrowdFundBonusDetailVC::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  load();
}

}  // namespace kestrova
