/*
 * Builds the bank list screen: a grey table under the navigation bar with one MyCardTableViewCell
 * per entry of bankArray, and reports the tapped row to the delegate. The screen neither closes
 * itself nor changes selectIndex on a tap; what follows is up to the delegate.
 */
#include "cards/KTSupportCardViewController.h"

#include "cards/MyCardTableViewCell.h"

namespace kestrova {

void KTSupportCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("选择您的银行");
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  view()->setBackgroundColor(kit::Color::white(239.0 / 255));
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  tableView_->setBackgroundColor(kit::Color::white(239.0 / 255));
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.size.width, 15)));
  tableView_->setTableFooterView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.size.width, 15)));
  // shared_from_this throws unless the controller is already owned by a shared_ptr when
  // viewDidLoad runs; the same pointer then serves as the table's data source and delegate.
  auto self = std::dynamic_pointer_cast<KTSupportCardViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  bringNavigationBarToFront();
}

int KTSupportCardViewController::numberOfRows(kit::TableView&, int) { return static_cast<int>(bankArray.size()); }

std::shared_ptr<kit::TableViewCell> KTSupportCardViewController::cellForRow(kit::TableView& tableView,
                                                                            kit::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MyCardTableViewCell>(
      tableView.dequeueReusableCell(MyCardTableViewCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<MyCardTableViewCell>();
  // Row numbers come from numberOfRows, which reports bankArray.size(), so .at only throws if the
  // array shrinks without the table being reloaded.
  const auto& bank = *bankArray.at(static_cast<size_t>(indexPath.row));
  cell->bankName = bank.bankName;
  cell->bankCode = bank.bankCode;
  // Cells are dequeued and reused, so the card number is cleared each time; a bank row shows none.
  cell->cardNum = "";
  cell->sepratorState = MyCardTableViewCell::sepratorStateFor(indexPath.row, static_cast<int>(bankArray.size()));
  cell->updateCell();
  // Only the row equal to selectIndex is marked; the default -1 marks none.
  cell->setSelectCell(indexPath.row == selectIndex);
  return cell;
}

void KTSupportCardViewController::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  if (auto d = delegate.lock()) d->clickCardIndex(indexPath.row);
}

}  // namespace kestrova
