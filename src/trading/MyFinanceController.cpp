/*
 * Runs the my-finance screen. viewDidLoad builds the table, a hidden cover holding a retry view,
 * and observers for login, logout and asset-update results. viewWillAppear, a login, a retry and
 * those observers all go through the account manager's asset summary: didUpdateAccountAsset hands
 * the listed holdings to the data source, and the data source's completion rebuilds the header
 * (chart plus two totals) and the footer. profitChartViewController_ and numberHasJump_ last
 * across header rebuilds, and sessionDidEnd clears all of this state. Taps on the totals, the rows
 * and the footer button lead to the detail lists, a holding's screen or the delegate.
 */
#include "trading/MyFinanceController.h"

#include <algorithm>
#include <cfloat>

#include "api/CheckNetwork.h"
#include "base/Navigator.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "session/AccountManager.h"
#include "trading/MyAllDetailViewController.h"
#include "trading/MyFinanceDetailViewController.h"
#include "trading/TradingSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

using namespace trading;

namespace {

// The package's stretchable picture, or none.
kit::ImagePtr stretched(const std::string& name) {
  // Returns null when the package lacks the picture, so callers fall back to a plain colour image.
  auto image = packageImage(name);
  return image ? stretchableImageByCenter(*image) : nullptr;
}

}  // namespace

std::vector<std::shared_ptr<AccountItemAsset>> MyFinanceController::assetItemArray(
    const std::optional<std::vector<std::shared_ptr<AccountItemAsset>>>& items) {
  std::vector<std::shared_ptr<AccountItemAsset>> shown;
  // With no list the result is empty; null holdings and holdings whose itemDisplay is false are
  // skipped, and the order is kept.
  if (!items) return shown;
  for (const auto& item : *items) {
    if (item && item->itemDisplay) shown.push_back(item);
  }
  return shown;
}

void MyFinanceController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的理财");
  auto& root = *view();
  root.setBackgroundColor(kBackGrey);
  // Every closure holds a weak pointer to the screen, so a closure never keeps the screen alive,
  // and a call after the screen is gone does nothing.
  std::weak_ptr<MyFinanceController> weak = self();
  if (isInMenuFrame) {
    setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
      if (auto screen = weak.lock()) screen->menuAction();
    }));
  }
  // Subscribes one notification to a member function, calling it only while the screen still
  // exists.
  auto on = [this, weak](const char* name, void (MyFinanceController::*handler)()) {
    observeNotification(name, [weak, handler](const kit::Notification&) {
      if (auto screen = weak.lock()) ((*screen).*handler)();
    });
  };
  on(UserDidLogin_Notification, &MyFinanceController::didLoginAccount);
  on(UserDidLogout_Notification, &MyFinanceController::didLogoutAccount);
  on(AccountAssetDidUpdate_Notification, &MyFinanceController::didUpdateAccountAsset);
  on(AccountAssetDidUpdateFail_Notification, &MyFinanceController::didFailUpdateAccountAsset);

  const double top = heightNavBar();
  const double width = root.frame().size.width;
  const double height = root.frame().size.height - top;
  dataSource_ = std::make_shared<MyFinanceDataSource>();
  // The table fills the view below the navigation bar.
  financeTableView_ = std::make_shared<kit::TableView>(kit::Rect{0, top, width, height});
  financeTableView_->setBackgroundColor(kit::Color::clear());
  financeTableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  financeTableView_->setDataSource(dataSource_);
  // The screen is the table's delegate; row heights come from the data source through
  // heightForRow.
  financeTableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  // The header is empty until the first summary arrives.
  financeTableView_->setTableHeaderView(std::make_shared<kit::View>());
  root.addSubview(financeTableView_);

  // The cover has the table's frame and is shown only after a failed update, with the retry view
  // inside it.
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, top, width, height});
  coverView_->setBackgroundColor(kBackGrey);
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, width, 200});
  retryView_->setDelegate(std::static_pointer_cast<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);
  root.addSubview(coverView_);
  // Keeps the navigation bar above the table and the cover.
  bringNavigationBarToFront();
}

void MyFinanceController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto& manager = AccountManager::currentAccountManager();
  // Nothing is shown or fetched while logged out.
  if (!manager.hasLogin()) return;
  // A fresh card fetches its history anew with the next header.
  profitChartViewController_.reset();
  // Shows the cached summary at once, then asks for a fresh one. Its result arrives as an update
  // or failure notification.
  didUpdateAccountAsset();
  manager.updateAccountAsset();
}

void MyFinanceController::didUpdateAccountAsset() {
  // Removes the progress overlay a retry may have put up.
  kit::ProgressOverlay::hideAllOn(*view(), true);
  coverView_->setHidden(true);
  auto summary = AccountManager::currentAccountManager().accountAsset();
  // allAssetItemArray_ keeps every non-null holding for the total lists; assetItemArray_ keeps
  // only the listed ones, which become the rows.
  allAssetItemArray_.clear();
  if (summary && summary->assetItemArray) {
    for (const auto& item : *summary->assetItemArray) {
      if (item) allAssetItemArray_.push_back(item);
    }
  }
  assetItemArray_ = assetItemArray(summary ? summary->assetItemArray : std::nullopt);
  std::weak_ptr<MyFinanceController> weak = self();
  // The table reloads only in the completion, once the data source has taken the new rows.
  dataSource_->updateItems(assetItemArray_, 0, [weak] {
    if (auto screen = weak.lock()) screen->reloadTableView();
  });
}

void MyFinanceController::reloadTableView() {
  financeTableView_->reloadData();
  // The header and footer are built anew after each reload, which replaces both total views.
  financeTableView_->setTableHeaderView(headerView());
  financeTableView_->setTableFooterView(footerView());
}

// `fen` is an amount in hundredths. A value isPresentAmount rejects, such as the -DBL_MAX
// headerView passes when there is no summary, shows "--" at size 24.
void MyFinanceController::showTotal(MyFinanceButtonView& button, double fen) {
  auto& label = *button.detailLabel();
  label.setFont(kit::Font::system(24));
  if (!isPresentAmount(fen)) {
    label.setText("--");
    return;
  }
  // A large total shrinks its font until the final figure fits the button.
  const std::string final = kit::stringWithFormat("%.2f", fen / 100.0);
  // Tries sizes 24 down to 11 and keeps the first one at which the text fits; if none fits, the
  // label stays at 11. For example, 123456 is measured as "1234.56".
  for (double size = 24; size > 10; size -= 1) {
    label.setFont(kit::Font::system(size));
    if (kit::TextMetrics::measure(final, label.font()).width <= label.frame().size.width) break;
  }
  // The count-up from 0 plays only until numberHasJump_ is set; after that the figure is written
  // directly.
  if (numberHasJump_) {
    label.setText(kit::stringWithFormat("%.2f", fen / 100.0));
  } else {
    label.jumpNumberFrom(0, fen / 100.0);
  }
}

std::shared_ptr<kit::View> MyFinanceController::headerView() {
  const double width = view()->frame().size.width;
  auto header = std::make_shared<kit::View>(kit::Rect{0, 0, width, kHeaderHeight});
  header->setBackgroundColor(kit::Color::clear());
  // The chart controller is kept across header rebuilds. viewWillAppear, a retry, a login and the
  // end of a session drop it so the next header creates a fresh one.
  if (!profitChartViewController_) {
    profitChartViewController_ = MyProfitChartViewController::create({10, 10, width - 20, 281}, 0, std::nullopt, true);
  }
  header->addSubview(profitChartViewController_->view());

  const std::string unit = kit::localizedString("unit_money");
  // Each total takes half the inner card width: for w = 375 that is 177.5, with the asset total at
  // x 10 and the income total at x 187.5.
  const double half = (width - 20) / 2;
  auto makeTotal = [&](double x, const std::string& title, const char* normal, const char* pressed) {
    auto total = std::make_shared<MyFinanceButtonView>(kit::Rect{x, 291, half, 72});
    // The title's %s is replaced by the localized money unit.
    total->titleLabel()->setText(kit::stringWithFormat(title.c_str(), unit.c_str()));
    auto normalImage = stretched(normal);
    // Without the package picture, a 4 by 4 white image is used, and a grey of 232/255 when
    // pressed.
    total->setImage(normalImage ? normalImage : imageWithColor(kit::Color::white(), {4, 4}));
    auto pressedImage = stretched(pressed);
    total->setHighlightedImage(pressedImage ? pressedImage : imageWithColor(kit::Color::white(232 / 255.0), {4, 4}));
    total->setDelegate(std::static_pointer_cast<MyFinanceButtonViewDelegate>(self()));
    header->addSubview(total);
    return total;
  };
  totalAssetView_ = makeTotal(10, "总资产 (%s)", "img_default_card2_left_bottom", "img_f_card2_left_bottom");
  totalIncomeView_ = makeTotal(10 + half, "累计收益 (%s)", "img_default_card2_right_bottom", "img_f_card2_right_bottom");
  // A hairline runs along the top of the two totals and another between them.
  makeLine(*header, {10, 291, width - 20, 0.5}, kLineGrey);
  makeLine(*header, {10 + half, 291, 0.5, 72}, kLineGrey);

  auto summary = AccountManager::currentAccountManager().accountAsset();
  // With no summary both figures are -DBL_MAX, so showTotal prints "--".
  const double asset = summary ? summary->assetTotalAsset : -DBL_MAX;
  const double income = summary ? summary->assetTotalIncome : -DBL_MAX;
  showTotal(*totalAssetView_, asset);
  showTotal(*totalIncomeView_, income);
  // Only a counted-up income ends the counting: the next headers set the figures at once.
  if (isPresentAmount(income)) numberHasJump_ = true;

  // The caption appears only when there are rows, and it makes the header 39 taller: 363 becomes
  // 402.
  if (!assetItemArray_.empty()) {
    auto caption = makeLabel(*header, {10, 378, width - 10, 16}, 16, kDarkText);
    caption->setText("我购买的理财");
    header->setFrame({0, 0, width, kHeaderHeight + kCaptionExtra});
  }
  return header;
}

std::shared_ptr<kit::View> MyFinanceController::footerView() {
  const double width = view()->frame().size.width;
  // With rows, the footer is just a 10-point gap; without them, it holds the button that asks the
  // delegate for the products.
  if (!assetItemArray_.empty()) return std::make_shared<kit::View>(kit::Rect{0, 0, width, 10});
  auto footer = std::make_shared<kit::View>(kit::Rect{0, 0, width, 69});
  footer->setBackgroundColor(kit::Color::clear());
  auto button = makeRedButton({10, 15, width - 20, 44}, "我要赚钱");
  std::weak_ptr<MyFinanceController> weak = self();
  button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->showFinanceProducts();
  });
  footer->addSubview(button);
  return footer;
}

void MyFinanceController::showFinanceProducts() {
  // Nothing happens when no delegate is alive.
  if (auto listener = delegate.lock()) listener->didClickToShowFinanceProducts(*this);
}

void MyFinanceController::didClickFinanceButtonView(MyFinanceButtonView& button) {
  auto summary = AccountManager::currentAccountManager().accountAsset();
  // The income total opens list 0 only when the total income is above zero. The asset total opens
  // list 1 when any holding exists, listed or not.
  if (&button == totalIncomeView_.get()) {
    if (summary && summary->assetTotalIncome > 0) pushMyAllDetailWithIndex(0);
  } else if (&button == totalAssetView_.get()) {
    if (!allAssetItemArray_.empty()) pushMyAllDetailWithIndex(1);
  }
}

void MyFinanceController::pushMyAllDetailWithIndex(int index) {
  // Without a network the toast is shown and nothing is pushed.
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  auto lists = std::make_shared<MyAllDetailViewController>();
  lists->currentIndex = index;
  lists->setHoldings(allAssetItemArray_);
  if (auto* nav = navigationController()) nav->pushViewController(lists, true);
}

std::optional<double> MyFinanceController::heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  return dataSource_->heightForRow(tableView, indexPath);
}

void MyFinanceController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  // Rows follow the order of assetItemArray_, the list given to the data source, so an index
  // outside it is ignored.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= assetItemArray_.size()) return;
  auto holding = assetItemArray_[static_cast<size_t>(indexPath.row)];
  // Opening a holding acknowledges its new income.
  auto& defaults = kit::UserDefaults::standard();
  // A missing or non-object store is replaced with an empty dictionary. The holding's mark is set
  // to false rather than removed, so hasNewIncome hides its dot from then on.
  kit::Value marks = defaults.dictionaryForKey(kNewIncomeIndicatorKey).value_or(kit::Value::object());
  if (!marks.is_object()) marks = kit::Value::object();
  marks[holding->itemId] = false;
  defaults.setDictionary(kNewIncomeIndicatorKey, marks);
  defaults.synchronize();
  std::shared_ptr<kit::ViewController> screen;
  // An insurance holding opens its own feature's screen; without one, the holding detail like a fund's.
  if (holding->itemType == 3) screen = openScreen(screens::InsuranceHolding{holding});
  if (!screen) {
    auto detail = std::make_shared<MyFinanceDetailViewController>();
    detail->setItemAsset(holding);
    screen = detail;
  }
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// Shows progress and drops the chart so the rebuilt header fetches its history again; the result
// comes back through the update or failure notification.
void MyFinanceController::didClickToResty(RetryView&) {
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  kit::ProgressOverlay::showOn(*view(), true);
  profitChartViewController_.reset();
  AccountManager::currentAccountManager().updateAccountAsset();
}

void MyFinanceController::didFailUpdateAccountAsset() {
  // The toast appears only when there is no network, but the cover with the retry view is shown in
  // either case.
  if (!CheckNetwork::checkNetWorkIsOk()) showNoNetworkToast();
  kit::ProgressOverlay::hideAllOn(*view(), true);
  coverView_->setHidden(false);
}

void MyFinanceController::didLoginAccount() {
  // Only a screen that is loaded and in a window fetches here; otherwise viewWillAppear fetches
  // when the screen next appears.
  if (!isViewLoaded() || !view()->window()) return;
  auto& manager = AccountManager::currentAccountManager();
  if (!manager.hasLogin()) return;
  profitChartViewController_.reset();
  manager.updateAccountAsset();
}

void MyFinanceController::sessionDidEnd() {
  BaseViewController::sessionDidEnd();
  if (!isViewLoaded()) return;
  assetItemArray_.clear();
  allAssetItemArray_.clear();
  totalAssetView_.reset();
  totalIncomeView_.reset();
  profitChartViewController_.reset();
  // The next income total counts up again.
  numberHasJump_ = false;
  kit::ProgressOverlay::hideAllOn(*view(), false);
  coverView_->setHidden(true);
  // Rows laid out for the account a moment ago are dropped along with it.
  dataSource_ = std::make_shared<MyFinanceDataSource>();
  financeTableView_->setDataSource(dataSource_);
  financeTableView_->setTableHeaderView(std::make_shared<kit::View>());
  // Removes the footer, so no products button is left showing.
  financeTableView_->setTableFooterView(nullptr);
  financeTableView_->reloadData();
}

void MyFinanceController::didLogoutAccount() {
  auto* nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  // The stack is popped only when this screen is in it, and without animation.
  const bool inStack = std::any_of(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
  if (inStack) nav->popToRootViewController(false);
}

}  // namespace kestrova
