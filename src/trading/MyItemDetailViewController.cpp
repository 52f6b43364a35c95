/*
 * Builds one holding's two lists and puts them under a segment control, income first and
 * transactions second. The order matches the titles and currentIndex. A chosen transaction row
 * calls back here and opens its detail screen.
 */
#include "trading/MyItemDetailViewController.h"

#include "kit/foundation/Localized.h"

namespace kestrova {

void MyItemDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  incomeList_ = std::make_shared<MyFinanceItemIncomeVC>();
  incomeList_->itemID = itemID;
  transactionList_ = std::make_shared<MyFinanceItemTransactionVC>();
  transactionList_->itemID = itemID;
  transactionList_->itemName = itemName;
  // Only the transaction list gets the name and this controller as its delegate, so only its rows
  // reach the method below. shared_from_this requires this controller to be owned by a shared_ptr.
  transactionList_->delegate = std::static_pointer_cast<MyItemTransationOrIncomeVCDelegate>(
      std::static_pointer_cast<MyItemDetailViewController>(shared_from_this()));
  installLists(incomeList_, transactionList_);
  installSegment({kit::localizedString("income_detail_title"), kit::localizedString("transaction_detail_title")},
                 currentIndex);
}

void MyItemDetailViewController::selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&,
                                                                  const std::string& name, const std::any& record) {
  openScreen(detaillists::transactionScreen(record, name));
}

}  // namespace kestrova
