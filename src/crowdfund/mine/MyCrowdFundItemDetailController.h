#pragma once
// One held project's rights and transactions, switched by "权益明细" / "交易明细" in the bar. Both
// lists load their first page as soon as the screen is built; a right opens its detail, a
// transaction its order (or, while it awaits payment, the order's confirmation).
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "crowdfund/mine/MyCrowdFundLists.h"
#include "trading/DetailListsViewController.h"

namespace kestrova {

class MyCrowdFundItemDetailController : public DetailListsViewController, public MyItemTransationOrIncomeVCDelegate {
 public:
  std::string className() const override { return "MyCrowdFundItemDetailController"; }

  // --- Set before the view loads. 0 rights, 1 transactions.
  std::string itemID;
  std::string itemName;
  unsigned currentIndex = 0;
  // The rights page leaves the producer badges out.
  bool isIncomeOnly = false;
  std::weak_ptr<MyBuyAndIncomeDetailDelegate> delegate;

  void viewDidLoad() override;
  void backAction() override { backThrough(delegate); }
  void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC& list, const std::string& itemName,
                                        const std::any& record) override;

  const std::shared_ptr<MyCrowdFundItemIncomeVC>& incomeDetailViewController() const { return incomeList_; }
  const std::shared_ptr<MyCrowdFundItemTransationVC>& buyDetailViewController() const { return transactionList_; }

 private:
  std::shared_ptr<MyCrowdFundItemIncomeVC> incomeList_;
  std::shared_ptr<MyCrowdFundItemTransationVC> transactionList_;
};

// What both containers share: the titles of their switch, and the screens a chosen row opens.
namespace crowdfundlists {
std::vector<std::string> segmentTitles();
// A right (its project name set from `itemName`) opens its detail; a transaction its order or the
// confirmation of an order awaiting payment. None for another record.
std::shared_ptr<kit::ViewController> rowScreen(const std::any& record, const std::string& itemName);
}  // namespace crowdfundlists

}  // namespace kestrova
