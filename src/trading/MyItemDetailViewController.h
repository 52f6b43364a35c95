#pragma once
// The transactions and the income of one holding, switched by a two-segment control in the bar.
// Both lists load their first page as soon as the screen is built; a chosen transaction opens its
// detail.
#include <memory>
#include <string>

#include "trading/DetailListsViewController.h"
#include "trading/MyFinanceLists.h"

namespace kestrova {

class MyItemDetailViewController : public DetailListsViewController, public MyItemTransationOrIncomeVCDelegate {
 public:
  std::string className() const override { return "MyItemDetailViewController"; }

  // --- Set before the view loads. 0 income, 1 transactions.
  std::weak_ptr<MyBuyAndIncomeDetailDelegate> delegate;
  std::string itemID;
  std::string itemName;
  int currentIndex = 0;

  void viewDidLoad() override;
  void backAction() override { backThrough(delegate); }
  void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC& list, const std::string& itemName,
                                        const std::any& record) override;

  const std::shared_ptr<MyFinanceItemIncomeVC>& incomeDetailViewController() const { return incomeList_; }
  const std::shared_ptr<MyFinanceItemTransactionVC>& buyDetailViewController() const { return transactionList_; }

 private:
  std::shared_ptr<MyFinanceItemIncomeVC> incomeList_;
  std::shared_ptr<MyFinanceItemTransactionVC> transactionList_;
};

}  // namespace kestrova
