#pragma once
// The six lists of what a backer owns, on the fund lists' bases: one project's rights (all, all
// but the badges, only the badges) and transactions, ten a page with a load-more footer; and the
// rights and transactions of every held project, one section per project that loads when opened.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "api/CrowdFundRequests.h"
#include "kit/foundation/NotificationCenter.h"
#include "trading/MyFinanceAllTransationOrIncomeVC.h"
#include "trading/MyFinanceItemTransationOrIncomeVC.h"

namespace kestrova {

// The row texts and pages the six lists share.
struct CrowdFundRowTexts {
  // "2个" for badges, "1项" for goods, nothing for another kind of right.
  static std::string rightAmount(const CrowdFundElement& right);
  // "+12.34元", or "-12.34元" for a negative amount.
  static std::string transactionAmount(const CrowdFundBuyDetail& line);
  // One page of a project's list, asked and read on the calling (worker) thread.
  template <class Request>
  static ListPage fetch(std::shared_ptr<Request> request, const std::string& projectId, int32_t page);
  // The holdings as the all-projects lists keep them.
  static std::vector<ListHolding> holdingsOf(const std::vector<std::shared_ptr<CrowdFundProjectAsset>>& assets);
};


class MyCrowdFundItemIncomeVC : public MyFinanceItemTransationOrIncomeVC {
 public:
  using RequestClass = std::function<std::shared_ptr<KTCrowdFundElementListRequest>()>;
  MyCrowdFundItemIncomeVC();
  std::string className() const override { return "MyCrowdFundItemIncomeVC"; }

  // The list request this list sends.
  RequestClass requestClass;

  ListPageLoader loadNextPageBuyDetail(const std::string& itemID, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyCrowdFundItemIncomeCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
};

class MyCrowdFundItemIncomeOnlyVC : public MyCrowdFundItemIncomeVC {
 public:
  MyCrowdFundItemIncomeOnlyVC();
  std::string className() const override { return "MyCrowdFundItemIncomeOnlyVC"; }
};

// "制片人权益章": pushed on its own, with its own bar and the badge page behind the info button.
class MyCrowdFundItemBonusOnlyVC : public MyCrowdFundItemIncomeVC {
 public:
  MyCrowdFundItemBonusOnlyVC();
  std::string className() const override { return "MyCrowdFundItemBonusOnlyVC"; }
  void viewDidLoad() override;
  void infoMationAction();
  // Keeps the chooser the list reports to (it holds the list weakly).
  std::shared_ptr<MyItemTransationOrIncomeVCDelegate> chooser;
};

class MyCrowdFundItemTransationVC : public MyFinanceItemTransationOrIncomeVC {
 public:
  MyCrowdFundItemTransationVC();
  std::string className() const override { return "MyCrowdFundItemTransationVC"; }
  void viewDidLoad() override;
  ListPageLoader loadNextPageBuyDetail(const std::string& itemID, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyCrowdFundItemTransationCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
  // The line of the order takes the order's new state.
  void buyDetailDidChange(const std::any& object);

 private:
  kit::ObserverToken changeToken_;
};

class MyCrowdFundAllIncomeVC : public MyFinanceAllTransationOrIncomeVC {
 public:
  MyCrowdFundAllIncomeVC();
  std::string className() const override { return "MyCrowdFundAllIncomeVC"; }
  ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyCrowdFundAllIncomeCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
  void configueHeaderView(MyFinanceItemHeaderView& header, int section) override;
};

class MyCrowdFundAllTransationVC : public MyFinanceAllTransationOrIncomeVC {
 public:
  MyCrowdFundAllTransationVC();
  std::string className() const override { return "MyCrowdFundAllTransationVC"; }
  void viewDidLoad() override;
  ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyCrowdFundAllIncomeCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
  void configueHeaderView(MyFinanceItemHeaderView& header, int section) override;
  void buyDetailDidChange(const std::any& object);

 private:
  kit::ObserverToken changeToken_;
};

// --- Template members ------------------------------------------------------------------------------

template <class Request>
ListPage CrowdFundRowTexts::fetch(std::shared_ptr<Request> request, const std::string& projectId, int32_t page) {
  ListPage result{KTResultCodeBadResponse, 0, {}};
  if (!request) return result;
  request->pageNum = page;
  request->countPerPage = 10;
  request->projectId = projectId;
  request->sendHttpRequest();
  result.resultCode = request->resultCode();
  if (result.resultCode != KTResultCodeSuccess) return result;
  result.total = request->totalCount();
  if (auto rows = request->dataArray()) {
    for (auto& row : *rows) result.rows.emplace_back(std::move(row));
  }
  return result;
}

}  // namespace kestrova
