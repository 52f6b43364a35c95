#include "session/AccountPatternLock.h"

#include "api/CheckNetwork.h"
#include "api/SessionMark.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "session/AccountCoreDataHelper.h"
#include "ui/KTAppComponentManager.h"

namespace kestrova {

std::shared_ptr<kit::ViewController> appRootScreen() {
  const auto& delegate = kit::Application::shared().delegate();
  auto window = delegate ? delegate->window() : nullptr;
  if (!window) window = kit::Window::keyWindow();
  return window ? window->rootViewController() : nullptr;
}

namespace {

// Takes away the lock's own presentation: the screens it was laid over stay as they were.
void dismissLock(kit::ViewController& lock, bool animated, std::function<void()> completion = {}) {
  lock.dismissViewController(animated, std::move(completion));
}

}  // namespace

std::shared_ptr<AccountPatternLock> AccountPatternLock::create(Hooks hooks) {
  std::shared_ptr<AccountPatternLock> lock(new AccountPatternLock());
  lock->hooks_ = std::move(hooks);
  return lock;
}

bool AccountPatternLock::isLockUp() const {
  auto lock = lock_.lock();
  auto* navigation = lock ? lock->navigationController() : nullptr;
  return navigation && navigation->presentingViewController() && !navigation->isBeingDismissed();
}

void AccountPatternLock::present(std::int32_t mode, bool canBeClosed, bool animated) {
  // A second lock would stay behind when the right pattern takes the first away.
  if (isLockUp()) return;
  auto root = appRootScreen();
  if (!root) return;
  auto lock = std::make_shared<DrawPatternLockViewController>();
  lock->setDrawMode(mode);
  lock->setCanBeClosed(canBeClosed);
  lock->setDelegate(weak_from_this());
  lock_ = lock;
  root->presentViewController(std::make_shared<XJNavigationController>(lock), animated);
  kit::NotificationCenter::defaultCenter().post(LockDidAppear_Notification);
}

void AccountPatternLock::checkPassword() {
  // A store another process holds cannot say whether there is a pattern: the lock shows rather than
  // letting the account in unchecked.
  if (!AccountCoreDataHelper::patternLockMayBeOn()) return;
  present(DrawPatternLockViewController::kDrawModeCheck, /*canBeClosed=*/false, /*animated=*/false);
}

void AccountPatternLock::createPassword() {
  if (AccountCoreDataHelper::currentPasswordState() != AccountCoreDataHelper::PatternState::none) return;
  // The offer after a login may be closed: the account goes on without a pattern.
  present(DrawPatternLockViewController::kDrawModeCreate, /*canBeClosed=*/true, /*animated=*/true);
}

void AccountPatternLock::showSaveFailedToast() {
  kit::Toast::show(kit::localizedString("password_save_failed"), kToastSeconds, kit::ToastPosition::Center);
}

void AccountPatternLock::showNoNetworkToast() {
  std::string text = kit::localizedString("no_network_string");
  if (text == "no_network_string") text.clear();
  kit::Toast::show(text, kToastSeconds, kit::ToastPosition::Center);
}

void AccountPatternLock::creatOrUpdateSuccessBy(DrawPatternLockViewController& controller,
                                                const std::string& key) {
  const bool stored = AccountCoreDataHelper::setCurrentPassword(key);
  dismissLock(controller, true);
  // Another process holding the keychain keeps the pattern out: the user hears so, rather than
  // trusting a lock that is not there.
  if (!stored) showSaveFailedToast();
}

void AccountPatternLock::ignorePasswordBy(DrawPatternLockViewController& controller) {
  AccountCoreDataHelper::setCurrentPassword(std::nullopt);
  dismissLock(controller, true);
}

void AccountPatternLock::withdrawCheck() {
  auto lock = lock_.lock();
  if (!lock || !isLockUp() || lock->drawMode() != DrawPatternLockViewController::kDrawModeCheck) return;
  dismissLock(*lock, false);
}

void AccountPatternLock::checkSuccessBy(DrawPatternLockViewController& controller) {
  if (cannotTellWhoIsLoggedIn()) openedWhileUntold_ = true;
  dismissLock(controller, true);
  if (CheckNetwork::checkNetWorkIsOk()) {
    if (hooks_.hasLogin && hooks_.hasLogin() && hooks_.updateAccountInfo) hooks_.updateAccountInfo();
  } else {
    showNoNetworkToast();
  }
}

void AccountPatternLock::needReloginBy(DrawPatternLockViewController& controller, bool isForgot) {
  if (!isForgot) kit::Toast::show(kTriesRunOutToast, kToastSeconds, kit::ToastPosition::Center);
  if (hooks_.logoutAccount) hooks_.logoutAccount();
  if (isForgot) {
    dismissLock(controller, false);
    if (hooks_.loginAccount) hooks_.loginAccount();
  } else {
    dismissLock(controller, true);
  }
  if (!CheckNetwork::checkNetWorkIsOk()) showNoNetworkToast();
}

}  // namespace kestrova
