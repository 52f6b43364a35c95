// The two paged list bases on scripted pages: the one-holding list (first page, pulled pages, the
// end, a failed page and its retry, the cover of a failed first page, a refresh while a page is on
// its way) and the all-holdings list (sections opening and loading on their own, the load-more
// row, the end, a failed page, an empty holding, taps while loading, a refresh in the middle).
#include <gtest/gtest.h>

#include <memory>

#include "app/trading/PagingTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/net/Reachability.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Toast.h"
#include "support/Answers.h"
#include "support/ScreenTest.h"
#include "trading/KTLoadMoreCell.h"
#include "trading/MyFinanceAllTransationOrIncomeVC.h"
#include "trading/MyFinanceItemTransationOrIncomeVC.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace {

using kestrova::KTBuyDetailCell;
using kestrova::KTItemDetailCell;
using kestrova::ListHolding;
using kestrova::ListPageLoader;
using kestrova::MyFinanceAllTransationOrIncomeVC;
using kestrova::MyFinanceItemTransationOrIncomeVC;
using tradingtest::ScriptedPages;

// The cell factory set as cellClass; it makes buy-detail cells with the given reuse id.
std::shared_ptr<KTItemDetailCell> buyCell(const std::string& id) {
  return std::make_shared<KTBuyDetailCell>(kit::TableViewCellStyle::Default, id);
}

// Only buy-detail cells are filled. A record that is not a string shows as empty text.
void showRecord(KTItemDetailCell& cell, const std::any& record) {
  if (auto* row = dynamic_cast<KTBuyDetailCell*>(&cell)) {
    row->setType(1);
    row->setTextDate(tradingtest::textOf(record));
  }
}

// A one-holding list whose pages come from ScriptedPages instead of the network.
class ScriptedItemList : public MyFinanceItemTransationOrIncomeVC {
 public:
  explicit ScriptedItemList(std::shared_ptr<ScriptedPages> pages) : pages_(std::move(pages)) {
    cellClass = buyCell;
    notFoundText = "暂无交易记录";
  }
  ListPageLoader loadNextPageBuyDetail(const std::string& item, int32_t page) const override {
    // The loader is run later. It captures the shared pages, the item and the page by value, so it
    // does not depend on the list still being alive.
    return [pages = pages_, item, page] { return pages->fetch(item, page); };
  }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override {
    // Rows map one to one onto dataArray.
    showRecord(cell, dataArray()[static_cast<size_t>(indexPath.row)]);
  }

 private:
  std::shared_ptr<ScriptedPages> pages_;
};

// The all-holdings list, fetching each holding's pages from ScriptedPages by its itemId.
class ScriptedAllList : public MyFinanceAllTransationOrIncomeVC {
 public:
  explicit ScriptedAllList(std::shared_ptr<ScriptedPages> pages) : pages_(std::move(pages)) {
    cellClass = buyCell;
    moreLoadText = "正在查询交易明细...";
    nullAlertText = "暂无交易记录";
  }
  // The captures are made as in the one-holding loader.
  ListPageLoader loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const override {
    return [pages = pages_, item = holding.itemId, page] { return pages->fetch(item, page); };
  }
  void configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) override {
    showRecord(cell, recordAt(indexPath.section, indexPath.row));
  }
  void configueHeaderView(kestrova::MyFinanceItemHeaderView& header, int section) override {
    // The header shows the name of its section's holding.
    header.titleLabel()->setText(currentAccountItemAssetOnSection(section)->itemName);
  }

 private:
  std::shared_ptr<ScriptedPages> pages_;
};

class PagingTest : public testsupport::ScreenTest {
 protected:
  // Reachability is forced on so that lists load; individual tests can force it off.
  PagingTest() { kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable)); }
  // Held pages are released first, because a fetch blocked on a held page would otherwise never
  // return and its answer would never be handled. Reachability is unforced last.
  ~PagingTest() override {
    pages->release();
    testsupport::answersHandled(tester);
    kit::Reachability::forceFlags(std::nullopt);
  }
  template <class List>
  std::shared_ptr<List> open(std::shared_ptr<List> list) {
    show(std::make_shared<kestrova::XJNavigationController>(list));
    return list;
  }
  // Looks for a toast with exactly this text among those currently in the window.
  bool toastShown(const std::string& text) {
    for (const auto& toast : kit::Toast::toastsIn(*window)) {
      if (toast->text() == text) return true;
    }
    return false;
  }

  // Shared by the test and every loader closure.
  std::shared_ptr<ScriptedPages> pages = std::make_shared<ScriptedPages>();
};

// --- One holding -----------------------------------------------------------------------------------------

class ItemPagingTest : public PagingTest {
 protected:
  std::shared_ptr<ScriptedItemList> openItem(const std::string& item) {
    auto list = std::make_shared<ScriptedItemList>(pages);
    list->itemID = item;
    // The holding's name is what a row tap passes to the delegate.
    list->itemName = "瓦诺现金宝";
    return open(list);
  }
  bool rowsReach(ScriptedItemList& list, int rows) {
    // Waits until at least this many rows are loaded and no page is on its way.
    return tester.pumpUntil([&] { return list.currentDataArrayCount() >= rows && !list.isLoadingNextPage(); });
  }
  // Triggers the footer as a pull past the last row would.
  void pull(ScriptedItemList& list) { list.tovRefreshTableFooterDidTriggerRefresh(*list.refreshFooterView()); }
};

// 25 rows come as pages 0, 1 and 2 of 10, 10 and 5 rows. Page 0 is held, so the loading footer can
// be seen before its answer arrives.
TEST_F(ItemPagingTest, PagesUntilEveryRowIsLoaded) {
  pages->serve("1002", 25);
  pages->hold("1002", 0);
  auto list = openItem("1002");
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshLoading);
  pages->release();
  ASSERT_TRUE(rowsReach(*list, 10));
  EXPECT_EQ(list->totalCount(), 25);
  // currentPage counts the pages loaded, which is also the next page to ask for.
  EXPECT_EQ(list->currentPage(), 1);
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshNormal);
  EXPECT_TRUE(tester.isShown("1002#0"));
  EXPECT_TRUE(list->notFoundLabel()->isHidden());

  pull(*list);
  EXPECT_TRUE(list->tovRefreshTableFooterDataSourceIsLoading(*list->refreshFooterView()));
  ASSERT_TRUE(rowsReach(*list, 20));
  pull(*list);
  ASSERT_TRUE(rowsReach(*list, 25));
  // Once every row is in, the footer shows all-loaded and further pulls ask nothing.
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
  EXPECT_EQ(pages->asks(), (std::vector<std::pair<std::string, int>>{{"1002", 0}, {"1002", 1}, {"1002", 2}}));
  EXPECT_EQ(tradingtest::textOf(list->dataArray().back()), "1002#24");
  // The footer sits under the last row.
  EXPECT_DOUBLE_EQ(list->refreshFooterView()->frame().origin.y, list->tableView()->contentSize().height);
}

TEST_F(ItemPagingTest, AHoldingWithoutRowsShowsTheTextAndAnEmptyFooter) {
  // "empty" is never served, so its total is 0.
  auto list = openItem("empty");
  ASSERT_TRUE(tester.pumpUntil([&] { return !list->notFoundLabel()->isHidden(); }));
  EXPECT_TRUE(tester.isShown("暂无交易记录"));
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshBlank);
  EXPECT_TRUE(list->coverView()->isHidden());
  EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());
}

// Page 0 fails once. A failed first page shows the retry cover instead of the failure toast, and
// no page counts as loaded.
TEST_F(ItemPagingTest, AFailedFirstPageShowsTheCoverAndItsRetryAsksPageZeroAgain) {
  pages->serve("1002", 25);
  pages->failOnce("1002", 0);
  auto list = openItem("1002");
  ASSERT_TRUE(tester.pumpUntil([&] { return !list->coverView()->isHidden(); }));
  EXPECT_TRUE(tester.isShown("请点击重试"));
  EXPECT_FALSE(toastShown("网络请求失败，请稍后重试"));
  EXPECT_EQ(list->currentPage(), 0);

  // Page 0 is held, so the cover can be seen to hide before the retry's answer.
  pages->hold("1002", 0);
  ASSERT_TRUE(tester.tap("请点击重试"));
  EXPECT_TRUE(list->coverView()->isHidden());
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshLoading);
  pages->release();
  ASSERT_TRUE(rowsReach(*list, 10));
  EXPECT_EQ(pages->asks(), (std::vector<std::pair<std::string, int>>{{"1002", 0}, {"1002", 0}}));
}

// Page 1 fails once. The loaded rows and the page count stay, and the footer returns to normal so
// the next pull asks page 1 again.
TEST_F(ItemPagingTest, AFailedLaterPageKeepsTheRowsAndTheNextPullAsksItAgain) {
  pages->serve("1002", 25);
  pages->failOnce("1002", 1);
  auto list = openItem("1002");
  ASSERT_TRUE(rowsReach(*list, 10));
  pull(*list);
  ASSERT_TRUE(tester.pumpUntil([&] { return !list->isLoadingNextPage(); }));
  EXPECT_TRUE(toastShown("网络请求失败，请稍后重试"));
  EXPECT_EQ(list->currentDataArrayCount(), 10);
  EXPECT_EQ(list->currentPage(), 1);
  EXPECT_TRUE(list->coverView()->isHidden());
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshNormal);
  pull(*list);
  ASSERT_TRUE(rowsReach(*list, 20));
  EXPECT_EQ(pages->asks().back(), (std::pair<std::string, int>{"1002", 1}));
}

TEST_F(ItemPagingTest, ARefreshWhileAPageIsOnItsWayDropsThatPage) {
  pages->serve("1002", 25);
  auto list = openItem("1002");
  ASSERT_TRUE(rowsReach(*list, 10));
  pages->hold("1002", 1);
  pull(*list);
  // The second ask is the held page 1, now blocked inside fetch.
  ASSERT_TRUE(tester.pumpUntil([&] { return pages->askCount() == 2; }));
  // The refresh empties the rows and asks page 0 again, which is not held.
  list->refreshList();
  EXPECT_TRUE(list->isReloading());
  EXPECT_EQ(list->currentDataArrayCount(), 0);
  ASSERT_TRUE(rowsReach(*list, 10));  // page 0 again
  pages->release();                   // the old page 1 arrives late
  // Three asks: page 0, the held page 1, and page 0 after the refresh.
  ASSERT_TRUE(tester.pumpUntil([&] { return pages->askCount() == 3; }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  EXPECT_EQ(list->currentDataArrayCount(), 10);
  EXPECT_EQ(list->currentPage(), 1);
  // The late page 1 was dropped, so the list still ends at the tenth row.
  EXPECT_EQ(tradingtest::textOf(list->dataArray().back()), "1002#9");
  EXPECT_FALSE(list->isReloading());
}

TEST_F(ItemPagingTest, ARowTapReachesTheDelegateEvenWithoutNetwork) {
  struct Chooser : kestrova::MyItemTransationOrIncomeVCDelegate {
    void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&, const std::string& name,
                                          const std::any& record) override {
      chosen.push_back(name + " " + tradingtest::textOf(record));
    }
    std::vector<std::string> chosen;
  };
  auto chooser = std::make_shared<Chooser>();
  pages->serve("1002", 3);
  auto list = std::make_shared<ScriptedItemList>(pages);
  list->itemID = "1002";
  list->itemName = "瓦诺现金宝";
  list->delegate = chooser;
  open(list);
  ASSERT_TRUE(rowsReach(*list, 3));
  // With reachability forced off, a row tap still needs no network.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  ASSERT_TRUE(tester.tap("1002#1"));
  EXPECT_EQ(chooser->chosen, (std::vector<std::string>{"瓦诺现金宝 1002#1"}));
}

// --- Every holding -------------------------------------------------------------------------------------------

class AllPagingTest : public PagingTest {
 protected:
  std::shared_ptr<ScriptedAllList> openAll(std::vector<std::string> items) {
    auto list = std::make_shared<ScriptedAllList>(pages);
    // Each holding is named "产品" plus its id, with an empty third field.
    for (const auto& item : items) list->itemArray.push_back({item, "产品" + item, {}});
    return open(list);
  }
  bool settled(ScriptedAllList& list, int section) {
    // Waits until the section's footer has left the loading state, whether it succeeded or failed.
    return tester.pumpUntil(
        [&] { return list.currentFooterStateOnSection(section) != MyFinanceAllTransationOrIncomeVC::kLoading; });
  }
  // Counts rows as the table view would ask for them.
  int rows(ScriptedAllList& list, int section) { return list.numberOfRows(*list.tableView(), section); }
  void tapHeader(ScriptedAllList& list, int section) {
    kit::Control header;
    // clickHeader finds the section from the header's tag, offset by kHeaderTagBase.
    header.setTag(section + MyFinanceAllTransationOrIncomeVC::kHeaderTagBase);
    list.clickHeader(header);
  }
  void tapRow(ScriptedAllList& list, int section, int row) {
    list.didSelectRow(*list.tableView(), kit::IndexPath{section, row});
  }
};

// With no holdings, section 0 is out of range: it reads as kMore and has no holding.
TEST_F(AllPagingTest, NoHoldingsMeansNoSectionAndNoRequest) {
  auto list = openAll({});
  tester.pump(1);
  EXPECT_EQ(list->numberOfSections(*list->tableView()), 0);
  EXPECT_EQ(pages->askCount(), 0u);
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kMore);
  EXPECT_EQ(list->currentAccountItemAssetOnSection(0), nullptr);
}

// A lone holding opens and loads without a tap. While page 0 is held, its only row is the
// load-more row.
TEST_F(AllPagingTest, ASingleHoldingOpensAndLoadsAtOnce) {
  pages->serve("1001", 5);
  pages->hold("1001", 0);
  auto list = openAll({"1001"});
  EXPECT_TRUE(list->currentDisplayState(0));
  EXPECT_EQ(rows(*list, 0), 1);  // the turning load-more row
  EXPECT_TRUE(tester.isShown("正在查询交易明细..."));
  pages->release();
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(rows(*list, 0), 5);
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kAllLoaded);
  EXPECT_TRUE(tester.isShown("1001#4"));
}

// With two holdings, neither opens nor asks until its header is tapped.
TEST_F(AllPagingTest, SectionsOpenAndPageOnTheirOwnToTheEnd) {
  pages->serve("1001", 25);
  pages->serve("1002", 3);
  auto list = openAll({"1001", "1002"});
  EXPECT_EQ(pages->askCount(), 0u);
  EXPECT_EQ(rows(*list, 0), 0);

  tapHeader(*list, 0);
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kLoading);
  ASSERT_TRUE(settled(*list, 0));
  // 10 rows plus the load-more row, which sits at index 10.
  EXPECT_EQ(rows(*list, 0), 11);
  auto more = std::dynamic_pointer_cast<kestrova::KTLoadMoreCell>(list->cellForRow(*list->tableView(), {0, 10}));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->moreTextLabel()->text(), "点击加载更多");
  EXPECT_TRUE(more->activityIndicator()->isHidden());
  tapRow(*list, 0, 10);  // the load-more row
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentDataArrayCount(0), 20);
  // After page 1, the load-more row has moved to index 20.
  tapRow(*list, 0, 20);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentDataArrayCount(0), 25);
  // With every row loaded, the load-more row is gone: 25 rows in all, after 3 pages.
  EXPECT_EQ(rows(*list, 0), 25);
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kAllLoaded);
  EXPECT_EQ(list->currentPageNum(0), 3);
  auto last = std::dynamic_pointer_cast<KTItemDetailCell>(list->cellForRow(*list->tableView(), {0, 24}));
  EXPECT_TRUE(last && last->isLast);

  // The other holding has its own state.
  EXPECT_EQ(list->currentPageNum(1), 0);
  tapHeader(*list, 1);
  ASSERT_TRUE(settled(*list, 1));
  EXPECT_EQ(rows(*list, 1), 3);
  // Closing and opening again with rows asks nothing.
  const size_t asks = pages->askCount();
  tapHeader(*list, 0);
  EXPECT_EQ(rows(*list, 0), 0);
  tapHeader(*list, 0);
  EXPECT_EQ(rows(*list, 0), 25);
  EXPECT_EQ(pages->askCount(), asks);
  EXPECT_EQ(pages->asks(), (std::vector<std::pair<std::string, int>>{{"1001", 0}, {"1001", 1}, {"1001", 2}, {"1002", 0}}));
}

// Page 2 fails once. The section keeps 20 rows and returns to kMore, so row 20 is still the
// load-more row and asks page 2 again.
TEST_F(AllPagingTest, AFailedThirdPageKeepsTwentyRowsAndTheRowAsksItAgain) {
  pages->serve("1001", 25);
  pages->failOnce("1001", 2);
  auto list = openAll({"1001", "1002"});
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  tapRow(*list, 0, 10);
  ASSERT_TRUE(settled(*list, 0));
  tapRow(*list, 0, 20);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_TRUE(toastShown("网络请求失败，请稍后重试"));
  EXPECT_EQ(list->currentDataArrayCount(0), 20);
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kMore);
  tapRow(*list, 0, 20);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentDataArrayCount(0), 25);
  EXPECT_EQ(pages->asks().back(), (std::pair<std::string, int>{"1001", 2}));
}

// A failed first page closes the section with kEmpty and shows the failure toast instead of the
// empty alert; the next header tap asks page 0 again.
TEST_F(AllPagingTest, AFailedFirstPageClosesTheSectionAndItsHeaderAsksAgain) {
  pages->serve("1001", 4);
  pages->failOnce("1001", 0);
  auto list = openAll({"1001", "1002"});
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kEmpty);
  EXPECT_FALSE(list->currentDisplayState(0));
  EXPECT_TRUE(toastShown("网络请求失败，请稍后重试"));
  EXPECT_FALSE(tester.isShown("暂无交易记录"));  // a failure is not an empty holding
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(rows(*list, 0), 4);
  EXPECT_EQ(pages->asks(), (std::vector<std::pair<std::string, int>>{{"1001", 0}, {"1001", 0}}));
}

// "none" is never served, so it is empty. The alert is shown and dismissed, then the same empty
// result with the view hidden shows no alert.
TEST_F(AllPagingTest, AnEmptyHoldingClosesWithTheAlertOnlyWhenTheListIsShown) {
  auto list = openAll({"none", "1002"});
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kEmpty);
  EXPECT_FALSE(list->currentDisplayState(0));
  EXPECT_TRUE(tester.isShown("暂无交易记录"));
  tester.tap("确定");
  tester.pump(1);

  list->view()->setHidden(true);
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentFooterStateOnSection(0), MyFinanceAllTransationOrIncomeVC::kEmpty);
  list->view()->setHidden(false);
  EXPECT_FALSE(tester.isShown("暂无交易记录"));
}

// Page 1 of section 0 is held. Taps in that section are ignored while it loads, but section 1
// still opens and loads. The asks are 1001/0, 1001/1 and 1002/0.
TEST_F(AllPagingTest, WhileASectionLoadsItsHeaderAndRowsIgnoreTapsButOthersWork) {
  pages->serve("1001", 25);
  pages->serve("1002", 2);
  auto list = openAll({"1001", "1002"});
  tapHeader(*list, 0);
  ASSERT_TRUE(settled(*list, 0));
  pages->hold("1001", 1);
  tapRow(*list, 0, 10);
  tapHeader(*list, 0);  // ignored: the section stays open
  EXPECT_TRUE(list->currentDisplayState(0));
  tapRow(*list, 0, 10);  // ignored: no second ask
  tapHeader(*list, 1);
  ASSERT_TRUE(settled(*list, 1));
  EXPECT_EQ(rows(*list, 1), 2);
  pages->release();
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentDataArrayCount(0), 20);
  EXPECT_EQ(pages->askCount(), 3u);
}

// With reachability forced off, a header tap only shows the no-network toast: the section stays
// closed and nothing is asked.
TEST_F(AllPagingTest, WithoutNetworkTapsShowTheToastAndChangeNothing) {
  pages->serve("1001", 25);
  auto list = openAll({"1001", "1002"});
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  tapHeader(*list, 0);
  EXPECT_FALSE(list->currentDisplayState(0));
  EXPECT_TRUE(toastShown("网络不可用，请检查网络设置"));
  EXPECT_EQ(pages->askCount(), 0u);
}

// The single holding opens and loads page 0 on its own. A refresh while page 1 is held asks page 0
// again, and the late page 1 is then dropped.
TEST_F(AllPagingTest, ARefreshInTheMiddleDropsThePageOnItsWay) {
  pages->serve("1001", 25);
  auto list = openAll({"1001"});
  ASSERT_TRUE(settled(*list, 0));
  pages->hold("1001", 1);
  tapRow(*list, 0, 10);
  ASSERT_TRUE(tester.pumpUntil([&] { return pages->askCount() == 2; }));
  list->refreshList();  // one holding: it opens and asks page 0 again
  ASSERT_TRUE(settled(*list, 0));
  EXPECT_EQ(list->currentDataArrayCount(0), 10);
  pages->release();
  ASSERT_TRUE(testsupport::answersHandled(tester));
  EXPECT_EQ(list->currentDataArrayCount(0), 10);
  EXPECT_EQ(list->currentPageNum(0), 1);
  // The held page 1 was recorded as it entered fetch, before the refresh, so the last ask recorded
  // is page 0.
  EXPECT_EQ(pages->asks().back(), (std::pair<std::string, int>{"1001", 0}));
}

}  // namespace
