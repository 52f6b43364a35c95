/*
 * Checks the cell framework. A BaseDataSource update lays its rows out away from the main thread,
 * stores them and calls its completion on the main thread. Page 0 replaces what is stored and
 * later pages add to it. A table reads its row heights from the stored display infos, and a reused
 * cell keeps its content view but takes the new frame. The typed DataSource<T> accepts rows of its
 * own type only and reports a layout hook that throws. Tests wait for completions with the main
 * run loop under a manual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kit/dispatch/Dispatch.h"
#include "kit/render/Renderer.h"
#include "kit/ui/TableView.h"
#include "support/TestSupport.h"
#include "ui/BaseCell.h"
#include "ui/BaseDataSource.h"
#include "ui/DataSource.h"

namespace kestrova {
namespace {

// A row kind over ints: negative numbers are not shown, the height is the number itself.
class NumberContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  // Counts builds, so a test can check that reusing a cell does not build its subviews again.
  void initSubviews() override { ++subviewBuilds; }
  void update() override {
    ++updates;
    // Records the frame at update time, to check that a new row's frame is applied before update
    // runs.
    frameAtUpdate = frame();
  }
  // Counts the calls that reach the content view. Repeating the same highlight reaches it once.
  void setHilighted(bool on) override {
    ++hilightSets;
    CellContentView::setHilighted(on);
  }
  int subviewBuilds = 0;
  int updates = 0;
  int hilightSets = 0;
  kit::Rect frameAtUpdate;
};

class NumberCell : public BaseCell {
 public:
  using BaseCell::BaseCell;
  ContentViewClass contentViewClass() const override {
    // The cell makes its content view through this factory, which builds a NumberContentView.
    return [](const kit::Rect& frame) { return CellContentView::create<NumberContentView>(frame); };
  }
  // A negative number gives no info, and its row is left out, as -1 is in the first test.
  // Otherwise the row is n high and its content is 320 by n: 60 gives a row 60 high.
  static std::shared_ptr<CellDisplayInfo> displayInfoForData(const std::any& data) {
    const int n = std::any_cast<int>(data);
    if (n < 0) return nullptr;
    auto info = std::make_shared<CellDisplayInfo>();
    info->setCellClass(cellClassOf<NumberCell>());
    info->setCellHeight(n);
    info->setContentViewFrame(kit::Rect(0, 0, 320, n));
    return info;
  }
};

class NumberDataSource : public BaseDataSource {
 public:
  std::shared_ptr<CellDisplayInfo> displayInfoForData(const std::any& data) override {
    // Set if any layout runs on the main thread. The tests expect it to stay false.
    if (kit::isMainThread()) layoutOnMain = true;
    return NumberCell::displayInfoForData(data);
  }
  std::string cellIndentifierForData(const std::any&) override { return "NumberCell"; }
  std::atomic<bool> layoutOnMain{false};
};

// Reads the stored items back as ints. any_cast throws if an item is not an int.
std::vector<int> numbers(const BaseDataSource& source) {
  std::vector<int> out;
  for (const auto& item : source.dataArray()) out.push_back(std::any_cast<int>(item));
  return out;
}

class CellFrameworkTest : public ::testing::Test {
 protected:
  CellFrameworkTest() { kit::installTextMetrics(); }

  // Runs one update to its completion; returns whether the completion ran on the main thread.
  bool update(BaseDataSource& source, std::vector<std::any> items, int page) {
    // The completion writes done and onMain. runUntil spins the main run loop until done is set,
    // and the expectation fails if it does not come true.
    bool done = false, onMain = false;
    source.updateDatas(std::move(items), page, [&] {
      done = true;
      onMain = kit::isMainThread();
    });
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
    return onMain;
  }

  testsupport::ManualTime time_;
};

TEST_F(CellFrameworkTest, PageZeroReplacesLaterPagesAppendAndLayoutRunsOffMain) {
  auto source = std::make_shared<NumberDataSource>();
  EXPECT_EQ(source->dataSourceQueue()->label(), "com.varno.finance.baseDataSource");
  // Nothing counts as a list until a page 0 has been applied.
  EXPECT_FALSE(source->hasLists());

  // -1 is dropped, so the stored data and infos are {40, 60}, paired by index.
  EXPECT_TRUE(update(*source, {40, -1, 60}, 0));
  EXPECT_FALSE(source->layoutOnMain);
  EXPECT_EQ(numbers(*source), (std::vector<int>{40, 60}));
  ASSERT_EQ(source->infoArray().size(), 2u);
  EXPECT_EQ(source->infoArray()[1]->cellHeight(), 60);

  // Page 1 appends 70; page 0 then replaces everything with {80}.
  update(*source, {70}, 1);
  EXPECT_EQ(numbers(*source), (std::vector<int>{40, 60, 70}));
  update(*source, {80}, 0);
  EXPECT_EQ(numbers(*source), (std::vector<int>{80}));
  EXPECT_EQ(std::any_cast<int>(source->getDataFromArrayAt(0)), 80);
  // An index outside the data, above or below, gives an empty any.
  EXPECT_FALSE(source->getDataFromArrayAt(5).has_value());
  EXPECT_FALSE(source->getDataFromArrayAt(-1).has_value());

  // An empty page 0 still sets hasLists with a count of 0. hasLists means a page 0 was applied,
  // not that rows exist.
  update(*source, {}, 0);
  EXPECT_TRUE(source->hasLists());
  EXPECT_EQ(source->getDataArrayCount(), 0);
}

TEST_F(CellFrameworkTest, LaterPageBeforeAnyClearStoresNothingButCallsBack) {
  auto source = std::make_shared<NumberDataSource>();
  // Page 2 with no page 0 before it stores nothing. The completion still runs, or update's wait
  // would fail.
  update(*source, {10, 20}, 2);
  EXPECT_FALSE(source->hasLists());
  EXPECT_EQ(source->getDataArrayCount(), 0);
}

TEST_F(CellFrameworkTest, UpdatesQueuedBackToBackApplyInCallOrder) {
  auto source = std::make_shared<NumberDataSource>();
  std::vector<int> order;
  // Two updates are queued without waiting in between. Their completions run in call order, and
  // page 1's row follows page 0's.
  source->updateDatas(std::vector<std::any>{1, 2}, 0, [&] { order.push_back(0); });
  source->updateDatas(std::vector<std::any>{3}, 1, [&] { order.push_back(1); });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_EQ(numbers(*source), (std::vector<int>{1, 2, 3}));
}

TEST_F(CellFrameworkTest, NoListOrNoCompletionDoesNothing) {
  auto source = std::make_shared<NumberDataSource>();
  bool called = false;
  source->updateDatas(std::nullopt, 0, [&] { called = true; });
  source->updateDatas(std::vector<std::any>{5}, 0, nullptr);
  // Queue a marker behind anything that might have been queued.
  bool marker = false;
  source->dataSourceQueue()->async([&] { kit::mainQueue().async([&] { marker = true; }); });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return marker; }));
  // A null list runs no completion. A list with a null completion is not stored either, so
  // hasLists stays false.
  EXPECT_FALSE(called);
  EXPECT_FALSE(source->hasLists());
}

TEST_F(CellFrameworkTest, BaseDataSourceKeepsNoItem) {
  // The base class keeps none of the items it is given. Its cell identifier is "BaseCell".
  auto source = std::make_shared<BaseDataSource>();
  update(*source, {1, 2, 3}, 0);
  EXPECT_EQ(source->getDataArrayCount(), 0);
  EXPECT_EQ(source->cellIndentifierForData(1), "BaseCell");
}

TEST_F(CellFrameworkTest, TableShowsRowsWithStoredHeightsAndReusedCellsTakeTheNewFrame) {
  auto source = std::make_shared<NumberDataSource>();
  update(*source, {30, 50}, 0);
  auto table = std::make_shared<kit::TableView>(kit::Rect(0, 0, 320, 480));
  table->setDataSource(source);
  table->setDelegate(source);
  // The source serves as both data source and delegate, so the table gets its rows and its heights
  // from it. Row 1 is 50 high from its stored info.
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfRows(0), 2);
  EXPECT_EQ(table->rectForRow({0, 1}).size.height, 50);

  // The first cell builds its content view once and updates it with row 0's frame (320 by 30) and
  // data.
  auto cell = std::dynamic_pointer_cast<NumberCell>(source->cellForRow(*table, {0, 0}));
  ASSERT_TRUE(cell);
  auto content = std::dynamic_pointer_cast<NumberContentView>(cell->cellContentView());
  ASSERT_TRUE(content);
  EXPECT_EQ(content->subviewBuilds, 1);
  EXPECT_EQ(content->frameAtUpdate, kit::Rect(0, 0, 320, 30));
  EXPECT_EQ(std::any_cast<int>(content->data()), 30);

  // Reuse with row 1 keeps the same content view without building it again, and applies the
  // 50-high frame before update.
  cell->updateWithData(source->dataArray()[1], source->infoArray()[1]);
  EXPECT_EQ(cell->cellContentView(), content);
  EXPECT_EQ(content->subviewBuilds, 1);
  EXPECT_EQ(content->frameAtUpdate, kit::Rect(0, 0, 320, 50));

  // The second true does not reach the content view; the change back to false does, making 2
  // calls.
  cell->setHighlighted(true);
  cell->setHighlighted(true);
  EXPECT_TRUE(content->hilighted());
  EXPECT_EQ(content->hilightSets, 1);
  cell->setHighlighted(false);
  EXPECT_EQ(content->hilightSets, 2);
}

// With nothing stored, the row count and heights are 0, and a stale index still yields a cell, not
// null.
TEST_F(CellFrameworkTest, EmptyOrStaleRowsDoNotFault) {
  auto source = std::make_shared<NumberDataSource>();
  kit::TableView table(kit::Rect(0, 0, 320, 480));
  EXPECT_EQ(source->numberOfRows(table, 0), 0);
  EXPECT_EQ(source->heightForRow(table, {0, 3}), 0.0);
  EXPECT_TRUE(source->cellForRow(table, {0, 3}));
}

// --- The typed layer ----------------------------------------------------------------------------

struct Holding {
  std::string name;
  int height = 0;
};

// A row named "坏" throws during layout, and a height of 0 gives no info, so that row is not shown.
// Each info carries only the row's height.
class HoldingSource : public DataSource<Holding> {
 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Holding& item) override {
    if (item.name == "坏") throw std::runtime_error("no layout for 坏");
    if (item.height == 0) return nullptr;
    auto info = std::make_shared<CellDisplayInfo>();
    info->setCellHeight(item.height);
    return info;
  }
  std::string cellIdentifierForItem(const Holding&) override { return "HoldingCell"; }
};

// A screen can add rows of its own type only, and no untyped ones.
template <class Source, class Rows>
concept AcceptsRows = requires(Source& source, Rows rows) {
  source.updateItems(rows, 0, [] {});
};
template <class Source>
concept AcceptsUntypedRows = requires(Source& source, std::vector<std::any> rows) {
  source.updateDatas(rows, 0, [] {});
};
// These checks run when the code compiles. updateItems accepts only vector<Holding>, and the
// untyped updateDatas cannot be called on a typed source.
static_assert(AcceptsRows<HoldingSource, std::vector<Holding>>);
static_assert(!AcceptsRows<HoldingSource, std::vector<std::string>>);
static_assert(!AcceptsRows<HoldingSource, std::vector<std::any>>);
static_assert(!AcceptsUntypedRows<HoldingSource>);

TEST_F(CellFrameworkTest, TypedRowsAreStoredAndReadBackAsTheirType) {
  auto source = std::make_shared<HoldingSource>();
  bool done = false;
  // The row with height 0 is left out, so "定期" becomes item 1 and index 2 is out of range.
  source->updateItems({{"货币基金", 60}, {"隐藏", 0}, {"定期", 80}}, 0, [&] { done = true; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
  ASSERT_EQ(source->count(), 2);
  ASSERT_TRUE(source->itemAt(1));
  EXPECT_EQ(source->itemAt(1)->name, "定期");
  EXPECT_EQ(source->itemAt(2), nullptr);
  EXPECT_EQ(source->itemAt(-1), nullptr);
  kit::TableView table(kit::Rect(0, 0, 320, 480));
  // The height comes from the stored info: 80 for "定期".
  EXPECT_EQ(source->heightForRow(table, {0, 1}), 80);
  EXPECT_TRUE(source->layoutErrors().empty());
}

TEST_F(CellFrameworkTest, ALayoutHookThatThrowsIsReportedAndItsRowLeftOut) {
  auto source = std::make_shared<HoldingSource>();
  bool done = false;
  // The exception is caught and recorded with the row's index in the input, 1. Its row is left
  // out, and the rows after it are still stored.
  source->updateItems({{"货币基金", 60}, {"坏", 40}, {"定期", 80}}, 0, [&] { done = true; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
  EXPECT_EQ(source->count(), 2);
  EXPECT_EQ(source->itemAt(1)->name, "定期");
  EXPECT_EQ(source->layoutErrors(), std::vector<std::string>{"row 1: no layout for 坏"});

  // An untyped data source whose hook casts wrongly reports the failed cast the same way.
  auto untyped = std::make_shared<NumberDataSource>();
  // any_cast<int> on a string throws inside the hook. Row 0 is reported, 20 is kept and the
  // completion still runs on the main thread.
  EXPECT_TRUE(update(*untyped, {std::string("not a number"), 20}, 0));
  EXPECT_EQ(numbers(*untyped), std::vector<int>{20});
  ASSERT_EQ(untyped->layoutErrors().size(), 1u);
  // rfind from position 0 checks only the "row 0: " prefix. The text after it comes from the
  // exception and is not fixed by this test.
  EXPECT_EQ(untyped->layoutErrors()[0].rfind("row 0: ", 0), 0u);
}

}  // namespace
}  // namespace kestrova
