#pragma once
// The base of the lists that show every holding at once, one section per holding: a header opens
// and closes the section, and opening it loads the holding's rows page by page, each holding on its
// own. A subclass gives the page loader, the header and row contents, the cell kind and the texts;
// this base keeps the sections' states and their rows, all keyed by the holding's item id, and
// writes them on the main queue only: a loader hands its page over and the base stores it.
//
// Footer state of a section: 0 a page loads (the load-more row turns), 1 more can be loaded (the
// load-more row offers "点击加载更多"; every section starts here), 2 every row is loaded, 3 the
// holding has no rows (the section closes). While a section loads, its header and rows ignore taps.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/graphics/Image.h"
#include "kit/ui/TableView.h"
#include "trading/KTItemDetailCell.h"
#include "trading/MyFinanceItemHeaderView.h"
#include "trading/TransactionListPage.h"

namespace kestrova {

class MyFinanceAllTransationOrIncomeVC;

class MyAllBuyDetailViewControllerDelegate {
 public:
  virtual ~MyAllBuyDetailViewControllerDelegate() = default;
  // A row was chosen: the holding's name and the row's record.
  virtual void selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC& list,
                                                  const std::string& itemName, const std::any& record) = 0;
};

class MyFinanceAllTransationOrIncomeVC : public BaseViewController,
                                         public kit::TableViewDataSource,
                                         public kit::TableViewDelegate {
 public:
  enum FooterState : int { kLoading = 0, kMore = 1, kAllLoaded = 2, kEmpty = 3 };
  static constexpr double kHeaderHeight = 69;
  static constexpr double kRowHeight = 66;
  static constexpr int kHeaderTagBase = 100;

  using CellClass = std::function<std::shared_ptr<KTItemDetailCell>(const std::string& reuseIdentifier)>;

  // --- Set before the view loads.
  std::vector<ListHolding> itemArray;
  std::map<std::string, kit::ImagePtr> headerImageDic;
  std::weak_ptr<MyAllBuyDetailViewControllerDelegate> delegate;
  CellClass cellClass;
  std::string moreLoadText;
  std::string nullAlertText;

  void viewDidLoad() override;
  virtual void initView();

  // --- Hooks of a subclass.
  // The loader of page `page` of a holding, made on the main thread and run on a worker. The base
  // answers a failure.
  virtual ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const;
  virtual void configueHeaderView(MyFinanceItemHeaderView& header, int section);
  virtual std::string cellIndentifier() const { return "MyFinanceItemCell"; }
  virtual void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath);

  // --- Reactions (main thread).
  void didFinishLoadingNextPageIncomeDetail(int section);
  void didFailLoadingNextPageIncomeDetail(int section);
  // Stores a page a loader handed over for a holding and runs the matching reaction. A page of a
  // load the list has since started over is dropped.
  void storePage(const std::string& itemId, int32_t page, uint64_t generation, ListPage result);

  // --- Actions.
  void clickHeader(kit::Control& header);
  void displayFirstSection();
  void alertNullData();
  // Starts every section over: closed, no rows, page 0, pages still on their way dropped; a list of
  // one holding opens it again.
  void refreshList();

  // --- Queries by section (the bracketed answers when there is no such holding).
  int32_t totalDataArrayCount(int section) const;                          // (0)
  int currentDataArrayCount(int section) const;                            // (0)
  int32_t currentPageNum(int section) const;                               // (0)
  bool currentDisplayState(int section) const;                             // (false)
  int currentFooterStateOnSection(int section) const;                      // (1)
  kit::ImagePtr currentHeaderImageOnSection(int section) const;            // (none)
  const ListHolding* currentAccountItemAssetOnSection(int section) const;  // (none)
  // The record of a loaded row; empty outside the rows.
  std::any recordAt(int section, int row) const;

  // --- Table.
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return kRowHeight; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return kHeaderHeight; }
  std::optional<double> heightForFooter(kit::TableView&, int) override { return 0.01; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForFooter(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- State, for subclasses and tests.
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::map<std::string, std::vector<std::any>>& resultDic() const { return resultDic_; }
  const std::map<std::string, int32_t>& totalNumDic() const { return totalNumDic_; }
  const std::map<std::string, int32_t>& pageNumDic() const { return pageNumDic_; }
  const std::map<std::string, int>& footerStateDic() const { return footerStateDic_; }
  const std::map<std::string, bool>& displayStateDic() const { return displayStateDic_; }

 protected:
  std::shared_ptr<MyFinanceAllTransationOrIncomeVC> self() {
    return std::static_pointer_cast<MyFinanceAllTransationOrIncomeVC>(shared_from_this());
  }
  // The item id of a section; empty outside the list.
  std::string itemIdOf(int section) const;
  void startLoading(int section);
  void settleFooter(int section, bool alertWhenEmpty);
  void reloadSection(int section);

  std::shared_ptr<kit::TableView> tableView_;
  std::map<std::string, std::vector<std::any>> resultDic_;
  std::map<std::string, int32_t> totalNumDic_;
  std::map<std::string, int32_t> pageNumDic_;
  std::map<std::string, int> footerStateDic_;
  std::map<std::string, bool> displayStateDic_;
  uint64_t generation_ = 0;
};

}  // namespace kestrova
