/*
 * Turns the asset summary's holdings into the sections of two child lists, one for income and one
 * for transactions, and opens a detail screen for a chosen transaction row. setHoldings and the
 * public fields must be set before viewDidLoad, because the lists copy them there.
 */
#include "trading/MyAllDetailViewController.h"

#include "kit/foundation/Localized.h"

namespace kestrova {

void MyAllDetailViewController::setHoldings(const std::vector<std::shared_ptr<AccountItemAsset>>& holdings) {
  itemArray.clear();
  for (const auto& holding : holdings) {
    // Null holdings are skipped, and sections keep the order of the given vector.
    if (holding) itemArray.push_back({holding->itemId, holding->itemName, holding});
  }
}

void MyAllDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  incomeList_ = std::make_shared<MyFinanceAllIncomeVC>();
  // Each list gets its own copy of the sections and header images, so later changes here do not
  // reach an already built list.
  incomeList_->itemArray = itemArray;
  incomeList_->headerImageDic = headerImageDic;
  transactionList_ = std::make_shared<MyFinanceAllTransactionVC>();
  transactionList_->itemArray = itemArray;
  transactionList_->headerImageDic = headerImageDic;
  // Only the transaction list gets this controller as its delegate, so only transaction rows open
  // a screen. shared_from_this requires this controller to be owned by a shared_ptr.
  transactionList_->delegate = std::static_pointer_cast<MyAllBuyDetailViewControllerDelegate>(
      std::static_pointer_cast<MyAllDetailViewController>(shared_from_this()));
  installLists(incomeList_, transactionList_);
  installSegment({kit::localizedString("income_detail_title"), kit::localizedString("transaction_detail_title")},
                 currentIndex);
}

void MyAllDetailViewController::clickSegmentedButton(int segment) {
  // currentIndex changes only when showSegment accepts the segment.
  if (showSegment(segment)) currentIndex = segment;
}

void MyAllDetailViewController::selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC&,
                                                                    const std::string& itemName,
                                                                    const std::any& record) {
  openScreen(detaillists::transactionScreen(record, itemName));
}

}  // namespace kestrova
