/*
 * Shows one holding in detail: a chart, a card with two figure cells and a rate footer, and a buy
 * and sell bar. viewDidLoad puts up progress and asks the finance manager for the product;
 * didLoadProduct stores it and builds the scroll content the first time, then slides the bar in.
 * The holding must be set with setItemAsset before the view loads, because every part reads
 * itemAsset_. Each appearance asks for a fresh asset summary, and the update notification
 * refreshes both cells with the matching holding. Scrolling hides the bar and stopping brings it
 * back, with displayFooter_ recording the result once each animation ends.
 */
#include "trading/MyFinanceDetailViewController.h"

#include "api/CheckNetwork.h"
#include "base/Navigator.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "products/KTProductRateViewController.h"
#include "session/AccountManager.h"
#include "trading/MyItemDetailViewController.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

void MyFinanceDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Clipping hides the bar while it waits just below the bottom edge.
  view()->setClipsToBounds(true);
  view()->setBackgroundColor(kBackGrey);
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->clickMoreButton();
  }));
  if (itemAsset_) setTitle(itemAsset_->itemName);
  observeNotification(AccountAssetDidUpdate_Notification, [weak](const kit::Notification&) {
    if (auto screen = weak.lock()) screen->didUpdateAccountAsset();
  });
  kit::ProgressOverlay::showOn(*view(), true);
  // With no holding an empty id is sent. The callback ignores the error, so a null product still
  // builds the screen.
  FinanceManager::sharedManager().updateFinacneDetailWithItemId(
      itemAsset_ ? itemAsset_->itemId : std::string(),
      [weak](const std::optional<kit::Error>&, std::shared_ptr<ProductItem> product) {
        if (auto screen = weak.lock()) screen->didLoadProduct(std::move(product));
      });
}

void MyFinanceDetailViewController::didLoadProduct(std::shared_ptr<ProductItem> product) {
  resultItem_ = std::move(product);
  // The views are built only once. A later product is only stored, and the sell button's state is
  // read from resultItem_ just during that build.
  if (!scrollView_) initView();
  footerDisplayAnimation();
  kit::ProgressOverlay::hideAllOn(*view(), true);
}

void MyFinanceDetailViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Asks on every appearance; the result arrives through the update notification.
  AccountManager::currentAccountManager().updateAccountAsset();
}

void MyFinanceDetailViewController::didUpdateAccountAsset() {
  auto summary = AccountManager::currentAccountManager().accountAsset();
  // Every holding whose id matches replaces itemAsset_ and refreshes the cells that exist; when
  // several match, the last one is kept.
  if (!summary || !summary->assetItemArray || !itemAsset_) return;
  for (const auto& holding : *summary->assetItemArray) {
    if (!holding || holding->itemId != itemAsset_->itemId) continue;
    itemAsset_ = holding;
    if (profitCell_) profitCell_->updateView(*holding);
    if (assetCell_) assetCell_->updateView(*holding);
  }
}

void MyFinanceDetailViewController::initView() {
  const double w = view()->frame().size.width, h = view()->frame().size.height, n = heightNavBar();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect{0, n, w, h - n});
  scrollView_->setBackgroundColor(kBackGrey);
  scrollView_->setDelegate(std::static_pointer_cast<kit::ScrollViewDelegate>(self()));
  // The content height is fixed, whatever the card holds.
  scrollView_->setContentSize({w, kContentHeight});
  view()->addSubview(scrollView_);
  initChartView();
  initTableView();
  initButtonFooter();
  bringNavigationBarToFront();
}

void MyFinanceDetailViewController::initChartView() {
  // The chart is created only once.
  if (profitChartViewController_) return;
  const double w = scrollView_->frame().size.width;
  profitChartViewController_ =
      MyProfitChartViewController::create({10, 10, w - 20, 281}, 0, itemAsset_ ? itemAsset_->itemId : std::string());
  scrollView_->addSubview(profitChartViewController_->view());
}

void MyFinanceDetailViewController::initTableView() {
  const double w = view()->frame().size.width;
  // The card starts 10 below the chart. Its height of 224 is two 77-point cells and the 70-point
  // rate footer at 154.
  const double top = profitChartViewController_->view()->frame().maxY() + 10;
  auto card = std::make_shared<kit::View>(kit::Rect{10, top, w - 20, 224});
  card->setClipsToBounds(true);
  card->setCornerRadius(2);
  card->setBorderWidth(0.5);
  card->setBorderColor(kBorderGrey);
  card->setBackgroundColor(kit::Color::white());
  scrollView_->addSubview(card);
  profitCell_ = addCellType(0, *card);
  assetCell_ = addCellType(1, *card);
  addFundFooterToView(*card);
}

std::shared_ptr<MFDFundCell> MyFinanceDetailViewController::addCellType(unsigned type, kit::View& card) {
  // Without a holding, the cell gets an empty holding record.
  auto cell = std::make_shared<MFDFundCell>(kit::Rect{0, 0, card.frame().size.width, 77}, type,
                                            itemAsset_ ? *itemAsset_ : AccountItemAsset{});
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  // Both cells get both callbacks: the asset one opens list 1 and the profit one opens list 0.
  cell->clickAsset = [weak] {
    if (auto screen = weak.lock()) screen->intoBuyAndIncomeDetailBy(1);
  };
  cell->clickProfit = [weak] {
    if (auto screen = weak.lock()) screen->intoBuyAndIncomeDetailBy(0);
  };
  card.addSubview(cell);
  return cell;
}

void MyFinanceDetailViewController::addFundFooterToView(kit::View& card) {
  fundFooter_ = std::make_shared<MFDFundFooterView>(kit::Rect{0, 154, card.frame().size.width, 70},
                                                    itemAsset_ ? *itemAsset_ : AccountItemAsset{});
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  fundFooter_->clickSevenRate = [weak] {
    if (auto screen = weak.lock()) screen->intoProductRateIsSevenDayRate(true);
  };
  fundFooter_->clickTenRate = [weak] {
    if (auto screen = weak.lock()) screen->intoProductRateIsSevenDayRate(false);
  };
  card.addSubview(fundFooter_);
}

void MyFinanceDetailViewController::initButtonFooter() {
  const double w = view()->frame().size.width, h = view()->frame().size.height;
  // The bar starts at y = h, just out of sight, until footerDisplayAnimation slides it up.
  footer_ = std::make_shared<MFDButtonFooterView>(kit::Rect{0, h, w, kBarHeight});
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  footer_->clickSell = [weak] {
    if (auto screen = weak.lock()) screen->intoSellVC();
  };
  footer_->clickBuy = [weak] {
    if (auto screen = weak.lock()) screen->intoBuyVC();
  };
  view()->addSubview(footer_);
  // Buying is disabled and titled sold out only when the catalogue lists this product with
  // productSold equal to 1. With no catalogue or no entry, buying stays enabled.
  const auto& catalogue = FinanceManager::sharedManager().financeDic();
  if (catalogue && itemAsset_) {
    auto product = catalogue->find(itemAsset_->itemId);
    if (product != catalogue->end() && product->second && product->second->productSold == 1) {
      footer_->buyButton()->setEnabled(false);
      footer_->buyButton()->setTitle(kit::localizedString("product_detail_buy_soldout_button_title"));
    }
  }
  // Selling is enabled only when the loaded product exists and allows selling.
  footer_->sellButton()->setEnabled(resultItem_ && resultItem_->canSell);
}

void MyFinanceDetailViewController::footerDisplayAnimation() {
  // Does nothing when the bar is already marked shown or not built yet; displayFooter_ changes
  // only when the animation completes.
  if (displayFooter_ || !footer_) return;
  const double w = view()->frame().size.width, h = view()->frame().size.height;
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  kit::View::animate(
      0.3, [footer = footer_, w, h] { footer->setFrame({0, h - kBarHeight, w, kBarHeight}); },
      [weak](bool) {
        if (auto screen = weak.lock()) screen->displayFooter_ = true;
      });
}

void MyFinanceDetailViewController::footerHideAnimation() {
  if (!displayFooter_ || !footer_) return;
  const double w = view()->frame().size.width, h = view()->frame().size.height;
  std::weak_ptr<MyFinanceDetailViewController> weak = self();
  // Slides the bar back to y = h, out of sight.
  kit::View::animate(
      0.3, [footer = footer_, w, h] { footer->setFrame({0, h, w, kBarHeight}); },
      [weak](bool) {
        if (auto screen = weak.lock()) screen->displayFooter_ = false;
      });
}

// Any scrolling hides the bar. It comes back when deceleration ends, or straight away when a drag
// ends with no deceleration.
void MyFinanceDetailViewController::scrollViewDidScroll(kit::ScrollView&) { footerHideAnimation(); }

void MyFinanceDetailViewController::scrollViewDidEndDecelerating(kit::ScrollView&) { footerDisplayAnimation(); }

void MyFinanceDetailViewController::scrollViewDidEndDragging(kit::ScrollView&, bool willDecelerate) {
  if (!willDecelerate) footerDisplayAnimation();
}

// The more button opens the same lists as the profit cell, at index 0.
void MyFinanceDetailViewController::clickMoreButton() { intoBuyAndIncomeDetailBy(0); }

void MyFinanceDetailViewController::push(const std::shared_ptr<kit::ViewController>& screen) {
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void MyFinanceDetailViewController::intoBuyAndIncomeDetailBy(int index) {
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  if (!itemAsset_) return;
  auto lists = std::make_shared<MyItemDetailViewController>();
  lists->itemID = itemAsset_->itemId;
  lists->itemName = itemAsset_->itemName;
  lists->currentIndex = index;
  // Index 0 and index 1 pick the list the lists screen opens at, the same pair the cells use.
  push(lists);
}

// `sevenDay` picks the seven-day rate view; false is sent by the footer's other rate control.
void MyFinanceDetailViewController::intoProductRateIsSevenDayRate(bool sevenDay) {
  if (!itemAsset_) return;
  auto rates = std::make_shared<KTProductRateViewController>();
  rates->setItemID(itemAsset_->itemId);
  rates->setIsSevenDayRate(sevenDay);
  rates->setTitle(itemAsset_->itemName);
  push(rates);
}

void MyFinanceDetailViewController::intoSellVC() {
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  if (!itemAsset_) return;
  auto screen = openScreen(screens::SellFund{itemAsset_->itemId, itemAsset_->itemName});
  // When openScreen has no sell screen, a three-second centred toast appears and nothing is
  // pushed.
  if (!screen) {
    kit::Toast::show(kit::localizedString("products_entry_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  push(screen);
  // The redeem event is logged with the item id only after the sell screen is pushed; buying logs
  // nothing.
  if (auto recorder = statisticsRecorder()) recorder->logEvent("f_redeem", itemAsset_->itemId);
}

void MyFinanceDetailViewController::intoBuyVC() {
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  if (!itemAsset_) return;
  auto screen = openScreen(screens::BuyFund{itemAsset_->itemId, itemAsset_->itemName});
  if (!screen) {
    kit::Toast::show(kit::localizedString("products_entry_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  push(screen);
}

}  // namespace kestrova
