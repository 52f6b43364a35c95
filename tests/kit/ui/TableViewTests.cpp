/*
 * Tests the table view against a data source and delegate that write every question they are asked
 * into a log. Each test can then check which calls the table makes, in what order, and which cells
 * it builds, reuses, moves or drops. Before each test the fixture wires one Rows object as both
 * data source and delegate, and adds a 320-by-200 table at y 64 to the window. A test fills
 * rows->sections and then calls reloadData before it checks anything. Rows are 60 points high;
 * every section header is 20 points, except section 0, which has none.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/TableView.h"

using kit::IndexPath;
using kit::Rect;
using kit::TableView;
using kit::TableViewCell;

namespace {

// Formats an index path as "section.row", the form every log entry uses.
std::string str(IndexPath ip) { return std::to_string(ip.section) + "." + std::to_string(ip.row); }

// A list of rows per section, 60 points high, logging every question the table asks.
class Rows : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  // Starts with one empty section, so a reload before a test fills it reports one section with no
  // rows.
  std::vector<std::vector<std::string>> sections{{}};
  std::vector<std::string> log;
  // Counts only the cells built because the reuse pool had none. Tests compare it with the number
  // of rows on screen to show that cells were reused.
  int cellsMade = 0;

  int numberOfSections(TableView&) override {
    log.push_back("sections");
    return static_cast<int>(sections.size());
  }
  int numberOfRows(TableView&, int section) override {
    log.push_back("rows " + std::to_string(section));
    return static_cast<int>(sections[static_cast<size_t>(section)].size());
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override {
    log.push_back("cell " + str(ip));
    // The text is set on every call, not only on new cells, because a reused cell still holds the
    // text of the row it showed before.
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(kit::TableViewCellStyle::Value1, "row");
      ++cellsMade;
    }
    cell->textLabel()->setText(sections[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)]);
    return cell;
  }
  std::optional<double> heightForRow(TableView&, IndexPath ip) override {
    log.push_back("height " + str(ip));
    return 60;
  }
  std::optional<double> heightForHeader(TableView&, int section) override {
    log.push_back("header-height " + std::to_string(section));
    // Section 0 gets no header space, so its first row starts at y 0. Every later section gets a
    // 20-point header before its first row.
    return section == 0 ? 0 : 20;
  }
  void willDisplayCell(TableView&, TableViewCell&, IndexPath ip) override {
    log.push_back("display " + str(ip));
  }
  void didEndDisplayingCell(TableView&, TableViewCell&, IndexPath ip) override {
    log.push_back("end " + str(ip));
  }
  void didSelectRow(TableView&, IndexPath ip) override { log.push_back("select " + str(ip)); }
  void didDeselectRow(TableView&, IndexPath ip) override { log.push_back("deselect " + str(ip)); }

  // Builds n titles from prefix0 to prefix(n-1); for example, numbered("a", 2) gives a0 and a1.
  static std::vector<std::string> numbered(const std::string& prefix, int n) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) rows.push_back(prefix + std::to_string(i));
    return rows;
  }
};

class TableViewTest : public UiTest {
 protected:
  TableViewTest() {
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
  }
  // Collects the label texts in the order visibleCells returns them.
  std::vector<std::string> visibleTexts() const {
    std::vector<std::string> texts;
    for (auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  // At 200 points high, 3⅓ rows of 60 points fit, so four cells are shown at offset 0.
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 64, 320, 200));
};

}  // namespace

TEST_F(TableViewTest, ReloadAsksCountsAndEveryHeightThenCellsForTheRowsInView) {
  rows->sections = {Rows::numbered("a", 2), Rows::numbered("b", 10)};
  table->reloadData();
  EXPECT_EQ(rows->log, (std::vector<std::string>{
                           "sections", "rows 0", "header-height 0", "height 0.0", "height 0.1", "rows 1",
                           "header-height 1", "height 1.0", "height 1.1", "height 1.2", "height 1.3",
                           "height 1.4", "height 1.5", "height 1.6", "height 1.7", "height 1.8", "height 1.9",
                           // 200 points show rows 0.0, 0.1 (0-120), the header (120-140) and 1.0 (140-200)
                           "cell 0.0", "display 0.0", "cell 0.1", "display 0.1", "cell 1.0", "display 1.0"}));
  // Height is 2 × 60 + 20 + 10 × 60 = 740.
  EXPECT_EQ(table->contentSize(), (kit::Size{320, 2 * 60 + 20 + 10 * 60}));
  // Row 1.1 starts after rows 0.0 and 0.1 (120), the header (20) and row 1.0 (60), which gives y
  // 200.
  EXPECT_EQ(table->rectForRow({1, 1}), Rect(0, 200, 320, 60));
  // y 205 falls inside row 1.1's span of 200 to 260.
  EXPECT_EQ(table->indexPathForRow({10, 205}), (IndexPath{1, 1}));
}

TEST_F(TableViewTest, CellsThatScrollAwayAreReusedForTheRowsComingIn) {
  rows->sections = {Rows::numbered("row", 50)};
  table->reloadData();
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"row0", "row1", "row2", "row3"}));
  EXPECT_EQ(rows->cellsMade, 4);

  // 600 = 10 × 60, so row 10's top meets the view's top. The 200 points then cover rows 10 to 12
  // and the first 20 points of row 13.
  table->setContentOffset({0, 600});  // rows 10..13
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"row10", "row11", "row12", "row13"}));
  EXPECT_EQ(rows->cellsMade, 4);
  // An empty pool means all four cells that scrolled away were taken again for the incoming rows.
  EXPECT_EQ(table->pooledCellCount("row"), 0u);
  std::vector<std::string> onScreen;  // read top to bottom
  for (auto& shown : tester.shownTexts()) onScreen.push_back(shown.text);
  // Row 13 shows only its top 20 points, above the line of its text: a person reads rows 10 to 12.
  EXPECT_EQ(onScreen, (std::vector<std::string>{"row10", "row11", "row12"}));
  auto cell = table->cellForRow({0, 11});
  ASSERT_TRUE(cell);
  // Frames are in content coordinates: row 11 starts at 11 × 60 = 660.
  EXPECT_EQ(cell->frame(), Rect(0, 660, 320, 60));
  EXPECT_EQ(cell->tableView(), table.get());

  // Scrolled by a finger: the cells go by one after the other and still none is made.
  tester.drag({160, 250}, {160, 100}, 10, 1.0);
  tester.pump(1);
  // A 200-point view spans five rows whenever its top sits more than 40 points past a row
  // boundary. For example, a top at 645 covers rows 10 to 14, so one cell beyond the first four is
  // needed.
  EXPECT_EQ(rows->cellsMade, 5);  // 150 points off a row boundary, five rows show at once
  EXPECT_LE(table->visibleCells().size(), 5u);
}

TEST_F(TableViewTest, InsertAndDeleteMoveTheShownCellsAndAskOnlyForNewRows) {
  rows->sections = {Rows::numbered("r", 3)};
  table->reloadData();
  auto r1 = table->cellForRow({0, 1});
  // Row 2 is selected without animation or scrolling, so the checks below can follow the selection
  // as rows are inserted above it and deleted.
  table->selectRow(IndexPath{0, 2}, false, kit::TableViewScrollPosition::None);

  rows->log.clear();
  // The data source is changed before insertRows, because the table reads its row counts from the
  // data source.
  rows->sections[0].insert(rows->sections[0].begin(), "new");
  table->insertRows({{0, 0}});
  EXPECT_EQ(table->cellForRow({0, 2}), r1);  // the same cell, one row down
  // Row 2 now starts at 2 × 60.
  EXPECT_EQ(r1->frame().y(), 120);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
  EXPECT_EQ(std::count(rows->log.begin(), rows->log.end(), "cell 0.0"), 1);
  // Exactly one cell is requested, for the new row; the three shown cells are moved rather than
  // asked for again.
  EXPECT_EQ(
      std::count_if(rows->log.begin(), rows->log.end(), [](auto& s) { return s.rfind("cell", 0) == 0; }), 1);
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "r0", "r1", "r2"}));

  rows->log.clear();
  rows->sections[0].erase(rows->sections[0].begin() + 1, rows->sections[0].begin() + 3);  // r0, r1
  table->beginUpdates();
  // Index paths refer to the rows as they were before deletion: r0 at 1 and r1 at 2. The selected
  // r2 at row 3 moves up two rows to row 1.
  table->deleteRows({{0, 1}, {0, 2}});
  table->endUpdates();
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "r2"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  EXPECT_NE(std::find(rows->log.begin(), rows->log.end(), "end 0.2"), rows->log.end());
  // The two remaining rows give 2 × 60.
  EXPECT_EQ(table->contentSize().height, 120);

  // A change the data source does not agree with: the table shows what the data source says.
  rows->sections[0].push_back("x");
  rows->sections[0].push_back("y");
  // Only one insertion is reported although two rows were added.
  table->insertRows({{0, 2}});
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "r2", "x", "y"}));
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate) {
  rows->sections = {Rows::numbered("row", 5)};
  table->reloadData();
  rows->log.clear();
  ASSERT_TRUE(tester.tap("row1"));
  ASSERT_TRUE(tester.tap("row2"));
  // Tapping a second row first deselects the old row, and the delegate hears of it before the new
  // selection.
  EXPECT_EQ(rows->log, (std::vector<std::string>{"select 0.1", "deselect 0.1", "select 0.2"}));
  EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
  EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());
  table->deselectRow({0, 2}, true);
  EXPECT_FALSE(table->cellForRow({0, 2})->isSelected());
  EXPECT_FALSE(table->indexPathForSelectedRow());
}
