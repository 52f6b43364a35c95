/*
 * Shows a fixed list of title and value pairs in a bordered, non-scrolling table. create stores
 * both arrays and loadView builds the table with this controller as its data source. cellForRow
 * fills a KTDFundDetailCell and gives it the shared value column. The cell's layoutSubviews then
 * re-centres the title and places the value at that column, up to two lines. The
 * updateWithValueArray overloads replace the data and reload; one of them also resizes the box to
 * the new number of values.
 */
#include "products/KTDFundDetailViewController.h"

#include <cmath>

#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Label.h"

namespace kestrova {

namespace {
const kit::Color kTitleGrey = kit::Color::white(102 / 255.0);
const kit::Color kValueGrey = kit::Color::white(49 / 255.0);
const kit::Color kLineGrey = kit::Color::white(239 / 255.0);
const kit::Color kBorderGrey = kit::Color::white(225 / 255.0);
// Room between the widest title and the values.
constexpr double kTitleGap = 12;
}  // namespace

KTDFundDetailCell::KTDFundDetailCell(std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  textLabel()->setFont(kit::Font::system(15));
  textLabel()->setTextColor(kTitleGrey);
  detailTextLabel()->setFont(kit::Font::system(15));
  detailTextLabel()->setTextColor(kValueGrey);
  // Up to two lines; layoutSubviews caps the frame at two line heights to match.
  detailTextLabel()->setNumberOfLines(2);
  detailTextLabel()->setTextAlignment(kit::TextAlignment::Left);
}

void KTDFundDetailCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double h = bounds().size.height;
  auto title = textLabel()->frame();
  // Re-centres the title vertically, whatever height the row has.
  title.origin.y = (h - title.size.height) / 2;
  textLabel()->setFrame(title);
  // The platform places the value against the right margin; the row keeps that edge and starts
  // the value at a fixed column so the values line up.
  auto value = detailTextLabel()->frame();
  // Keeps whichever right edge is further out, the platform's or the row width less kMargin.
  const double right = std::max(value.maxX(), bounds().size.width - kMargin);
  const double width = std::max(0.0, right - valueX);
  const auto size = kit::TextMetrics::measure(detailTextLabel()->text(), detailTextLabel()->font(), width,
                                              kit::LineBreakMode::WordWrap);
  // One glyph's height stands for a line. If it is 18, the value is at most 36 high and is centred
  // in the row.
  const double lineHeight = kit::TextMetrics::measure("国", detailTextLabel()->font(), width).height;
  const double height = std::min(std::ceil(size.height), std::ceil(lineHeight * 2));
  detailTextLabel()->setFrame({valueX, (h - height) / 2, width, height});
}

std::shared_ptr<KTDFundDetailViewController> KTDFundDetailViewController::create(
    const kit::Rect& frame, std::vector<std::string> titleArray, std::vector<std::string> valueArray) {
  auto controller = std::make_shared<KTDFundDetailViewController>();
  controller->frame_ = frame;
  controller->titleArray_ = std::move(titleArray);
  controller->valueArray_ = std::move(valueArray);
  return controller;
}

void KTDFundDetailViewController::loadView() {
  auto root = std::make_shared<kit::View>(frame_);
  root->setAutoresizingMask(kit::autoresizing::None);
  setView(root);
  // Inset 9 points on each side, matching the calculator card's inset on the same screen.
  tableView_ = std::make_shared<kit::TableView>(kit::Rect{9, 0, frame_.size.width - 18, frame_.size.height});
  tableView_->setBackgroundColor(kit::Color::white());
  tableView_->setCornerRadius(2);
  tableView_->setBorderWidth(0.5);
  tableView_->setBorderColor(kBorderGrey);
  tableView_->setClipsToBounds(true);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  // The table is only a display: no touches, no scrolling, and no built-in separators, since
  // cellForRow draws its own lines.
  tableView_->setUserInteractionEnabled(false);
  tableView_->setScrollEnabled(false);
  tableView_->setRowHeight(kRowHeight);
  tableView_->setDataSource(std::dynamic_pointer_cast<kit::TableViewDataSource>(shared_from_this()));
  root->addSubview(tableView_);
}

// Titles decide the row count; rows beyond the values show an empty value.
int KTDFundDetailViewController::numberOfRows(kit::TableView&, int) { return static_cast<int>(titleArray_.size()); }

std::shared_ptr<kit::TableViewCell> KTDFundDetailViewController::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath indexPath) {
  // A dequeued cell of another class casts to null and is replaced with a new one.
  auto cell = std::dynamic_pointer_cast<KTDFundDetailCell>(tableView.dequeueReusableCell("FundDetailCell"));
  const bool fresh = !cell;
  if (fresh) cell = std::make_shared<KTDFundDetailCell>();
  const auto row = static_cast<size_t>(indexPath.row);
  cell->textLabel()->setText(row < titleArray_.size() ? titleArray_[row] : std::string());
  cell->detailTextLabel()->setText(row < valueArray_.size() ? valueArray_[row] : std::string());
  // The values keep one column, clear of the longest title.
  double widest = 0;
  for (const auto& title : titleArray_)
    widest = std::max(widest, kit::TextMetrics::measure(title, cell->textLabel()->font()).width);
  // The column clears the widest title plus a 12-point gap, and never starts left of 120. For
  // example, if kMargin plus the widest title plus 12 comes to 140.3, the value starts at 141.
  cell->valueX =
      std::max(KTDFundDetailCell::kValueX, std::ceil(KTDFundDetailCell::kMargin + widest + kTitleGap));
  // The line is added only when the cell is created, so a reused cell does not gain a second line.
  // The last row gets none, leaving the border as its edge.
  if (fresh && row + 1 < titleArray_.size()) {
    auto line = std::make_shared<kit::View>(kit::Rect{10, kRowHeight - 0.5, tableView.frame().size.width - 20, 0.5});
    line->setBackgroundColor(kLineGrey);
    cell->addSubview(line);
  }
  return cell;
}

void KTDFundDetailViewController::updateWithValueArray(std::vector<std::string> valueArray) {
  valueArray_ = std::move(valueArray);
  // Calling view() forces loadView, so tableView_ exists before the reload.
  view();
  tableView_->reloadData();
}

void KTDFundDetailViewController::updateWithValueArray(std::vector<std::string> valueArray,
                                                       std::vector<std::string> titleArray) {
  valueArray_ = std::move(valueArray);
  titleArray_ = std::move(titleArray);
  auto frame = view()->frame();
  // The height follows the value count: four values make a 176-point box.
  frame.size.height = kRowHeight * static_cast<double>(valueArray_.size());
  view()->setFrame(frame);
  tableView_->setFrame({9, 0, frame.size.width - 18, frame.size.height});
  tableView_->reloadData();
}

}  // namespace kestrova
