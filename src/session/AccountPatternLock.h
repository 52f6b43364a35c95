#pragma once
// The session owner's side of the pattern lock: it asks for the pattern when the lock is on, offers
// to create one after a login, stores or removes the pattern the lock hands back, and ends the session
// when the tries run out or the user forgot the pattern. The account manager owns one and installs
// its own login, logout and account-info operations as the hooks below.
#include <functional>
#include <memory>
#include <string>

#include "session/DrawPatternLockViewController.h"

namespace kestrova {

// The root screen of the app's own window (the application delegate's; the key window's when the
// app has made none), where the lock and the login page go: never an SDK's window, which may be key
// for a while and goes with its screen.
std::shared_ptr<kit::ViewController> appRootScreen();

class AccountPatternLock : public DrawPatternLockDelegate, public std::enable_shared_from_this<AccountPatternLock> {
 public:
  static constexpr const char* kTriesRunOutToast = "5次解锁失败，退出登录";
  static constexpr double kToastSeconds = 3.0;

  // What the account manager lends the lock. Unset hooks do nothing (hasLogin reads false).
  struct Hooks {
    std::function<void()> logoutAccount;
    std::function<void()> loginAccount;
    std::function<bool()> hasLogin;
    // Refreshes the account info, with no completion.
    std::function<void()> updateAccountInfo;
  };

  static std::shared_ptr<AccountPatternLock> create(Hooks hooks = {});

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // When the lock is switched on and the logged-in account has a pattern: the lock in check mode, with
  // no way back, over the app's root screen, without animation, then LockDidAppear_Notification.
  // Else nothing.
  void checkPassword();
  // When the logged-in account has no pattern: the lock in create mode, animated, then
  // LockDidAppear_Notification. Else nothing.
  void createPassword();

  // Takes a check-mode lock away, when one is up: the session it guarded turned out to be nobody's.
  void withdrawCheck();
  // Whether the right pattern opened a lock while the launch could not tell who is logged in (since
  // the last forget): the take-up that follows does not ask again.
  bool openedWhileUntold() const { return openedWhileUntold_; }
  void forgetOpenedWhileUntold() { openedWhileUntold_ = false; }

  // The lock presented last, while it is up.
  std::shared_ptr<DrawPatternLockViewController> lockViewController() const { return lock_.lock(); }

  void checkSuccessBy(DrawPatternLockViewController& controller) override;
  void creatOrUpdateSuccessBy(DrawPatternLockViewController& controller, const std::string& key) override;
  void ignorePasswordBy(DrawPatternLockViewController& controller) override;
  void needReloginBy(DrawPatternLockViewController& controller, bool isForgot) override;
  bool respondsToNeedRelogin() const override { return true; }

 private:
  AccountPatternLock() = default;
  // The lock is up at most once: while one of this owner's is on screen (and not on its way out),
  // neither checkPassword nor createPassword presents another.
  bool isLockUp() const;
  void present(std::int32_t mode, bool canBeClosed, bool animated);
  static void showNoNetworkToast();
  static void showSaveFailedToast();

  Hooks hooks_;
  std::weak_ptr<DrawPatternLockViewController> lock_;
  bool openedWhileUntold_ = false;
};

}  // namespace kestrova
