/*
 * Sets three home-screen entries: the crowdfund detail, wired back to the user centre's home
 * screen; a web page, only if none is set yet; and the order confirmation. The detail's delegate
 * reaches the home screen through a weak pointer, so the entries never keep the home screen alive
 * and calls made after it is gone are dropped.
 */
#include "app/CrowdfundScreensInstaller.h"

#include "app/UserCenterController.h"
#include "base/KTWebViewController.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "products/KTHomeViewController.h"

namespace kestrova {

namespace {

// The home screen's side of a project detail it opened: buying and web pages go to the home
// screen; the detail closes itself.
class HomeDetailDelegate : public KTCrowfundDetailDelegate {
 public:
  explicit HomeDetailDelegate(std::weak_ptr<KTHomeViewController> home) : home_(std::move(home)) {}
  // Hiding the bar and going back are ignored here.
  void hideHomeNavAction(bool) override {}
  void backAction() override {}
  void detailProject(const std::string& url) override {
    if (auto home = home_.lock()) home->detailProject(url);
  }
  void morePackage(const std::string& url) override {
    if (auto home = home_.lock()) home->morePackage(url);
  }
  void buyPackage(std::shared_ptr<CrowdFundPackage> package) override {
    if (auto home = home_.lock()) home->buyPackage(std::move(package));
  }

 private:
  std::weak_ptr<KTHomeViewController> home_;
};

// The detail screen keeps its delegate weakly; this one lives as long as the screen.
class HomeCrowfundDetailVC : public KTCrowfundDetailVC {
 public:
  // Reports the base screen's class name, so anything that goes by className treats this subclass
  // as a plain KTCrowfundDetailVC.
  std::string className() const override { return "KTCrowfundDetailVC"; }
  std::shared_ptr<KTCrowfundDetailDelegate> homeDelegate;
};

}  // namespace

void installCrowdfundScreens(UserCenterController& userCenter) {
  // If the user centre's home screen is not a KTHomeViewController the cast gives null, the weak
  // pointer stays empty and the detail's calls go nowhere.
  std::weak_ptr<KTHomeViewController> home =
      std::dynamic_pointer_cast<KTHomeViewController>(userCenter.homeViewController());
  homeEntries().crowdfundDetail = [home](std::shared_ptr<CrowdFundProject> project) {
    auto detail = std::make_shared<HomeCrowfundDetailVC>();
    detail->setProject(std::move(project));
    detail->homeDelegate = std::make_shared<HomeDetailDelegate>(home);
    detail->setDelegate(detail->homeDelegate);
    return std::static_pointer_cast<kit::ViewController>(detail);
  };
  // A web-page entry already installed elsewhere is kept; the other two entries are always
  // replaced.
  if (!homeEntries().webPage) {
    homeEntries().webPage = [](const std::string& url, const std::string& title) {
      auto web = std::make_shared<KTWebViewController>();
      web->urlString = url;
      web->setTitle(title);
      return std::static_pointer_cast<kit::ViewController>(web);
    };
  }
  homeEntries().crowdfundOrder = [](std::shared_ptr<CrowdFundPackage> package, const std::string& projectId,
                                    const std::string& projectName) {
    return std::static_pointer_cast<kit::ViewController>(
        KTCrowfundConfirmOrderVC::create(std::move(package), projectId, projectName));
  };
}

}  // namespace kestrova
