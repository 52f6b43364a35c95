#pragma once
// The transactions and the income of every holding, switched by a two-segment control in the bar
// ("收益明细", "交易明细"). Both lists load as soon as the screen is built; a chosen transaction
// opens its detail.
#include <memory>
#include <string>
#include <vector>

#include "api/AccountRecords.h"
#include "trading/DetailListsViewController.h"
#include "trading/MyFinanceLists.h"

namespace kestrova {

class MyAllDetailViewController : public DetailListsViewController, public MyAllBuyDetailViewControllerDelegate {
 public:
  std::string className() const override { return "MyAllDetailViewController"; }

  // --- Set before the view loads. 0 income, 1 transactions.
  int currentIndex = 0;
  std::vector<ListHolding> itemArray;
  std::map<std::string, kit::ImagePtr> headerImageDic;
  // The holdings of the asset summary as the lists' sections.
  void setHoldings(const std::vector<std::shared_ptr<AccountItemAsset>>& holdings);

  void viewDidLoad() override;
  void clickSegmentedButton(int segment) override;
  void selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC& list, const std::string& itemName,
                                          const std::any& record) override;

  const std::shared_ptr<MyFinanceAllIncomeVC>& incomeDetailViewController() const { return incomeList_; }
  const std::shared_ptr<MyFinanceAllTransactionVC>& buyDetailViewController() const { return transactionList_; }

 private:
  std::shared_ptr<MyFinanceAllIncomeVC> incomeList_;
  std::shared_ptr<MyFinanceAllTransactionVC> transactionList_;
};

}  // namespace kestrova
