#pragma once
// After a Weibo single sign-on, this page binds the Weibo account to a passport account: it loads the
// passport's binding page with the Weibo token, reads the login result the page ends with, and on
// success posts kOauthLoginNotification with the account and closes itself.
#include <memory>
#include <string>

#include "api/SessionMark.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

namespace kestrova {

class KORUSinaSSOLoginPlugin;

class SinaSSOViewController : public kit::ViewController, public kit::WebViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr const char* kTitle = "绑定瓦诺帐号";
  static constexpr const char* kLoadingText = "载入中...";
  static constexpr const char* kBadAnswerText = "请求返回错误！";
  static constexpr const char* kNoServerText = "连接不到服务器！！";
  static constexpr const char* kOfflineText = "您已经断开网络链接。";
  static constexpr const char* kLoadFailedText = "载入失败！";
  // The passport pages that end with a login result.
  static constexpr const char* kSsoLoginPath = "/phoenix/account/ssologin";
  static constexpr const char* kFinishBindPath = "/phoenix/account/finishbind";
  // The answer that the user cancelled the binding.
  static constexpr long kCancelledCode = 501;
  // What an "error_code" that is no whole number in range reads as: a failure.
  static constexpr long kUnreadableCode = -1;

  ~SinaSSOViewController() override;

  std::shared_ptr<KORUSinaSSOLoginPlugin> loginPlugin() const { return loginPlugin_.lock(); }
  void setLoginPlugin(std::weak_ptr<KORUSinaSSOLoginPlugin> plugin) { loginPlugin_ = std::move(plugin); }
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }
  const std::shared_ptr<kit::Label>& loadingLabel() const { return loadingLabel_; }
  const std::shared_ptr<kit::Button>& backButton() const { return backButton_; }

  // The binding page's address with the Weibo account's token and id; none without a binding
  // address from the hub.
  std::optional<std::string> bindingURL() const;

  void viewDidLoad() override;
  void initView();
  void doneBack();

  void webViewDidFinishLoad(kit::WebView& webView) override;
  void webViewDidFailLoad(kit::WebView& webView, const kit::Error& error) override;

  std::string className() const override { return "SinaSSOViewController"; }

 private:
  void readLoginResult();

  std::weak_ptr<KORUSinaSSOLoginPlugin> loginPlugin_;
  // The session the page was opened in: a login it reads later never replaces another one.
  SessionMark session_ = currentSessionMark();
  std::shared_ptr<kit::WebView> webView_;
  std::shared_ptr<kit::Label> loadingLabel_;
  std::shared_ptr<kit::View> navBar_;
  std::shared_ptr<kit::Button> backButton_;
};

}  // namespace kestrova
