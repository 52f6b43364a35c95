/*
 * Shows the rights and transactions of all held projects as two lists. Both lists get the same
 * holdings, the same header images and this controller as their delegate, and then they and the
 * segment bar are installed with currentIndex preselected. A segment switch records the shown side
 * in currentIndex. A row chosen in either list opens the screen that crowdfundlists::rowScreen
 * picks for its record.
 */
#include "crowdfund/mine/MyCrowdFundAllDetailController.h"

#include "crowdfund/mine/MyCrowdFundItemDetailController.h"

namespace kestrova {

void MyCrowdFundAllDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The cast goes through the concrete type, so the shared pointer handed to the lists owns this
  // controller, seen through its delegate base.
  auto listener = std::static_pointer_cast<MyAllBuyDetailViewControllerDelegate>(
      std::static_pointer_cast<MyCrowdFundAllDetailController>(shared_from_this()));
  const auto holdings = CrowdFundRowTexts::holdingsOf(itemArray);
  incomeList_ = std::make_shared<MyCrowdFundAllIncomeVC>();
  transactionList_ = std::make_shared<MyCrowdFundAllTransationVC>();
  for (MyFinanceAllTransationOrIncomeVC* list : {static_cast<MyFinanceAllTransationOrIncomeVC*>(incomeList_.get()),
                                                 static_cast<MyFinanceAllTransationOrIncomeVC*>(transactionList_.get())}) {
    list->itemArray = holdings;
    list->headerImageDic = headerImageDic;
    list->delegate = listener;
  }
  installLists(incomeList_, transactionList_);
  installSegment(crowdfundlists::segmentTitles(), static_cast<int>(currentIndex));
}

void MyCrowdFundAllDetailController::clickSegmentedButton(int segment) {
  // currentIndex changes only when showSegment accepts the switch, and any segment other than 1 is
  // recorded as 0.
  if (showSegment(segment)) currentIndex = segment == 1 ? 1 : 0;
}

void MyCrowdFundAllDetailController::selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC&,
                                                                        const std::string& name, const std::any& record) {
  openScreen(crowdfundlists::rowScreen(record, name));
}

}  // namespace kestrova
