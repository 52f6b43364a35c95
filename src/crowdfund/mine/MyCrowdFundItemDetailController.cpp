/*
 * One project's two lists, rights and transactions, under a two-title segment, and the screen a
 * row opens. viewDidLoad makes the rights list (the income-only kind when isIncomeOnly is set) and
 * the transaction list. It gives both the project's id and name, with this controller as delegate,
 * then installs them and the segment at currentIndex. A tapped row's record reaches
 * selectMyItemTransationOrIncomeVC, which passes it to rowScreen and opens the screen that comes
 * back.
 */
#include "crowdfund/mine/MyCrowdFundItemDetailController.h"

#include "base/Navigator.h"
#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"

namespace kestrova {

namespace crowdfundlists {

std::vector<std::string> segmentTitles() { return {"权益明细", "交易明细"}; }

// Picks a screen by the record's type: a right or a transaction line. Any other type, or a null
// pointer, gives null.
std::shared_ptr<kit::ViewController> rowScreen(const std::any& record, const std::string& itemName) {
  if (const auto* element = std::any_cast<std::shared_ptr<CrowdFundElement>>(&record); element && *element) {
    CrowdFundElement& right = **element;
    // Writes the list's name into the shared record, so the record itself keeps the project name
    // afterwards.
    right.projectName = itemName;
    if (dynamic_cast<CrowdFundBonus*>(&right)) {
      auto detail = std::make_shared<MyCrowdFundBonusDetailVC>();
      detail->orderId = right.orderId;
      detail->elementId = right.elementId;
      detail->projectCode = right.projectId;
      detail->projectName = right.projectName;
      return detail;
    }
    auto detail = std::make_shared<MyCrowdFundElementDetailVC>();
    // Only goods carry a link. An absent link becomes empty, which gives the phone row instead of
    // "查看".
    if (auto* goods = dynamic_cast<CrowdFundGoods*>(&right)) detail->link = goods->link.value_or("");
    detail->orderId = right.orderId;
    detail->elementId = right.elementId;
    detail->projectCode = right.projectId;
    detail->projectName = right.projectName;
    return detail;
  }
  if (const auto* line = std::any_cast<std::shared_ptr<CrowdFundBuyDetail>>(&record); line && *line) {
    // Status code 1 opens the confirm-order screen and any other code the order detail; the code
    // is passed along either way.
    auto screen = (*line)->statusCode == 1
                      ? openScreen(screens::CrowdFundConfirmOrder{(*line)->orderId, (*line)->statusCode})
                      : openScreen(screens::CrowdFundOrderDetail{(*line)->orderId, (*line)->statusCode});
    // With no screen, a toast shows for 3 seconds in the centre and null is returned.
    if (!screen) kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
    return screen;
  }
  return nullptr;
}

}  // namespace crowdfundlists

void MyCrowdFundItemDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The cast goes through this class first, so the delegate pointer shares ownership with the
  // controller; the controller must already be owned by a shared_ptr.
  auto listener = std::static_pointer_cast<MyItemTransationOrIncomeVCDelegate>(
      std::static_pointer_cast<MyCrowdFundItemDetailController>(shared_from_this()));
  incomeList_ = isIncomeOnly ? std::make_shared<MyCrowdFundItemIncomeOnlyVC>() : std::make_shared<MyCrowdFundItemIncomeVC>();
  transactionList_ = std::make_shared<MyCrowdFundItemTransationVC>();
  for (MyFinanceItemTransationOrIncomeVC* list :
       {static_cast<MyFinanceItemTransationOrIncomeVC*>(incomeList_.get()),
        static_cast<MyFinanceItemTransationOrIncomeVC*>(transactionList_.get())}) {
    list->itemID = itemID;
    list->itemName = itemName;
    list->delegate = listener;
  }
  installLists(incomeList_, transactionList_);
  installSegment(crowdfundlists::segmentTitles(), static_cast<int>(currentIndex));
}

void MyCrowdFundItemDetailController::selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&,
                                                                       const std::string& name, const std::any& record) {
  openScreen(crowdfundlists::rowScreen(record, name));
}

}  // namespace kestrova
