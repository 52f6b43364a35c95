#pragma once
// Optional bridge plugins of the login screen: login through QQ, Sina Weibo, RenRen or Tencent Weibo
// on the passport's outside-account pages, Sina Weibo single sign-on followed by the binding page,
// and login with the device token. The screen that installs one sets its loginViewController.
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ViewController.h"
#include "passport/KORUPlugin.h"
#include "session/SinaWeibo.h"

namespace kestrova {

class KORUOutsideLoginPlugin : public koru::KORUPlugin {
 public:
  // The login screen; not owned.
  std::shared_ptr<kit::ViewController> loginViewController() const { return loginViewController_.lock(); }
  void setLoginViewController(std::weak_ptr<kit::ViewController> controller) {
    loginViewController_ = std::move(controller);
  }

 protected:
  // Pushes a page made for the hub's address onto the login screen's navigation, then answers the
  // page at once.
  void openWebLoginPage(const koru::KORUInvokeCommand& command,
                        const std::shared_ptr<kit::ViewController>& page);

 private:
  std::weak_ptr<kit::ViewController> loginViewController_;
};

class KORUQzoneLoginPlugin : public KORUOutsideLoginPlugin {
 public:
  static constexpr const char* kCommand = "action_social_qzone_webview";
  KORUQzoneLoginPlugin();
};

class KORUSinaWeiboLoginPlugin : public KORUOutsideLoginPlugin {
 public:
  static constexpr const char* kCommand = "action_social_sina_weibo_webview";
  KORUSinaWeiboLoginPlugin();
};

class KORURenRenLoginPlugin : public KORUOutsideLoginPlugin {
 public:
  static constexpr const char* kCommand = "action_social_renren_webview";
  KORURenRenLoginPlugin();
};

class KORUTXWeiboLoginPlugin : public KORUOutsideLoginPlugin {
 public:
  static constexpr const char* kCommand = "action_social_tx_weibo_webview";
  KORUTXWeiboLoginPlugin();
};

class KORUSinaSSOLoginPlugin : public KORUOutsideLoginPlugin, public SinaWeiboDelegate {
 public:
  static constexpr const char* kCommand = "action_social_sina_sso";

  // One per process, made on first use; it follows the application's activity for its whole life.
  static std::shared_ptr<KORUSinaSSOLoginPlugin> sharedPlugin();
  ~KORUSinaSSOLoginPlugin() override;

  // The Weibo SDK's login object, made on first use; none when the SDK or its settings are missing.
  std::shared_ptr<SinaWeibo> sinaWeibo();
  const std::optional<koru::KORUInvokeCommand>& sinaSSOCommand() const { return sinaSSOCommand_; }

  void login();
  void applicationWillEnterForeground();
  void applicationDidBecomeActive();

  void sinaweiboDidLogIn(SinaWeibo& sinaweibo) override;
  void sinaweiboLogInDidFailWithError(SinaWeibo& sinaweibo, const kit::Error& error) override;

  // Forgets the login object, the command and the screen (tests).
  void resetForTesting();

 private:
  KORUSinaSSOLoginPlugin();
  void observeApplication();

  std::shared_ptr<SinaWeibo> sinaWeibo_;
  std::optional<koru::KORUInvokeCommand> sinaSSOCommand_;
  kit::ObserverToken willEnterForeground_;
  kit::ObserverToken didBecomeActive_;
};

class KORUDeviceTokenLoginPlugin : public KORUOutsideLoginPlugin {
 public:
  static constexpr const char* kCommand = "loginWithDeviceId";
  KORUDeviceTokenLoginPlugin();
};

}  // namespace kestrova
