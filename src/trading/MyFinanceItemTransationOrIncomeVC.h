#pragma once
// The base of the lists of one holding: its rows page by page in one section, a text when it has
// none, a retry cover when the first page fails, and the next page when the user pulls the list up
// past its end. A subclass gives the page loader, the row contents, the cell kind and the empty
// text. The rows, their total and the next page number are written on the main queue only: a
// loader hands its page over and the base stores it.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "trading/KTItemDetailCell.h"
#include "trading/TransactionListPage.h"
#include "ui/RetryView.h"
#include "ui/TOVRefreshTableFooterView.h"

namespace kestrova {

class MyFinanceItemTransationOrIncomeVC;

class MyItemTransationOrIncomeVCDelegate {
 public:
  virtual ~MyItemTransationOrIncomeVCDelegate() = default;
  virtual void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC& list,
                                                const std::string& itemName, const std::any& record) = 0;
};

class MyFinanceItemTransationOrIncomeVC : public BaseViewController,
                                          public kit::TableViewDataSource,
                                          public kit::TableViewDelegate,
                                          public TOVRefreshTableFooterDelegate,
                                          public RetryViewDelegate {
 public:
  static constexpr double kRowHeight = 66;
  static constexpr double kFooterHeight = 650;

  using CellClass = std::function<std::shared_ptr<KTItemDetailCell>(const std::string& reuseIdentifier)>;

  // --- Set before the view loads.
  std::string itemID;
  std::string itemName;
  std::string notFoundText;
  std::weak_ptr<MyItemTransationOrIncomeVCDelegate> delegate;
  CellClass cellClass;

  void viewDidLoad() override;
  virtual void initView();
  void initCoverView();

  // --- Hooks of a subclass.
  // The loader of page `page` of the holding, made on the main thread and run on a worker. The
  // base answers a failure.
  virtual ListPageLoader loadNextPageBuyDetail(const std::string& itemID, int32_t page) const;
  virtual std::string cellIndentifier() const { return "MyFinanceItemCell"; }
  virtual void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath);

  // --- Reactions (main thread).
  void didFinishLoadingNextPageBuyDetail();
  void didFailLoadingNextPageBuyDetail();
  // Stores a page a loader handed over and runs the matching reaction; a page of a load the list
  // has since started over is dropped.
  void storePage(int32_t page, uint64_t generation, ListPage result);
  // Starts the list over from page 0; a page still on its way is dropped.
  void refreshList();

  int32_t totalDataArrayCount() const { return totalCount_; }
  int currentDataArrayCount() const { return static_cast<int>(dataArray_.size()); }

  // --- Table, footer and retry.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return kRowHeight; }
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView& footer) override;
  void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView& footer) override;
  void didClickToResty(RetryView& retryView) override;

  // --- State, for subclasses and tests.
  int32_t totalCount() const { return totalCount_; }
  int32_t currentPage() const { return currentPage_; }
  const std::vector<std::any>& dataArray() const { return dataArray_; }
  bool isReloading() const { return isReloading_; }
  bool isLoadingNextPage() const { return isLoadingNextPage_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Label>& notFoundLabel() const { return notFoundLabel_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<TOVRefreshTableFooterView>& refreshFooterView() const { return refreshFooterView_; }

 protected:
  std::shared_ptr<MyFinanceItemTransationOrIncomeVC> self() {
    return std::static_pointer_cast<MyFinanceItemTransationOrIncomeVC>(shared_from_this());
  }
  void startLoading();
  void settleFooter();

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Label> notFoundLabel_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<TOVRefreshTableFooterView> refreshFooterView_;
  std::vector<std::any> dataArray_;
  int32_t totalCount_ = 0;
  int32_t currentPage_ = 0;
  std::atomic<bool> isReloading_{false};
  std::atomic<bool> isLoadingNextPage_{false};
  uint64_t generation_ = 0;
};

}  // namespace kestrova
