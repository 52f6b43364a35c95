#pragma once
// The rights and transactions of every held project, one section per project, switched by
// "权益明细" / "交易明细" in the bar. A section loads when it is first opened (at once when there is
// only one project); a chosen row opens as in one project's lists.
#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "crowdfund/mine/MyCrowdFundLists.h"
#include "trading/DetailListsViewController.h"

namespace kestrova {

class MyCrowdFundAllDetailController : public DetailListsViewController, public MyAllBuyDetailViewControllerDelegate {
 public:
  std::string className() const override { return "MyCrowdFundAllDetailController"; }

  // --- Set before the view loads. 0 rights, 1 transactions.
  std::vector<std::shared_ptr<CrowdFundProjectAsset>> itemArray;
  std::map<std::string, kit::ImagePtr> headerImageDic;
  unsigned currentIndex = 0;

  void viewDidLoad() override;
  void clickSegmentedButton(int segment) override;
  void selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC& list, const std::string& itemName,
                                          const std::any& record) override;

  const std::shared_ptr<MyCrowdFundAllIncomeVC>& incomeDetailViewController() const { return incomeList_; }
  const std::shared_ptr<MyCrowdFundAllTransationVC>& buyDetailViewController() const { return transactionList_; }

 private:
  std::shared_ptr<MyCrowdFundAllIncomeVC> incomeList_;
  std::shared_ptr<MyCrowdFundAllTransationVC> transactionList_;
};

}  // namespace kestrova
