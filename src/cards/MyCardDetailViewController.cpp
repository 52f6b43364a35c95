/*
 * Shows the payment limits of one bound card, bankItem, as one table section per product in its
 * supportItemArray. initData copies that list before the first reload, and both the section
 * headers and the cells index it by section number. In each section row 0 gives the
 * single-transaction limit and any other row the daily limit. The navigation title stacks the bank
 * name above the tail text of the card number.
 */
#include "cards/MyCardDetailViewController.h"

#include <cstdio>

#include "api/AnswerReading.h"
#include "cards/CardProductLookup.h"
#include "cards/MyCardViewController.h"
#include "kit/ui/Label.h"

namespace kestrova {

namespace {
const kit::Color kBackground = kit::Color::white(239.0 / 255);
// The itemId that marks the section for the bank's own limits, which sectionTitle gives a fixed
// heading.
constexpr const char* kOwnLimitsId = "-1";
}  // namespace

void MyCardDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(kBackground);
  const auto bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, width, bounds.size.height - top));
  tableView_->setBackgroundColor(kBackground);
  auto self = std::static_pointer_cast<MyCardDetailViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  // initData has to run before reloadData so the sections are read from a filled supportArray_.
  initData();
  tableView_->reloadData();
  tableView_->setTableFooterView(std::make_shared<kit::View>(kit::Rect(0, 0, width, 1)));
  view()->addSubview(tableView_);

  // Without bankItem the bank name, and so the title, is empty.
  const std::string bankName = bankItem ? bankItem->bankName : std::string();
  setTitle(bankName);
  auto titleView = std::make_shared<kit::View>(kit::Rect(0, 0, 200, 44));
  titleView->setBackgroundColor(kit::Color::clear());
  auto nameLabel = std::make_shared<kit::Label>(kit::Rect(0, 2, 200, 24));
  nameLabel->setFont(kit::Font::system(17));
  nameLabel->setText(bankName);
  auto tailLabel = std::make_shared<kit::Label>(kit::Rect(0, 22, 200, 20));
  tailLabel->setFont(kit::Font::system(10));
  tailLabel->setText(MyCardViewController::tailText(bankItem ? bankItem->accountNumberDisplay : std::string()));
  for (const auto& label : {nameLabel, tailLabel}) {
    label->setTextColor(kit::Color::white());
    label->setBackgroundColor(kit::Color::clear());
    label->setTextAlignment(kit::TextAlignment::Center);
    titleView->addSubview(label);
  }
  navBarAddTitleView(titleView);
  bringNavigationBarToFront();
}

void MyCardDetailViewController::initData() {
  supportArray_.clear();
  // A missing bankItem or list leaves supportArray_ empty; copying the vector copies the item
  // pointers, not the items they point to.
  if (bankItem && bankItem->supportItemArray) supportArray_ = *bankItem->supportItemArray;
}

// The title is chosen in order: the own-limits id, then the item's own name, then the product name
// from cardProductFor, then a generic heading.
std::string MyCardDetailViewController::sectionTitle(const SupportProductItem& item) {
  if (item.itemId == kOwnLimitsId) return "消费金融和保险理财产品";
  if (!item.itemName.empty()) return item.itemName;
  if (auto product = cardProductFor(item.itemId); product && !product->productName.empty()) {
    return product->productName;
  }
  return "理财产品";
}

// Amounts are in fen, so 12345 becomes "123.45"; zero, negatives and anything at or above
// kNoUpperLimit read as unlimited.
std::string MyCardDetailViewController::limitText(double fen) {
  if (fen >= kNoUpperLimit || fen <= 0) return "无限额";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", fen / 100);
  return text;
}

std::shared_ptr<kit::View> MyCardDetailViewController::viewForHeader(kit::TableView&, int section) {
  const double width = view()->bounds().size.width;
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, 40));
  header->setBackgroundColor(kit::Color::white(239.0 / 255, 0.8));
  auto label = std::make_shared<kit::Label>(kit::Rect(15, 15, width - 30, 15));
  label->setFont(kit::Font::system(12));
  label->setTextColor(kit::Color::white(0.4));
  // .at ties header sections to supportArray_ and throws if the table asks for a section past its
  // end.
  label->setText(sectionTitle(*supportArray_.at(static_cast<size_t>(section))));
  header->addSubview(label);
  return header;
}

std::shared_ptr<kit::TableViewCell> MyCardDetailViewController::cellForRow(kit::TableView& tableView,
                                                                           kit::IndexPath indexPath) {
  auto cell = tableView.dequeueReusableCell("UITableViewCell");
  if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "UITableViewCell");
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(kit::Color::white());
  cell->contentView()->setBackgroundColor(kit::Color::white());
  const auto& item = *supportArray_.at(static_cast<size_t>(indexPath.section));
  auto& label = cell->textLabel();
  label->setFont(kit::Font::system(15));
  label->setTextColor(kit::Color::white(0.4));
  // Row 0 shows maxAmount and every other row dayAmount, both formatted by limitText.
  label->setText(indexPath.row == 0 ? "单笔限额(元):  " + limitText(item.maxAmount)
                                    : "每日限额(元):  " + limitText(item.dayAmount));
  return cell;
}

}  // namespace kestrova
