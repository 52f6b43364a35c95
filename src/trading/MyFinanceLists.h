#pragma once
// The four lists of my finance: the transactions and the income of one holding, and those of every
// holding at once. Each fills its base's hooks: the page request (10 rows a page from 2013-10-20),
// the cell kind, the texts and the row and header contents.
#include <cstdint>
#include <string>

#include "api/TradingRecords.h"
#include "trading/MyFinanceAllTransationOrIncomeVC.h"
#include "trading/MyFinanceItemTransationOrIncomeVC.h"

namespace kestrova {

// The row texts the four lists share.
struct TransactionTexts {
  // "+15.00元" for a buy, "-15.00元" for a sell, the number's own sign when negative, nothing for
  // another kind.
  static std::string amountText(const BuyDetailItem& item);
  // "+0.00元", or "-0.01元" for a loss.
  static std::string incomeText(const IncomeDetailItem& item);
  // A page of a holding's transactions or income, asked and read on the calling (worker) thread.
  static ListPage fetchTransactions(const std::string& itemId, int32_t page);
  static ListPage fetchIncome(const std::string& itemId, int32_t page);
  static constexpr const char* kStartDate = "2013-10-20";
};

class MyFinanceItemTransactionVC : public MyFinanceItemTransationOrIncomeVC {
 public:
  MyFinanceItemTransactionVC();
  std::string className() const override { return "MyFinanceItemTransactionVC"; }
  ListPageLoader loadNextPageBuyDetail(const std::string& itemID, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyFinanceItemTransactionCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
};

class MyFinanceItemIncomeVC : public MyFinanceItemTransationOrIncomeVC {
 public:
  MyFinanceItemIncomeVC();
  std::string className() const override { return "MyFinanceItemIncomeVC"; }
  ListPageLoader loadNextPageBuyDetail(const std::string& itemID, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyFinanceItemIncomeCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
};

class MyFinanceAllTransactionVC : public MyFinanceAllTransationOrIncomeVC {
 public:
  MyFinanceAllTransactionVC();
  std::string className() const override { return "MyFinanceAllTransactionVC"; }
  ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyFinanceAllTransactionCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
  void configueHeaderView(MyFinanceItemHeaderView& header, int section) override;
};

class MyFinanceAllIncomeVC : public MyFinanceAllTransationOrIncomeVC {
 public:
  MyFinanceAllIncomeVC();
  std::string className() const override { return "MyFinanceAllIncomeVC"; }
  ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const override;
  std::string cellIndentifier() const override { return "MyFinanceAllIncomeCell"; }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override;
  void configueHeaderView(MyFinanceItemHeaderView& header, int section) override;
};

}  // namespace kestrova
