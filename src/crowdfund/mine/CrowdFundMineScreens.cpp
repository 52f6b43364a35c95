#include "crowdfund/mine/CrowdFundMineScreens.h"

#include <functional>
#include <memory>

#include "app/UserCenterController.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "products/KTHomeViewController.h"

namespace kestrova {

namespace {

// "我要赚钱" on an empty list: each opener shows the crowdfunding products its own way.
class CrowdFundProductsShortcut : public MyCrowdFundControllerDelegate {
 public:
  explicit CrowdFundProductsShortcut(std::function<void(MyCrowdFundController&)> show) : show_(std::move(show)) {}
  void showCrowdFundProducts(MyCrowdFundController& sender) override {
    if (show_) show_(sender);
  }

 private:
  std::function<void(MyCrowdFundController&)> show_;
};

}  // namespace

void installCrowdFundMineScreens(UserCenterController& userCenter) {
  std::weak_ptr<UserCenterController> menu =
      std::static_pointer_cast<UserCenterController>(userCenter.shared_from_this());
  // The menu selects its home row and switches the home screen to its crowdfunding tab.
  auto fromMenu = std::make_shared<CrowdFundProductsShortcut>([menu](MyCrowdFundController& sender) {
    if (auto m = menu.lock()) m->showCrowdFundProducts(sender);
  });
  userCenter.setScreenFactory(UserCenterDestination::MyCrowdFund, [fromMenu]() -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundController>();
    screen->isInMenuFrame = true;
    screen->delegate = fromMenu;
    return screen;
  });

  // Pushed over the home screen: back to it, on its crowdfunding tab.
  std::weak_ptr<KTHomeViewController> home = std::dynamic_pointer_cast<KTHomeViewController>(userCenter.homeViewController());
  auto fromHome = std::make_shared<CrowdFundProductsShortcut>([home](MyCrowdFundController&) {
    if (auto h = home.lock()) h->showCrowdFundProductsAfterPop();
  });
  homeEntries().myCrowdFund = [fromHome]() -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundController>();
    screen->delegate = fromHome;
    return screen;
  };
}

}  // namespace kestrova
