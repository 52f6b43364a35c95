/*
 * Shows a one-row choice of the business a card is bound for, under a hint that names the public
 * site, with a "下一步" button in the table footer. The row at selectedIndex_ carries the check mark,
 * and a tap moves it. The button first checks the network, then hands the binding to a new
 * AccountAndCardManager with this screen as root and delegate. That manager's success callback is
 * passed on to the weak delegate set by whoever pushed this screen.
 */
#include "cards/MyCardSelectProductVC.h"

#include <cstdlib>

#include "api/ApiHosts.h"
#include "api/CheckNetwork.h"
#include "cards/MyCardSelectProductCell.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Label.h"
#include "kit/ui/Toast.h"

namespace kestrova {

namespace {
const kit::Color kBackground = kit::Color::white(239.0 / 255);
const kit::Color kRed = kit::Color::rgba(240.0 / 255, 34.0 / 255, 22.0 / 255);
constexpr const char* kSiteVariable = "KESTROVA_SITE_ADDRESS";
constexpr const char* kOnlyProduct = "消费金融和保险理财产品";
}  // namespace

std::string MyCardSelectProductVC::siteAddress() {
  // A set, non-empty KESTROVA_SITE_ADDRESS wins, and an empty value falls through to the default.
  if (const char* value = std::getenv(kSiteVariable); value && *value) return value;
  std::string host = apiHostName();
  if (host.rfind("api.", 0) == 0) host = host.substr(4);
  return "www." + host;
}

void MyCardSelectProductVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("选择绑卡业务类型");
  view()->setBackgroundColor(kBackground);
  // selectedIndex_ starts at 0, so this only product is checked without a tap.
  productArray_ = {kOnlyProduct};

  const auto bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, width, bounds.size.height - top));
  tableView_->setBackgroundColor(kBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);

  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, 50));
  auto hint = std::make_shared<kit::Label>(kit::Rect(10, 10, width - 20, 30));
  hint->setFont(kit::Font::system(12));
  hint->setTextColor(kit::Color::white(0.5));
  hint->setNumberOfLines(0);
  hint->setText("目前仅支持消费金融和保险理财产品的绑卡，更多操作请访问" + siteAddress());
  header->addSubview(hint);
  tableView_->setTableHeaderView(header);

  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 60));
  nextButton_ = std::make_shared<kit::Button>(kit::Rect(10, 20, width - 20, 40));
  nextButton_->setBackgroundColor(kRed);
  nextButton_->setCornerRadius(4);
  nextButton_->setTitle("下一步");
  nextButton_->setTitleColor(kit::Color::white());
  // The button keeps its action, so the action holds the screen weakly, and a tap after the screen
  // is gone does nothing.
  std::weak_ptr<MyCardSelectProductVC> weak = std::static_pointer_cast<MyCardSelectProductVC>(shared_from_this());
  nextButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->clickNextButton();
  });
  footer->addSubview(nextButton_);
  tableView_->setTableFooterView(footer);

  auto self = std::static_pointer_cast<MyCardSelectProductVC>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  bringNavigationBarToFront();
}

int MyCardSelectProductVC::numberOfRows(kit::TableView&, int) { return static_cast<int>(productArray_.size()); }

std::optional<double> MyCardSelectProductVC::heightForRow(kit::TableView&, kit::IndexPath) {
  return MyCardSelectProductCell::cellheight();
}

std::shared_ptr<kit::TableViewCell> MyCardSelectProductVC::cellForRow(kit::TableView& tableView,
                                                                      kit::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MyCardSelectProductCell>(
      tableView.dequeueReusableCell(MyCardSelectProductCell::kReuseIdentifier));
  // A cell is built on first use; a dequeued cell has its text and check set again below, since
  // both depend on the row.
  if (!cell) cell = std::make_shared<MyCardSelectProductCell>();
  cell->setProductString(productArray_.at(static_cast<size_t>(indexPath.row)));
  // The check state comes from selectedIndex_, so rows drawn again after scrolling show it
  // correctly.
  cell->setHasSelected(indexPath.row == selectedIndex_);
  return cell;
}

void MyCardSelectProductVC::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  // The old row is looked up in section 0, and it is unchecked only if the table returns a cell
  // for it. A row without one gets the right state from cellForRow when it is next drawn.
  if (selectedIndex_ >= 0) {
    if (auto old = std::dynamic_pointer_cast<MyCardSelectProductCell>(tableView.cellForRow({0, selectedIndex_}))) {
      old->setHasSelected(false);
    }
  }
  selectedIndex_ = indexPath.row;
  if (auto chosen = std::dynamic_pointer_cast<MyCardSelectProductCell>(tableView.cellForRow(indexPath))) {
    chosen->setHasSelected(true);
  }
}

void MyCardSelectProductVC::clickNextButton() {
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  // Each tap makes a new manager, held in accountCardManager_ so that it lives through the
  // binding, and its root controller is held weakly.
  accountCardManager_ = AccountAndCardManager::create();
  accountCardManager_->setRootViewController(weak_from_this());
  accountCardManager_->setDelegate(std::static_pointer_cast<MyCardSelectProductVC>(shared_from_this()));
  accountCardManager_->setIntoType(KTIntoTypeMyCards);
  accountCardManager_->bindCard();
}

void MyCardSelectProductVC::successBindCard() {
  // Nothing happens when the screen that pushed this one is gone.
  if (auto d = delegate.lock()) d->successBindCardFromSelect();
}

}  // namespace kestrova
