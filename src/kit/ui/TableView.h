/*
 * Declares a table view that sits on ScrollView and draws its rows from two interfaces held only
 * weakly: a data source that supplies counts, cells and section titles, and a delegate whose
 * optional answers override heights, header and footer views and selection. Cells come from
 * dequeueReusableCell, which draws on pool_ or on a factory registered per reuse identifier, and
 * the cells in view are held in visible_ keyed by IndexPath. Row edits go through insertRows,
 * deleteRows and the beginUpdates/endUpdates pair, while per-section geometry is cached in
 * sections_ for the rect and hit-test queries. TableViewCell is a friend so that its touch
 * handlers can reach the table's private touch hooks.
 */
#pragma once
// A scrolling list of sections and rows. Only the rows in view have cells; cells that scroll away go
// to a pool by reuse identifier and come back through dequeueReusableCell.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"

namespace kit {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };
enum class TableViewSeparatorStyle { None, SingleLine };

// Only numberOfRows and cellForRow are pure virtual and must be written; the other methods have
// defaults.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  // Default of one section, so a flat list needs only the two required methods.
  virtual int numberOfSections(TableView& /*tableView*/) { return 1; }
  virtual int numberOfRows(TableView& tableView, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, IndexPath indexPath) = 0;
  // nullopt by default, which means the section has no header title; the footer title below works
  // the same way.
  virtual std::optional<std::string> titleForHeader(TableView& /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooter(TableView& /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
};

// Optional answers are std::optional: nullopt means "not answered", and the table's default holds.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeader(TableView& /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooter(TableView& /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
  virtual std::shared_ptr<View> viewForHeader(TableView& /*tableView*/, int /*section*/) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooter(TableView& /*tableView*/, int /*section*/) { return nullptr; }
  virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, IndexPath /*indexPath*/) {}
  virtual void didEndDisplayingCell(TableView& /*tableView*/, TableViewCell& /*cell*/,
                                    IndexPath /*indexPath*/) {}
  // By default every row may highlight.
  virtual bool shouldHighlightRow(TableView& /*tableView*/, IndexPath /*indexPath*/) { return true; }
  // The row to select instead, or nullopt to select none.
  virtual std::optional<IndexPath> willSelectRow(TableView& /*tableView*/, IndexPath indexPath) {
    // By default the tapped row itself is returned, so selection goes ahead unchanged.
    return indexPath;
  }
  virtual void didSelectRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
  virtual void didDeselectRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
};

// Geometry comes back in content coordinates, so a caller must take the scroll offset into account
// before comparing it with on-screen points.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

  explicit TableView(const Rect& frame = Rect(), TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  // The pointer is weak, so the table never keeps the data source alive; the caller must own it,
  // and dataSource() returns null once it is gone.
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  // The delegate also hears the scroll view's callbacks.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  // Read from its own weak pointer tableDelegate_ and locked on each call, so the result is null
  // once the owner releases the delegate.
  std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewSeparatorStyle style) { separatorStyle_ = style; }
  const Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color) { separatorColor_ = color; }
  const EdgeInsets& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& inset) { separatorInset_ = inset; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  // --- Cells.
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  // A pooled cell of that identifier (prepared for reuse), else a new one from the registered
  // factory, else nullptr.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
  // The count of cells waiting in the pool for that identifier.
  size_t pooledCellCount(const std::string& reuseIdentifier) const;

  // --- Data.
  void reloadData();
  void reloadSections(const std::set<int>& sections,
                      TableViewRowAnimation animation = TableViewRowAnimation::None);
  void reloadRows(const std::vector<IndexPath>& rows,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  // Rows are inserted at their new positions and deleted from their old ones. Inside
  // beginUpdates/endUpdates the changes apply together at the end, deletions first.
  void insertRows(const std::vector<IndexPath>& rows,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  void deleteRows(const std::vector<IndexPath>& rows,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  void beginUpdates();
  // Also re-asks every height when no change is pending.
  void endUpdates();

  // Counts the cached sections_ and does not query the data source, so the value is whatever the
  // last stored layout holds.
  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRows(int section) const;

  // --- Geometry (content coordinates).
  Rect rectForRow(IndexPath indexPath) const;
  Rect rectForSection(int section) const;
  Rect rectForHeader(int section) const;
  Rect rectForFooter(int section) const;
  std::optional<IndexPath> indexPathForRow(Point point) const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  // The cell showing the row, if it is in view.
  std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::shared_ptr<View> headerView(int section) const;
  std::shared_ptr<View> footerView(int section) const;
  void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

  // --- Selection (no delegate calls from code).
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // Takes an optional path; because selected_ holds a single optional, at most one row counts as
  // selected at any time.
  void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);

  void layoutSubviews() override;

 protected:
  // The ScrollView hooks through which scrolling and bounds changes reach the table.
  void didScroll() override;
  void boundsDidChange(const Rect& oldBounds) override;

 private:
  // Lets a cell call the private cellTouchBegan, cellTouchEnded and cellTouchCancelled from its
  // own touch handlers.
  friend class TableViewCell;
  // Cached geometry of one section: its row count, its top and bottom, its header and footer
  // heights, and row tops and row heights kept in two separate vectors.
  struct Section {
    int rows = 0;
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowTops;
    std::vector<double> rowHeights;
    double bottom = 0;
  };
  void computeLayout();
  void layoutCells();
  void enqueue(const std::shared_ptr<TableViewCell>& cell, IndexPath indexPath, bool tellDelegate);
  void placeHeaderFooter(int section, bool header, const Rect& visible);
  std::shared_ptr<View> makeTitleView(const std::string& title, bool header) const;
  void endUpdatesNow();
  // Takes deletions and insertions as separate lists, which matches the pendingDeletes_ and
  // pendingInserts_ pair collected below.
  void applyRowChanges(const std::vector<IndexPath>& deletions, const std::vector<IndexPath>& insertions);
  void cellTouchBegan(TableViewCell& cell);
  void cellTouchEnded(TableViewCell& cell);
  void cellTouchCancelled(TableViewCell& cell);
  bool validIndexPath(IndexPath indexPath) const;

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  // 44 is also the default height of a new TableViewCell frame, so a fresh cell already fits a
  // default row.
  double rowHeight_ = 44;
  // Neither section height has a default member initializer, so the constructor must set both
  // before anything reads them.
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::hex(0xC8C7CC);
  EdgeInsets separatorInset_{0, 15, 0, 0};
  bool allowsSelection_ = true;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> backgroundView_;

  bool loaded_ = false;
  bool layingOut_ = false;
  std::vector<Section> sections_;
  // A std::map, so IndexPath needs an operator<, and iteration walks the visible cells in
  // index-path order.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  // Idle cells are kept under their reuse identifier; each identifier has its own vector.
  std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  // One factory per identifier, since the map holds a single value for each key.
  std::unordered_map<std::string, CellFactory> factories_;
  // Header views are keyed by section index, and footers_ below works the same way.
  std::map<int, std::shared_ptr<View>> headers_;
  std::map<int, std::shared_ptr<View>> footers_;
  std::optional<IndexPath> selected_;
  // An integer rather than a flag, so update blocks can nest.
  int updateDepth_ = 0;
  std::vector<IndexPath> pendingDeletes_;
  std::vector<IndexPath> pendingInserts_;
};

}  // namespace kit
