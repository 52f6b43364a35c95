/*
 * Runs the card gate as one round trip followed by a few pushes. bindCard shows a progress overlay
 * and sends the account requests as a task. afterUserCompleteInfoRequest picks an alert or a
 * screen from the result and the entry kind. The pushed screens' delegate calls pop back to the
 * root controller, then tell the gate's delegate. Each step that shows or pushes something first
 * checks that the gate's session still goes on.
 */
#include "cards/AccountAndCardManager.h"

#include "base/Navigator.h"
#include "cards/KTBindCardViewController.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

// The gate's questions are about the account whichever screen started it (a public product page
// among them): they go when the session ends.
const kit::Asker kGateAsks = kit::Asker::app(true);

void showPlainAlert(const std::string& message) {
  // An alert with only a confirm button and no delegate, so nothing follows from its answer.
  auto alert = std::make_shared<KTAlertView>(kGateAsks, kit::localizedString("alert_title"), message,
                                             std::weak_ptr<kit::AlertViewDelegate>(),
                                             kit::localizedString("alert_confirm"));
  alert->show();
}

}  // namespace

std::shared_ptr<AccountAndCardManager> AccountAndCardManager::create() {
  // The gate is always held by a shared pointer, which weak_from_this and shared_from_this need in
  // the later steps.
  return std::make_shared<AccountAndCardManager>(Token{});
}

void AccountAndCardManager::bindCard() {
  kit::requireMainThread("the gate starts on the main thread");
  if (auto root = rootViewController()) kit::ProgressOverlay::showOn(*root->view(), true);
  // The reply is handed the gate only through a weak pointer, so the caller has to keep the gate
  // alive.
  kit::postTaskAndReply(weak_from_this(), [] { return doUserCompleteInfoRequest(); },
                        [](AccountAndCardManager& self, Checked checked) { self.afterUserCompleteInfoRequest(checked); });
}

AccountAndCardManager::Checked AccountAndCardManager::doUserCompleteInfoRequest() {
  auto authenticate = std::make_shared<KestrovaUserAuthenticateRequest>();
  authenticate->sendHttpRequest();
  // A failed authenticate request ends the check at once, and so does one that finds an
  // authentication; only otherwise is the complete-info request sent.
  if (authenticate->resultCode() != 0 || authenticate->hasFenzoAuthenticate()) return authenticate;
  auto completeInfo = std::make_shared<KestrovaUserCompleteInfoRequest>();
  completeInfo->sendHttpRequest();
  return completeInfo;
}

void AccountAndCardManager::afterUserCompleteInfoRequest(const Checked& checked) {
  // The overlay comes off before the session check, so it never stays on after a session change.
  if (auto root = rootViewController()) kit::ProgressOverlay::hideAllOn(*root->view(), true);
  // Asked for a user who has left: nothing of it is shown to the next one.
  if (!inItsSession()) return;
  const KestrovaRequest& request =
      std::visit([](const auto& r) -> const KestrovaRequest& { return *r; }, checked);
  if (request.resultCode() != 0) {
    showPlainAlert(request.retMsg());
    return;
  }
  std::weak_ptr<AccountAndCardManager> weak = weak_from_this();
  if (std::holds_alternative<std::shared_ptr<KestrovaUserAuthenticateRequest>>(checked)) {
    // The user has an account. The my-cards entry goes straight to the form, the real-name entry
    // gets nothing more, and every other entry is first asked whether to add a card. The alert's
    // second button (index 1) pushes the form.
    if (intoType_ == KTIntoTypeMyCards) {
      pushBindCard();
    } else if (intoType_ != KTIntoTypeRealName) {
      auto alert = std::make_shared<KTAlertView>(
          kGateAsks, kit::localizedString("alert_title"), "您尚未添加银行卡，无法完成支付",
          std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"添加"});
      alert->setHandler([weak](kit::AlertView&, int index) {
        if (auto self = weak.lock(); self && index == 1) self->pushBindCard();
      });
      alert->show();
    }
    return;
  }
  // Kept so that pushOpenAccount can read the complete-info item, which may happen only after the
  // alert is answered.
  recordRequest_ = std::get<std::shared_ptr<KestrovaUserCompleteInfoRequest>>(checked);
  if (intoType_ == KTIntoTypeRealName) {
    pushOpenAccount();
    return;
  }
  // Entries other than my-cards get a fixed prefix before the localized message.
  const std::string prefix = intoType_ == KTIntoTypeMyCards ? "" : "购买前";
  auto alert =
      std::make_shared<KTAlertView>(kGateAsks, kit::localizedString("alert_title"),
                                    prefix + kit::localizedString("string_alert_open_account_to_bind"),
                                    std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                    std::vector<std::string>{kit::localizedString("alert_confirm")});
  alert->setHandler([weak](kit::AlertView&, int index) {
    if (auto self = weak.lock(); self && index == 1) self->pushOpenAccount();
  });
  alert->show();
}

void AccountAndCardManager::pushBindCard() {
  auto root = rootViewController();
  // Checked again here because the alert's answer can come after the root screen, its navigation
  // controller or the session has gone.
  if (!root || !root->navigationController() || !inItsSession()) return;
  auto form = KTBindCardViewController::create();
  form->setHidesBottomBarWhenPushed(true);
  form->setIntoType(intoType_);
  form->setDelegate(std::static_pointer_cast<BindCardDelegate>(shared_from_this()));
  root->navigationController()->pushViewController(form, true);
}

void AccountAndCardManager::pushOpenAccount() {
  if (!inItsSession()) return;
  completeInfoItem_ = recordRequest_ ? recordRequest_->completeInfoItem() : nullptr;
  auto root = rootViewController();
  if (!root || !root->navigationController()) return;
  screens::OpenAccount setup;
  // Each flag is true only when the item exists and its field equals 2.
  setup.hasCompleted = completeInfoItem_ && completeInfoItem_->hasCompleted == 2;
  setup.hasAuthenticated = completeInfoItem_ && completeInfoItem_->hasAuthenticated == 2;
  setup.intoType = intoType_;
  setup.userCompleteInfo = completeInfoItem_;
  setup.delegate = std::static_pointer_cast<OpenAccountDelegate>(shared_from_this());
  // The account-opening screen belongs to the identity screens; without it a user without an
  // account is told so and nothing is pushed.
  auto screen = openScreen(setup);
  if (!screen) {
    showPlainAlert("暂不支持在此开户");
    return;
  }
  screen->setHidesBottomBarWhenPushed(true);
  root->navigationController()->pushViewController(screen, true);
}

void AccountAndCardManager::popBack(bool animated) {
  auto root = rootViewController();
  // Pops everything above the root screen, the one that started the gate, so the form and any
  // screens it pushed go in one step.
  if (root && root->navigationController()) root->navigationController()->popToViewController(root.get(), animated);
}

std::shared_ptr<AccountAndCardManagerDelegate> AccountAndCardManager::sessionDelegate() const {
  // A form of an ended session still goes back, but what was to follow it was the other user's.
  return inItsSession() ? delegate() : nullptr;
}

// Cancelling the form always animates; every other pop animates only for the real-name entry.
void AccountAndCardManager::cancelBindCardFromBindCard() { popBack(true); }

void AccountAndCardManager::successBindCardFromBindCard() {
  // The pop is asked for before the delegate is told.
  popBack(canPopWithAnination());
  if (auto d = sessionDelegate()) d->successBindCard();
}

void AccountAndCardManager::errorBindCardFromBindCard() {
  popBack(canPopWithAnination());
  if (auto d = sessionDelegate()) d->errorBindCard();
}

// Cancelling from account opening tells the delegate nothing.
void AccountAndCardManager::cancelBindCardFromOpenAccount() { popBack(canPopWithAnination()); }

void AccountAndCardManager::successBindCardFromOpenAccount() {
  popBack(canPopWithAnination());
  if (auto d = sessionDelegate()) d->successBindCard();
}

void AccountAndCardManager::errorBindCardFromOpenAccount() {
  popBack(canPopWithAnination());
  if (auto d = sessionDelegate()) d->errorBindCard();
}

void AccountAndCardManager::successOpenAccount() {
  popBack(canPopWithAnination());
  if (auto d = sessionDelegate()) d->successOpenAccount();
}

}  // namespace kestrova
