/*
 * Registers the factories that build the trading screens: my finance from the user centre's menu
 * and from the home entries, buy and sell from a holding's detail, and a holding's transactions
 * and ID-card upload from a purchase result. Each my-finance factory shares one relay that
 * forwards the products button to the user centre or its home screen. The relays hold the user
 * centre weakly, so screens built later do nothing once it is gone.
 */
#include "app/TradingScreens.h"

#include <functional>
#include <memory>
#include <utility>

#include "account/UploadCardViewController.h"
#include "app/UserCenterController.h"
#include "products/KTHomeViewController.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTSellMoneyViewController.h"
#include "trading/KTTransationResultViewController.h"
#include "trading/MyFinanceController.h"
#include "trading/MyFinanceDetailViewController.h"
#include "trading/MyItemDetailViewController.h"

namespace kestrova {

namespace {

// The ID-card upload opened from a purchase's result: however the customer leaves it, the
// result screen learns that the upload step is over.
class ResultUploadCardViewController : public UploadCardViewController, public UploadCardDelegate {
 public:
  explicit ResultUploadCardViewController(std::function<void()> finished) : finished_(std::move(finished)) {}
  void successUploadCard() override { finish(); }
  void cancelUploadCard() override { finish(); }

 private:
  void finish() {
    // Clearing the callback before calling it makes it run at most once, even if a cancel follows
    // a success.
    if (auto finished = std::exchange(finished_, nullptr)) finished();
  }
  std::function<void()> finished_;
};

// "我要赚钱" on my finance: from the side menu the user centre shows the fund products; from the
// home header the home screen goes back to itself and shows them.
class MenuFinanceRelay : public MyFinanceControllerDelegate {
 public:
  explicit MenuFinanceRelay(std::weak_ptr<UserCenterController> userCenter) : userCenter_(std::move(userCenter)) {}
  void didClickToShowFinanceProducts(MyFinanceController& controller) override {
    if (auto center = userCenter_.lock()) center->didClickToShowFinanceProducts(controller);
  }

 private:
  std::weak_ptr<UserCenterController> userCenter_;
};

class HomeFinanceRelay : public MyFinanceControllerDelegate {
 public:
  explicit HomeFinanceRelay(std::weak_ptr<UserCenterController> userCenter) : userCenter_(std::move(userCenter)) {}
  void didClickToShowFinanceProducts(MyFinanceController&) override {
    auto center = userCenter_.lock();
    // A home screen of another type, or none, makes the tap do nothing.
    auto home = center ? std::dynamic_pointer_cast<KTHomeViewController>(center->homeViewController()) : nullptr;
    if (home) home->didClickToShowFinanceProducts();
  }

 private:
  std::weak_ptr<UserCenterController> userCenter_;
};

}  // namespace

void installTradingScreens(UserCenterController& userCenter) {
  // userCenter must already be owned by a shared_ptr, or shared_from_this fails.
  std::weak_ptr<UserCenterController> weakCenter =
      std::static_pointer_cast<UserCenterController>(userCenter.shared_from_this());
  // One relay, kept alive by the factory, serves every screen it builds.
  auto menuRelay = std::make_shared<MenuFinanceRelay>(weakCenter);
  userCenter.setScreenFactory(UserCenterDestination::MyFinance, [menuRelay]() -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyFinanceController>();
    // Only the menu's version is marked as in the menu frame.
    screen->isInMenuFrame = true;
    screen->delegate = menuRelay;
    return screen;
  });
  auto homeRelay = std::make_shared<HomeFinanceRelay>(weakCenter);
  // The home's version has no menu flag and relays to the home screen.
  homeEntries().myFinance = [homeRelay]() -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyFinanceController>();
    screen->delegate = homeRelay;
    return screen;
  };
  // The home's buy entry, a holding's buy and sell bar, a result's link to the holding's
  // transactions and its ID-card upload.
  homeEntries().buyProduct = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    // No product, no screen.
    if (!product) return nullptr;
    return KTBuyViewController::create(product->itemId, product->productName);
  };
  MyFinanceDetailViewController::setBuyScreenFactory(
      [](const std::string& itemId, const std::string& title) -> std::shared_ptr<kit::ViewController> {
        return KTBuyViewController::create(itemId, title);
      });
  MyFinanceDetailViewController::setSellScreenFactory(
      [](const std::string& itemId, const std::string& title) -> std::shared_ptr<kit::ViewController> {
        return KTSellMoneyViewController::create(itemId, title);
      });
  KTTransationResultViewController::setDetailScreenFactory(
      [](const std::string& itemId, const std::string& itemName) -> std::shared_ptr<kit::ViewController> {
        auto screen = std::make_shared<MyItemDetailViewController>();
        screen->itemID = itemId;
        screen->itemName = itemName;
        screen->currentIndex = 1;
        return screen;
      });
  KTTransationResultViewController::setUploadScreenFactory(
      [](std::function<void()> finished) -> std::shared_ptr<kit::ViewController> {
        auto upload = std::make_shared<ResultUploadCardViewController>(std::move(finished));
        // The upload screen is its own delegate, so both success and cancel reach finish().
        upload->setDelegate(std::static_pointer_cast<UploadCardDelegate>(upload));
        return upload;
      });
}

}  // namespace kestrova
