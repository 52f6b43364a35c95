#pragma once
// "我的项目": the projects the user backed, one card per project that gave rights, under a card
// with the number of rights held. Ten holdings come per page; pulling up past the last card loads
// the next page until every holding the service counts is in. A card opens the project; its two
// halves open the project's badges and rights; the header and the bar's more button open the lists
// of all rights and all transactions. With nothing held, "我要赚钱" leads to the crowdfunding tab.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "base/BaseViewController.h"
#include "crowdfund/mine/MyCrowdFundHeaderView.h"
#include "crowdfund/mine/MyCrowfundCell.h"
#include "kit/foundation/Error.h"
#include "kit/ui/TableView.h"
#include "ui/RetryView.h"
#include "ui/TOVRefreshTableFooterView.h"

namespace kestrova {

class MyCrowdFundController;

// Whoever opened the list: asked to show the crowdfunding products when the user has none.
class MyCrowdFundControllerDelegate {
 public:
  virtual ~MyCrowdFundControllerDelegate() = default;
  virtual void showCrowdFundProducts(MyCrowdFundController& /*sender*/) {}
};

class MyCrowdFundController : public BaseViewController,
                              public kit::TableViewDelegate,
                              public CrowfundCellDelegate,
                              public TOVRefreshTableFooterDelegate,
                              public MyCrowdFundHeaderDelegate,
                              public RetryViewDelegate {
 public:
  static constexpr int kPageSize = 10;

  std::string className() const override { return "MyCrowdFundController"; }

  // Set by the side menu before the view loads: the bar then opens the menu instead of going back.
  bool isInMenuFrame = false;
  std::weak_ptr<MyCrowdFundControllerDelegate> delegate;

  void viewDidLoad() override;
  void sessionDidEnd() override;
  void initTableView();
  void initCoverView();
  // Loads page `page()` of the holdings.
  void loadNextData();
  // Footer state after a load that produced rows.
  void updateRefreshView();
  void addTableFooter();
  int totalDataArrayCount() const { return totalCount_; }
  int currentDataArrayCount() const;
  // A payment went through: the list starts again from its first page.
  void didCrowfundTransation();

  // --- Table.
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView& footer) override;
  void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView& footer) override;

  // --- Navigation.
  void clickBounsBy(MyCrowfundCell& cell) override;
  void clickElementBy(MyCrowfundCell& cell) override;
  void clickMyElement() override;
  void clickMyTransation();
  // A right chosen in a project's badge list, with the project's name: its detail screen.
  void selectMyItemTransationOrIncome(const std::string& itemName,
                                      const std::shared_ptr<CrowdFundElement>& right);
  void didClickToResty(RetryView& retryView) override;
  void clickShowCrowFundProducts();

  // --- State, for tests.
  int page() const { return page_; }
  int64_t countElement() const { return countElement_; }
  bool isLoadingNextPage() const { return isLoadingNextPage_; }
  // A page is asked for or its rows are being laid out.
  bool isBusy() const { return busy_; }
  const std::vector<std::shared_ptr<CrowdFundProjectAsset>>& allDataArray() const { return allDataArray_; }
  const std::shared_ptr<MyCrowfundDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<TOVRefreshTableFooterView>& refreshFooterView() const { return refreshFooterView_; }
  const std::shared_ptr<MyCrowdFundHeaderView>& header() const { return header_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::View>& emptyFooter() const { return emptyFooter_; }

 private:
  std::shared_ptr<MyCrowdFundController> self();
  void handlePage(int page, uint64_t generation, const std::optional<kit::Error>& error,
                  std::optional<std::vector<std::shared_ptr<CrowdFundProjectAsset>>> list);
  std::shared_ptr<CrowdFundProjectAsset> assetOf(MyCrowfundCell& cell) const;
  void push(std::shared_ptr<kit::ViewController> screen);
  void notOpenYet();
  void installMoreButton();

  int page_ = 0;
  int totalCount_ = 0;
  bool isLoadingNextPage_ = false;
  bool busy_ = false;
  int64_t countElement_ = 0;
  // Each load from the first page starts a new generation; a page answered for an older one is
  // dropped, so a reload never gets the rest of the old list appended.
  uint64_t generation_ = 0;
  bool generationHasRows_ = false;
  std::vector<std::shared_ptr<CrowdFundProjectAsset>> allDataArray_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<MyCrowfundDataSource> dataSource_;
  std::shared_ptr<TOVRefreshTableFooterView> refreshFooterView_;
  std::shared_ptr<MyCrowdFundHeaderView> header_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<kit::View> emptyFooter_;
};

}  // namespace kestrova
