/*
 * Turns data-source counts and delegate heights into cached per-section geometry in computeLayout.
 * On every layout or scroll, layoutCells fills the visible rect with cells from the data source
 * and sends rows that left it to a pool keyed by reuse identifier. computeLayout must run before
 * layoutCells whenever counts or sizes change, since layoutCells and every rect query read only
 * the cached sections. Headers and footers are cached per section and placed above the cells. Row
 * inserts and deletes are queued, grouped by beginUpdates/endUpdates, and applied by remapping
 * visible cells and the selection, falling back to a full reload when the data source disagrees.
 */
#include "kit/ui/TableView.h"

#include <algorithm>

#include "kit/ui/Label.h"

namespace kit {

// Grouped tables start with 10-point section headers and footers, plain ones with none.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 10 : 0),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 10 : 0) {
  // A short list can still be dragged and bounced vertically.
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::hex(0xEFEFF4) : Color::white());
}

// Clears each cell's back pointer, visible or pooled, so a cell kept elsewhere no longer refers to
// this table.
TableView::~TableView() {
  for (auto& [ip, cell] : visible_) cell->table_ = nullptr;
  for (auto& [id, cells] : pool_) {
    for (auto& cell : cells) cell->table_ = nullptr;
  }
}

// The same object serves as the scroll delegate; it is locked once here, so a delegate already
// gone leaves the scroll side without one.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  tableDelegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // Before the first load, layout waits for layoutSubviews to run reloadData.
  if (loaded_) {
    computeLayout();
    layoutCells();
  }
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) {
    computeLayout();
    layoutCells();
  }
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // Index 0 keeps the background behind everything; layoutCells starts cells above it.
    insertSubview(backgroundView_, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Cells

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  factories_[reuseIdentifier] = std::move(factory);
}

// Takes the most recently pooled cell and prepares it for reuse, otherwise builds one with the
// registered factory; with neither, returns null.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
  if (auto it = pool_.find(reuseIdentifier); it != pool_.end() && !it->second.empty()) {
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  if (auto it = factories_.find(reuseIdentifier); it != factories_.end() && it->second) {
    return it->second(reuseIdentifier);
  }
  return nullptr;
}

size_t TableView::pooledCellCount(const std::string& reuseIdentifier) const {
  auto it = pool_.find(reuseIdentifier);
  return it == pool_.end() ? 0 : it->second.size();
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& visibleCell, IndexPath indexPath, bool tellDelegate) {
  // `visibleCell` may be the entry erased below: hold the cell first.
  const std::shared_ptr<TableViewCell> cell = visibleCell;
  cell->removeFromSuperview();
  visible_.erase(indexPath);
  cell->table_ = nullptr;
  cell->setHighlighted(false);
  if (tellDelegate) {
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
  }
  // A cell with an empty reuse identifier is dropped instead of pooled.
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// ---------------------------------------------------------------------------------------------
// Data

void TableView::computeLayout() {
  // Walks sections top to bottom, accumulating y. Example: a 44-point table header, a plain titled
  // section and two rows of height 44 give section top 44, header 22, rows at 66 and 110, and
  // bottom 154.
  auto ds = dataSource();
  auto dg = delegate();
  // A negative section or row count is treated as zero.
  const int count = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
  sections_.assign(static_cast<size_t>(count), Section{});
  const double width = bounds().width();
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  // The least height a section with a title gets for its header or footer.
  const double titledHeader = style_ == TableViewStyle::Grouped ? 38 : 22;
  for (int s = 0; s < count; ++s) {
    Section& sec = sections_[static_cast<size_t>(s)];
    sec.rows = std::max(0, ds->numberOfRows(*this, s));
    sec.top = y;
    std::optional<double> header = dg ? dg->heightForHeader(*this, s) : std::nullopt;
    if (!header)
      header =
          ds->titleForHeader(*this, s) ? std::max(sectionHeaderHeight_, titledHeader) : sectionHeaderHeight_;
    sec.headerHeight = std::max(0.0, *header);
    y += sec.headerHeight;
    sec.rowTops.resize(static_cast<size_t>(sec.rows));
    sec.rowHeights.resize(static_cast<size_t>(sec.rows));
    for (int r = 0; r < sec.rows; ++r) {
      std::optional<double> h = dg ? dg->heightForRow(*this, IndexPath{s, r}) : std::nullopt;
      sec.rowTops[static_cast<size_t>(r)] = y;
      // Negative heights become zero.
      sec.rowHeights[static_cast<size_t>(r)] = std::max(0.0, h.value_or(rowHeight_));
      y += sec.rowHeights[static_cast<size_t>(r)];
    }
    std::optional<double> footer = dg ? dg->heightForFooter(*this, s) : std::nullopt;
    if (!footer)
      footer =
          ds->titleForFooter(*this, s) ? std::max(sectionFooterHeight_, titledHeader) : sectionFooterHeight_;
    sec.footerHeight = std::max(0.0, *footer);
    y += sec.footerHeight;
    sec.bottom = y;
  }
  if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, width, tableHeaderView_->frame().height()));
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect(0, y, width, tableFooterView_->frame().height()));
    y += tableFooterView_->frame().height();
  }
  // The content is exactly as wide as the view, so only vertical scrolling has range.
  setContentSize(Size{width, y});
}

void TableView::reloadData() {
  loaded_ = true;
  // Iterates a copy because enqueue erases from visible_; a full reload sends no
  // didEndDisplayingCell.
  const auto cells = visible_;
  for (auto& [ip, cell] : cells) enqueue(cell, ip, false);
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // A full reload always drops the selection.
  selected_.reset();
  computeLayout();
  layoutCells();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation) {
  if (!loaded_) {
    reloadData();
    return;
  }
  const auto cells = visible_;
  for (auto& [ip, cell] : cells) {
    // Only cells in the reloaded sections are recycled; layoutCells then asks the data source for
    // them again.
    if (sections.count(ip.section)) enqueue(cell, ip, true);
  }
  for (int s : sections) {
    if (auto it = headers_.find(s); it != headers_.end()) {
      it->second->removeFromSuperview();
      headers_.erase(it);
    }
    if (auto it = footers_.find(s); it != footers_.end()) {
      it->second->removeFromSuperview();
      footers_.erase(it);
    }
  }
  // A selection inside a reloaded section is dropped.
  if (selected_ && sections.count(selected_->section)) selected_.reset();
  computeLayout();
  layoutCells();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
  if (!loaded_) {
    reloadData();
    return;
  }
  for (auto& ip : rows) {
    // Recycling the visible cells for these rows makes layoutCells fetch fresh ones.
    if (auto it = visible_.find(ip); it != visible_.end()) enqueue(it->second, ip, true);
  }
  computeLayout();
  layoutCells();
}

void TableView::insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
  pendingInserts_.insert(pendingInserts_.end(), rows.begin(), rows.end());
  // Outside a beginUpdates block the change is applied at once.
  if (updateDepth_ == 0) endUpdatesNow();
}

void TableView::deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
  pendingDeletes_.insert(pendingDeletes_.end(), rows.begin(), rows.end());
  if (updateDepth_ == 0) endUpdatesNow();
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  // Only the outermost endUpdates applies the batch; one without a matching begin still applies
  // whatever is pending.
  if (updateDepth_ > 0 && --updateDepth_ > 0) return;
  endUpdatesNow();
}

void TableView::endUpdatesNow() {
  auto deletions = std::move(pendingDeletes_);
  auto insertions = std::move(pendingInserts_);
  // Clearing gives the moved-from vectors a known empty state for the next batch.
  pendingDeletes_.clear();
  pendingInserts_.clear();
  applyRowChanges(deletions, insertions);
}

// Builds, per section, where each old row ends up, then carries visible cells and the selection
// along. Example: 4 old rows, delete row 1, insert row 0, 4 new rows: the free slots are 1, 2, 3,
// so old rows 0, 2, 3 map to 1, 2, 3 and row 1 is gone.
void TableView::applyRowChanges(const std::vector<IndexPath>& deletions,
                                const std::vector<IndexPath>& insertions) {
  auto ds = dataSource();
  if (!loaded_ || !ds) {
    reloadData();
    return;
  }
  const int count = std::max(0, ds->numberOfSections(*this));
  // A change in section count cannot be remapped, so everything reloads.
  if (count != numberOfSections()) {
    reloadData();
    return;
  }
  // Old row -> new row, per section.
  std::vector<std::vector<int>> mapping(static_cast<size_t>(count));
  for (int s = 0; s < count; ++s) {
    const int oldRows = sections_[static_cast<size_t>(s)].rows;
    const int newRows = std::max(0, ds->numberOfRows(*this, s));
    std::set<int> deleted, inserted;
    for (auto& ip : deletions) {
      // Out-of-range rows are ignored, and duplicates collapse in the set.
      if (ip.section == s && ip.row >= 0 && ip.row < oldRows) deleted.insert(ip.row);
    }
    for (auto& ip : insertions) {
      if (ip.section == s && ip.row >= 0 && ip.row < newRows) inserted.insert(ip.row);
    }
    // The new count must equal the old count minus deletions plus insertions.
    if (newRows != oldRows - static_cast<int>(deleted.size()) + static_cast<int>(inserted.size())) {
      // The data source disagrees with the changes described: show what it says now.
      reloadData();
      return;
    }
    std::vector<int> slots;
    for (int r = 0; r < newRows; ++r) {
      if (!inserted.count(r)) slots.push_back(r);
    }
    auto& map = mapping[static_cast<size_t>(s)];
    map.assign(static_cast<size_t>(oldRows), -1);
    size_t k = 0;
    for (int r = 0; r < oldRows; ++r) {
      if (!deleted.count(r)) map[static_cast<size_t>(r)] = slots[k++];
    }
  }
  auto remap = [&](IndexPath ip) -> std::optional<IndexPath> {
    if (ip.section < 0 || ip.section >= count) return std::nullopt;
    const auto& map = mapping[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= map.size() || map[static_cast<size_t>(ip.row)] < 0)
      return std::nullopt;
    return IndexPath{ip.section, map[static_cast<size_t>(ip.row)]};
  };
  const auto cells = visible_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
  for (auto& [ip, cell] : cells) {
    if (auto next = remap(ip)) {
      // A surviving cell keeps its object under its new row; layoutCells moves its frame.
      moved[*next] = cell;
    } else {
      enqueue(cell, ip, true);
    }
  }
  visible_ = std::move(moved);
  // The selection follows its row, or clears if that row was deleted.
  if (selected_) selected_ = remap(*selected_);
  computeLayout();
  layoutCells();
}

// Answers from the cached layout, not from the data source.
int TableView::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return sections_[static_cast<size_t>(section)].rows;
}

// ---------------------------------------------------------------------------------------------
// Layout

bool TableView::validIndexPath(IndexPath ip) const {
  return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 &&
         ip.row < sections_[static_cast<size_t>(ip.section)].rows;
}

Rect TableView::rectForRow(IndexPath ip) const {
  if (!validIndexPath(ip)) return Rect();
  const Section& s = sections_[static_cast<size_t>(ip.section)];
  return Rect(0, s.rowTops[static_cast<size_t>(ip.row)], bounds().width(),
              s.rowHeights[static_cast<size_t>(ip.row)]);
}

Rect TableView::rectForSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.bottom - s.top);
}

Rect TableView::rectForHeader(int section) const {
  if (section < 0 || section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooter(int section) const {
  if (section < 0 || section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<size_t>(section)];
  return Rect(0, s.bottom - s.footerHeight, bounds().width(), s.footerHeight);
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) const {
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& sec = sections_[static_cast<size_t>(s)];
    if (point.y < sec.top || point.y >= sec.bottom) continue;
    for (int r = 0; r < sec.rows; ++r) {
      if (rectForRow({s, r}).contains(point)) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

// Finds only visible cells; a pooled cell gives no index path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (auto& [ip, c] : visible_) {
    if (c.get() == &cell) return ip;
  }
  return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (auto& [ip, cell] : visible_) cells.push_back(cell);
  return cells;
}

// In the map's key order.
std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> rows;
  for (auto& [ip, cell] : visible_) rows.push_back(ip);
  return rows;
}

std::shared_ptr<View> TableView::headerView(int section) const {
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerView(int section) const {
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

void TableView::layoutSubviews() {
  if (backgroundView_) backgroundView_->setFrame(bounds());
  // The first layout loads the data.
  if (!loaded_) {
    reloadData();
  } else {
    layoutCells();
  }
}

void TableView::didScroll() {
  // Cells are refreshed before the delegate hears of the scroll.
  if (loaded_) layoutCells();
  ScrollView::didScroll();
}

void TableView::boundsDidChange(const Rect& oldBounds) {
  if (loaded_ && oldBounds.size != bounds().size) {
    computeLayout();
    // When the origin also moved, the base class's didScroll already lays the cells out, so this
    // would repeat it.
    if (oldBounds.origin == bounds().origin) layoutCells();
  }
  ScrollView::boundsDidChange(oldBounds);
}

void TableView::layoutCells() {
  // Data source and delegate callbacks, or frame changes, can lead back here; the flag stops a
  // nested pass.
  if (layingOut_) return;
  layingOut_ = true;
  // Keeps the table alive while callbacks run.
  auto keep = weak_from_this().lock();
  auto ds = dataSource();
  // The bounds are the visible rect in content coordinates; insets are not added.
  const Rect visibleRect = bounds();
  std::set<IndexPath> wanted;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& sec = sections_[static_cast<size_t>(s)];
    // Sections wholly above or below the visible rect are skipped.
    if (sec.bottom <= visibleRect.minY() || sec.top >= visibleRect.maxY()) continue;
    for (int r = 0; r < sec.rows; ++r) {
      if (rectForRow({s, r}).intersects(visibleRect)) wanted.insert(IndexPath{s, r});
    }
  }
  const auto current = visible_;
  for (auto& [ip, cell] : current) {
    if (!wanted.count(ip)) enqueue(cell, ip, true);
  }
  // Cells start above the background view when there is one.
  const size_t cellBase = backgroundView_ ? 1 : 0;
  for (const IndexPath& ip : wanted) {
    if (auto it = visible_.find(ip); it != visible_.end()) {
      it->second->setFrame(rectForRow(ip));
      it->second->layoutIfNeeded();
      continue;
    }
    // Without a data source no new cells are made, but existing ones were still placed.
    if (!ds) break;
    auto cell = ds->cellForRow(*this, ip);
    // A null cell leaves its row empty for this pass.
    if (!cell) continue;
    cell->table_ = this;
    cell->setFrame(rectForRow(ip));
    cell->setHighlighted(false);
    // A reused cell gets this row's selection state, not its old one.
    cell->setSelected(selected_ == ip);
    insertSubview(cell, cellBase);
    visible_[ip] = cell;
    cell->layoutIfNeeded();
    if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
  }
  // Back to front: the table header, then the cells top to bottom (so the tree reads in row order),
  // then the section headers and footers above them.
  size_t index = cellBase;
  // Reorders back to front on every pass: table header, then cells in row order.
  if (tableHeaderView_ && tableHeaderView_->superview() == this) insertSubview(tableHeaderView_, index++);
  for (auto& [ip, cell] : visible_) insertSubview(cell, index++);
  for (int s = 0; s < numberOfSections(); ++s) {
    placeHeaderFooter(s, true, visibleRect);
    placeHeaderFooter(s, false, visibleRect);
  }
  layingOut_ = false;
}

// Builds a title view 22 points tall; placeHeaderFooter later sets its frame to the computed rect,
// and the label's flexible mask follows that size.
std::shared_ptr<View> TableView::makeTitleView(const std::string& title, bool header) const {
  auto view = std::make_shared<View>(Rect(0, 0, bounds().width(), 22));
  if (style_ == TableViewStyle::Plain) view->setBackgroundColor(Color::hex(0xF7F7F7));
  auto label = std::make_shared<Label>(
      Rect(TableViewCell::kMargin, 0, bounds().width() - 2 * TableViewCell::kMargin, 22));
  label->setText(title);
  label->setFont(style_ == TableViewStyle::Plain && header ? Font::boldSystem(14) : Font::system(14));
  label->setTextColor(style_ == TableViewStyle::Plain ? Color::black() : Color::hex(0x6D6D72));
  label->setAutoresizingMask(autoresizing::FlexibleSize);
  view->addSubview(label);
  return view;
}

void TableView::placeHeaderFooter(int section, bool header, const Rect& visibleRect) {
  auto& cache = header ? headers_ : footers_;
  Rect rect = header ? rectForHeader(section) : rectForFooter(section);
  auto existing = cache.find(section);
  // A zero-height header or footer is taken off screen but stays cached.
  if (rect.height() <= 0) {
    if (existing != cache.end()) existing->second->removeFromSuperview();
    return;
  }
  if (header && style_ == TableViewStyle::Plain) {
    // Plain headers stay at the top while their section is in view.
    const Section& sec = sections_[static_cast<size_t>(section)];
    // Example: section top 100, header 22, bottom 400, no footer, visible top 250 and no inset
    // give pinned 250 and limit 378, so the header sits at 250; at visible top 390 it is pushed up
    // to 378 by the section's end.
    const double pinned = visibleRect.minY() + contentInset().top;
    const double limit = sec.bottom - sec.footerHeight - rect.height();
    rect.origin.y = std::max(rect.y(), std::min(pinned, limit));
  }
  // A view off screen is removed but kept in the cache for reuse.
  if (!rect.intersects(visibleRect)) {
    if (existing != cache.end()) existing->second->removeFromSuperview();
    return;
  }
  std::shared_ptr<View> view = existing != cache.end() ? existing->second : nullptr;
  if (!view) {
    auto dg = delegate();
    auto ds = dataSource();
    view = dg ? (header ? dg->viewForHeader(*this, section) : dg->viewForFooter(*this, section)) : nullptr;
    if (!view && ds) {
      auto title = header ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
      if (title) view = makeTitleView(*title, header);
    }
    // With no custom view and no title nothing is cached, so it is asked again next layout.
    if (!view) return;
    cache[section] = view;
  }
  view->setFrame(rect);
  if (view->superview() != this) {
    // A newly shown view goes on top; one already present is brought to the front, keeping headers
    // and footers above the cells.
    addSubview(view);
  } else {
    bringSubviewToFront(view.get());
  }
}

// Top and Bottom align the row with the inset edges, Middle centres it in the area inside the
// insets, and None scrolls only if part of the row is hidden. Example: row y 500, height 44,
// bounds height 400 and no insets give Middle an offset of 322, then clamped.
void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated) {
  const Rect r = rectForRow(indexPath);
  // The rect was read before this check; an invalid row returns before it is used.
  if (!validIndexPath(indexPath)) return;
  const Rect b = bounds();
  const EdgeInsets& in = contentInset();
  const double visibleHeight = b.height() - in.top - in.bottom;
  double y = b.y();
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.y() - in.top;
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - in.top - visibleHeight / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - b.height() + in.bottom;
      break;
    case TableViewScrollPosition::None:
      if (r.y() < b.y() + in.top) {
        y = r.y() - in.top;
      } else if (r.maxY() > b.maxY() - in.bottom) {
        y = r.maxY() - b.height() + in.bottom;
      }
      break;
  }
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset(Point{b.x(), y}, animated);
}

// ---------------------------------------------------------------------------------------------
// Selection

void TableView::selectRow(std::optional<IndexPath> indexPath, bool, TableViewScrollPosition position) {
  if (selected_) {
    if (auto cell = cellForRow(*selected_)) cell->setSelected(false);
  }
  selected_ = (indexPath && validIndexPath(*indexPath)) ? indexPath : std::nullopt;
  if (!selected_) return;
  if (auto cell = cellForRow(*selected_)) cell->setSelected(true);
  // Any scroll requested here is not animated.
  if (position != TableViewScrollPosition::None) scrollToRow(*selected_, position, false);
}

void TableView::deselectRow(IndexPath indexPath, bool) {
  // Only the currently selected row can be deselected.
  if (selected_ != indexPath) return;
  selected_.reset();
  if (auto cell = cellForRow(indexPath)) cell->setSelected(false);
}

void TableView::cellTouchBegan(TableViewCell& cell) {
  auto ip = indexPathForCell(cell);
  // No highlight without selection allowed or for cells the table does not show.
  if (!ip || !allowsSelection_) return;
  if (auto d = delegate(); d && !d->shouldHighlightRow(*this, *ip)) return;
  cell.setHighlighted(true);
}

void TableView::cellTouchEnded(TableViewCell& cell) {
  // Keeps the table alive through the delegate callbacks below.
  auto keep = weak_from_this().lock();
  cell.setHighlighted(false);
  auto ip = indexPathForCell(cell);
  if (!ip || !allowsSelection_) return;
  auto d = delegate();
  if (d && !d->shouldHighlightRow(*this, *ip)) return;
  // willSelectRow may redirect to another row or veto with nullopt; with no delegate the touched
  // row is chosen.
  std::optional<IndexPath> target = d ? d->willSelectRow(*this, *ip) : ip;
  if (!target || !validIndexPath(*target)) return;
  // A different previous selection is deselected and reported first; tapping the selected row
  // again reselects it and sends didSelectRow again.
  if (selected_ && *selected_ != *target) {
    const IndexPath previous = *selected_;
    deselectRow(previous, false);
    if (d) d->didDeselectRow(*this, previous);
  }
  selectRow(target, false, TableViewScrollPosition::None);
  if (d) d->didSelectRow(*this, *target);
}

// A cancelled touch only removes the highlight; selection is unchanged.
void TableView::cellTouchCancelled(TableViewCell& cell) { cell.setHighlighted(false); }

}  // namespace kit
