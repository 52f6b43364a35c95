#pragma once
// The transactions and the income of one holding, switched by a two-segment control in the bar.
// Both lists load their first page as soon as the screen is built; a chosen transaction opens its
// detail.
#include <memory>
#include <string>

#include "app/base/BaseViewController.h"
#include "kit/ui/SegmentedControl.h"
#include "trading/MyFinanceLists.h"

namespace kestrova {

class MyBuyAndIncomeDetailDelegate {
 public:
  virtual ~MyBuyAndIncomeDetailDelegate() = default;
  // Answering it replaces the way back.
  virtual bool backAfterTransation() { return false; }
};

class MyItemDetailViewController : public BaseViewController, public MyItemTransationOrIncomeVCDelegate {
 public:
  std::string className() const override { return "MyItemDetailViewController"; }

  // --- Set before the view loads. 0 income, 1 transactions.
  std::weak_ptr<MyBuyAndIncomeDetailDelegate> delegate;
  std::string itemID;
  std::string itemName;
  int currentIndex = 0;

  void viewDidLoad() override;
  void backAction() override;
  void clickSegmentedButton(int segment);
  void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC& list, const std::string& itemName,
                                        const std::any& record) override;

  const std::shared_ptr<MyFinanceItemIncomeVC>& incomeDetailViewController() const { return incomeList_; }
  const std::shared_ptr<MyFinanceItemTransactionVC>& buyDetailViewController() const { return transactionList_; }
  const std::shared_ptr<kit::SegmentedControl>& segmentedControl() const { return segment_; }

 private:
  std::shared_ptr<MyFinanceItemIncomeVC> incomeList_;
  std::shared_ptr<MyFinanceItemTransactionVC> transactionList_;
  std::shared_ptr<kit::SegmentedControl> segment_;
};

// The parts both containers share: the segment control of the bar, showing one list of two, and
// opening a chosen transaction.
namespace detaillists {
std::shared_ptr<kit::SegmentedControl> makeSegment(int selected);
// Colours the chosen segment's title (the control colours the others).
void markSelected(kit::SegmentedControl& control);
void showList(kit::View& shown, kit::View& hidden);
// The detail screen of a chosen transaction: the insurance order for a bank or insurance product,
// else the fund transaction detail.
std::shared_ptr<kit::ViewController> transactionScreen(const std::any& record, const std::string& itemName);
}  // namespace detaillists

}  // namespace kestrova
