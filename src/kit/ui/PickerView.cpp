/*
 * Builds a picker's wheels from a data source and a delegate that it holds only weakly.
 * reloadAllComponents asks for the component and row counts, loadComponent clamps each selection,
 * showRows makes views for the rows near the selection and placeRows stacks them so the selected
 * row sits on its column's middle. Layout, selectRow and reloadComponent do a full load first when
 * nothing has been loaded. A touch records where it began and which column it hit; on release the
 * selection moves and the delegate hears of it only when it changed.
 */
#include "kit/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/GestureRecognizer.h"

namespace kit {

PickerView::PickerView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::white());
  // Rows away from the middle reach above and below the bounds; clipping hides them.
  setClipsToBounds(true);
}

int PickerView::numberOfRows(int component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return components_[static_cast<size_t>(component)].rows;
}

void PickerView::reloadAllComponents() {
  loaded_ = true;
  auto ds = dataSource_.lock();
  // A missing data source counts as zero components, and a negative count becomes zero.
  const int count = ds ? std::max(0, ds->numberOfComponents(*this)) : 0;
  for (auto& c : components_) {
    for (auto& v : c.rowViews) v->removeFromSuperview();
  }
  // Old selections are saved by index before the components are replaced, so each surviving wheel
  // keeps its row; loadComponent then clamps it to the new row count.
  std::vector<int> selections;
  for (auto& c : components_) selections.push_back(c.selected);
  components_.assign(static_cast<size_t>(count), Component{});
  for (int i = 0; i < count; ++i) {
    if (static_cast<size_t>(i) < selections.size())
      components_[static_cast<size_t>(i)].selected = selections[static_cast<size_t>(i)];
    loadComponent(i);
  }
}

void PickerView::reloadComponent(int component) {
  // Before any full load components_ is empty, so a single-component reload does the full load
  // instead.
  if (!loaded_) {
    reloadAllComponents();
    return;
  }
  if (component < 0 || component >= numberOfComponents()) return;
  loadComponent(component);
}

void PickerView::loadComponent(int component) {
  auto ds = dataSource_.lock();
  Component& c = components_[static_cast<size_t>(component)];
  c.rows = ds ? std::max(0, ds->numberOfRows(*this, component)) : 0;
  // A selection of 7 with 5 rows becomes 4; a wheel with no rows keeps 0.
  c.selected = c.rows == 0 ? 0 : std::clamp(c.selected, 0, c.rows - 1);
  showRows(component);
}

void PickerView::selectRow(int row, int component, bool) {
  if (!loaded_) reloadAllComponents();
  if (component < 0 || component >= numberOfComponents()) return;
  Component& c = components_[static_cast<size_t>(component)];
  // The animated flag is unused: the rows jump straight to the new selection.
  c.selected = c.rows == 0 ? 0 : std::clamp(row, 0, c.rows - 1);
  showRows(component);
}

int PickerView::selectedRow(int component) const {
  if (component < 0 || component >= numberOfComponents()) return -1;
  const Component& c = components_[static_cast<size_t>(component)];
  return c.rows == 0 ? -1 : c.selected;
}

double PickerView::rowHeight(int component) const {
  auto d = delegate_.lock();
  auto h = d ? d->rowHeightForComponent(*const_cast<PickerView*>(this), component) : std::nullopt;
  // At least 1 point, so the divisions by the row height in touchesEnded never divide by zero.
  return std::max(1.0, h.value_or(kRowHeight));
}

Rect PickerView::rectForComponent(int component) const {
  const Rect b = bounds();
  const int count = numberOfComponents();
  if (component < 0 || component >= count) return Rect();
  auto d = delegate_.lock();
  std::vector<double> widths(static_cast<size_t>(count), -1);
  double fixed = 0;
  int flexible = 0;
  for (int i = 0; i < count; ++i) {
    auto w = d ? d->widthForComponent(*const_cast<PickerView*>(this), i) : std::nullopt;
    if (w) {
      widths[static_cast<size_t>(i)] = *w;
      fixed += *w;
    } else {
      ++flexible;
    }
  }
  // Columns with a delegate width keep it and the rest share what is left equally, the set
  // centred. Bounds 320 wide with widths {100, none, none}: share 110, total 320, column 2 at x
  // 210, width 110. When fixed widths exceed the bounds, share is 0 and the row overhangs both
  // sides evenly.
  const double share = flexible ? std::max(0.0, b.width() - fixed) / flexible : 0;
  const double total = fixed + share * flexible;
  double x = b.x() + (b.width() - total) / 2;
  for (int i = 0; i < count; ++i) {
    // -1 marks a column with no delegate width.
    const double w = widths[static_cast<size_t>(i)] >= 0 ? widths[static_cast<size_t>(i)] : share;
    if (i == component) return Rect(x, b.y(), w, b.height());
    x += w;
  }
  return Rect();
}

void PickerView::showRows(int component) {
  Component& c = components_[static_cast<size_t>(component)];
  // Row views are rebuilt on every call, never reused.
  for (auto& v : c.rowViews) v->removeFromSuperview();
  c.rowViews.clear();
  if (c.rows == 0) return;
  auto d = delegate_.lock();
  // Only rows within kRowsAround of the selection get views: selection 1 of 10 shows rows 0 to 4,
  // and firstShownRow records which row rowViews[0] is.
  c.firstShownRow = std::max(0, c.selected - kRowsAround);
  for (int r = c.firstShownRow; r <= std::min(c.rows - 1, c.selected + kRowsAround); ++r) {
    std::shared_ptr<View> view = d ? d->viewForRow(*this, r, component) : nullptr;
    if (!view) {
      auto label = std::make_shared<Label>();
      // Without a delegate view a label is made: the selected row larger and black, the others
      // dimmed white, tagged so placeRows can inset it.
      label->setText(d ? d->titleForRow(*this, r, component).value_or("") : "");
      label->setFont(Font::system(r == c.selected ? 20 : 18));
      label->setTextAlignment(TextAlignment::Center);
      label->setTextColor(r == c.selected ? Color::black() : Color::white(0.6));
      label->setTag(kTitleRowTag);
      view = label;
    }
    // Row views take no touches, so touches reach the picker itself.
    view->setUserInteractionEnabled(false);
    addSubview(view);
    c.rowViews.push_back(view);
  }
  placeRows(component);
}

void PickerView::placeRows(int component) {
  Component& c = components_[static_cast<size_t>(component)];
  const Rect column = rectForComponent(component);
  const double h = rowHeight(component);
  const double middle = column.midY();
  for (size_t i = 0; i < c.rowViews.size(); ++i) {
    const int r = c.firstShownRow + static_cast<int>(i);
    // Row r sits (r − selected) row heights from the middle: with h 32 and a column midY of 108,
    // the selected row spans 92 to 124 and the one above 60 to 92.
    Rect frame(column.x(), middle - h / 2 + (r - c.selected) * h, column.width(), h);
    // A title the wheel draws itself keeps clear of the column's sides (and so of the screen's edge).
    if (c.rowViews[i]->tag() == kTitleRowTag) frame = frame.insetBy(kTitleInset, 0);
    c.rowViews[i]->setFrame(frame);
  }
}

void PickerView::layoutSubviews() {
  if (!loaded_) {
    reloadAllComponents();
    return;
  }
  // Only re-places the existing row views; the data source is not asked again.
  for (int i = 0; i < numberOfComponents(); ++i) placeRows(i);
}

// The first column containing the point, or -1 for gaps and points outside.
int PickerView::componentAt(Point p) const {
  for (int i = 0; i < numberOfComponents(); ++i) {
    if (rectForComponent(i).contains(p)) return i;
  }
  return -1;
}

void PickerView::touchesBegan(const Touches& touches) {
  if (touches.empty()) return;
  touchStart_ = touches.front().locationIn(this);
  touchComponent_ = componentAt(touchStart_);
}

void PickerView::touchesEnded(const Touches& touches) {
  const int component = touchComponent_;
  // Cleared before any early return, so a release not preceded by a began in a column does
  // nothing.
  touchComponent_ = -1;
  if (component < 0 || touches.empty() || component >= numberOfComponents()) return;
  // Keeps the picker alive until this method returns, even if didSelectRow drops its other owners.
  auto keep = weak_from_this().lock();
  Component& c = components_[static_cast<size_t>(component)];
  if (c.rows == 0) return;
  const Point end = touches.front().locationIn(this);
  const double h = rowHeight(component);
  const double dy = end.y - touchStart_.y;
  int row;
  // With h 32, a move shorter than 8 points counts as a tap: a finger 40 points below the middle
  // gives lround(1.25) = 1, the next row. A drag of 70 points down gives lround(2.19) = 2, so the
  // selection moves two rows up.
  if (std::abs(dy) < h / 4) {
    // A tap: the row under the finger comes to the middle.
    row = c.selected + static_cast<int>(std::lround((end.y - rectForComponent(component).midY()) / h));
  } else {
    // A drag moves the wheel with the finger.
    row = c.selected - static_cast<int>(std::lround(dy / h));
  }
  row = std::clamp(row, 0, c.rows - 1);
  // No change, no new views and no delegate call.
  if (row == c.selected) return;
  c.selected = row;
  showRows(component);
  if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
}

bool PickerView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // Compares the recognizer's view with the picker by address.
  return recognizer.view() == this;
}

// Forgetting the column makes the next touchesEnded return at once.
void PickerView::touchesCancelled(const Touches&) { touchComponent_ = -1; }

}  // namespace kit
