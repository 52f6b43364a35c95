/*
 * Adds the owned-project behaviour to the crowdfunding detail screen: back and more buttons, and
 * an action sheet leading to the rights and transaction lists. It also stacks the header pieces
 * and handles buying. A purchase refreshes the account, binds a card first when none is bound,
 * then opens the order form. Callbacks hold the screen weakly through mine(), so a pending answer
 * does not keep a departed screen alive.
 */
#include "crowdfund/mine/MyCrowFundDetailVC.h"

#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "base/KTWebViewController.h"
#include "base/Navigator.h"
#include "base/XJNavigationBarView.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/CrowdfundUI.h"
#include "session/AccountManager.h"
#include "ui/KTActionSheet.h"
#include "ui/KTAlertView.h"

namespace kestrova {

std::shared_ptr<MyCrowFundDetailVC> MyCrowFundDetailVC::mine() {
  // Requires the screen to be owned by a shared_ptr; gives null if the object is not of this type.
  return std::dynamic_pointer_cast<MyCrowFundDetailVC>(shared_from_this());
}

void MyCrowFundDetailVC::viewDidLoad() {
  KTCrowfundDetailVC::viewDidLoad();
  initNavigationBar();
}

void MyCrowFundDetailVC::initNavigationBar() {
  // Weak captures keep the bar buttons from holding the screen alive.
  std::weak_ptr<MyCrowFundDetailVC> weak = mine();
  setLeftBarButton(XJNavigationBarView::backButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->backAction();
  }));
  setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->navMoreAction();
  }));
}

void MyCrowFundDetailVC::startAnimation() {
  const auto content = contentView_->frame().size;
  // The table fills the content view. Below it, the header pieces stack from the top with no gaps:
  // title at 0, then button, detail and footer, each at the previous one's bottom edge.
  tableView_->setFrame({0, 0, content.width, content.height});
  auto title = headerTitle_->frame();
  title.origin.y = 0;
  headerTitle_->setFrame(title);
  auto button = headerButton_->frame();
  button.origin.y = title.maxY();
  headerButton_->setFrame(button);
  auto detail = headerDetail_->frame();
  detail.origin.y = button.maxY();
  headerDetail_->setFrame(detail);
  auto footer = headerFooter_->frame();
  footer.origin.y = detail.maxY();
  headerFooter_->setFrame(footer);
  changeHeaderSuperView(*headerView_, 0);
}

void MyCrowFundDetailVC::endAnimationCompletion(std::function<void()>) {
  // The movie's address is cleared before the movie is dismissed; the screen then pops.
  headerTitle_->moviePlayer()->setContentURL("");
  headerTitle_->dismissMovie();
  if (auto* nav = navigationController()) nav->popViewController(true);
}

// --- Rights and transactions ------------------------------------------------------------------------

void MyCrowFundDetailVC::navMoreAction() {
  // Kept in sheet_ so the sheet outlives this call while it is shown; button 0 is the rights list
  // and button 1 the transaction list.
  sheet_ =
      std::make_shared<KTActionSheet>(*this, "", std::static_pointer_cast<kit::ActionSheetDelegate>(mine()),
                                      "取消", std::nullopt, std::vector<std::string>{"权益明细", "交易明细"});
  sheet_->showInView(*view());
}

void MyCrowFundDetailVC::actionSheetClickedButton(kit::ActionSheet&, int buttonIndex) {
  // Any other index, such as the cancel button, does nothing.
  if (buttonIndex == 0) clickIncome();
  if (buttonIndex == 1) clickTransaction();
}

void MyCrowFundDetailVC::clickIncome() { openItemDetail(0); }

void MyCrowFundDetailVC::clickTransaction() { openItemDetail(1); }

void MyCrowFundDetailVC::openItemDetail(unsigned index) {
  // Index 0 opens this project's rights list and index 1 its transaction list.
  auto screen = openScreen(screens::CrowdFundItemLists{project_->projectId, project_->name, index, false});
  if (!screen) {
    kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  if (auto* nav = navigationController(); nav && screen) nav->pushViewController(screen, true);
}

// --- Buying ------------------------------------------------------------------------------------------

std::string MyCrowFundDetailVC::purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package) {
  return crowdfundui::purchaseBlocker(project, package);
}

std::vector<std::shared_ptr<CrowdFundPackage>> MyCrowFundDetailVC::packages() const {
  std::vector<std::shared_ptr<CrowdFundPackage>> list;
  if (!packageDataSource_) return list;
  // Each itemAt result is dereferenced, so every index below count() must yield an item.
  for (int i = 0; i < packageDataSource_->count(); ++i) list.push_back(*packageDataSource_->itemAt(i));
  return list;
}

void MyCrowFundDetailVC::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  const auto* row = packageDataSource_->itemAt(indexPath.row);
  // A missing row or an empty package is ignored.
  if (!row || !*row) return;
  const std::string blocker = purchaseBlocker(*project_, **row);
  // A non-empty blocker text means the package cannot be bought now: the user sees the text and
  // nothing is sent.
  if (!blocker.empty()) return crowdfundui::checkToast(blocker);
  buyPackage(*row);
}

void MyCrowFundDetailVC::buyPackage(std::shared_ptr<CrowdFundPackage> package) {
  // The overlay is removed in the callback, and only while the screen still exists.
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyCrowFundDetailVC> weak = mine();
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak, package](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> info) {
        // Captures error by reference, which holds because it is only called inside this callback.
        // The message is the error's domain text, or a generic request error when there is no
        // error but also no info.
        auto showReason = [&error, weak] {
          auto alert = std::make_shared<KTAlertView>(
              weak.lock(), kit::localizedString("alert_title"),
              error ? error->domain : kit::localizedString("string_request_error"),
              std::weak_ptr<kit::AlertViewDelegate>(), kit::localizedString("alert_confirm"));
          alert->show();
        };
        auto s = weak.lock();
        if (s) kit::ProgressOverlay::hideAllOn(*s->view(), true);
        // The service ended the session: the account manager has logged out (this screen left
        // with the session) and asks for a login; the user still sees why the purchase stopped.
        if (error && error->code == KTResultCodeSessionInvalid) return showReason();
        // Asked for a user who has left: nothing to say to the next one.
        if (!s || (error && error->code == KTResultCodeSessionEnded)) return;
        if (error || !info) return showReason();
        // When no card is bound, the package is remembered and card binding starts;
        // successBindCard later picks the package up and continues to the order form.
        if (info->cardCustomNumber < 1) {
          s->accountCardManager_ = AccountAndCardManager::create();
          s->accountCardManager_->setRootViewController(std::static_pointer_cast<kit::ViewController>(s));
          s->accountCardManager_->setDelegate(std::static_pointer_cast<AccountAndCardManagerDelegate>(s));
          s->accountCardManager_->setIntoType(KTIntoTypeCrowdfund);
          s->buyPackage_ = package;
          s->accountCardManager_->bindCard();
          return;
        }
        s->pushOrderForm(package);
      });
}

void MyCrowFundDetailVC::successBindCard() {
  // Nothing happens when the binding did not start from a purchase.
  if (buyPackage_) pushOrderForm(buyPackage_);
}

void MyCrowFundDetailVC::pushOrderForm(std::shared_ptr<CrowdFundPackage> package) {
  // The form gets the package together with this project's id and name.
  auto form = openScreen(screens::CrowdfundOrder{package, project_->projectId, project_->name});
  if (!form) {
    kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  if (auto* nav = navigationController()) nav->pushViewController(form, true);
}

void MyCrowFundDetailVC::moreAction() { pushWebPage("/crowdfund/detail_", "项目简介"); }

void MyCrowFundDetailVC::clickMoreBy(CrowfundPackageCell&) {
  pushWebPage("/crowdfund/rights_", "制片人权益章");
}

void MyCrowFundDetailVC::pushWebPage(const std::string& prefix, const std::string& title) {
  auto web = std::make_shared<KTWebViewController>();
  // For example, prefix /crowdfund/detail_ and project id P1 give the resource base followed by
  // /crowdfund/detail_P1.html.
  web->urlString = resourceBaseAddress() + prefix + project_->projectId + ".html";
  web->setTitle(title);
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

}  // namespace kestrova
