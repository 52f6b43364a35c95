#pragma once
// What the passport's login and registration screens share: the passport web view below the
// navigation bar with the app's bridge plugins, a progress overlay while a page comes from the
// network, and the not-found picture in place of a page that could not be loaded.

#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/ImageView.h"
#include "passport/KORUMainWebView.h"
#include "session/KORURegisterPlugin.h"

namespace kestrova {

class KORUWebPageViewController : public BaseViewController, public koru::KORUMainWebViewDelegate {
 public:
  // The login and registration pages stand outside any session.
  bool servesAccount() const override { return false; }
  static constexpr const char* kNotFoundImageName = "koru_404";

  ~KORUWebPageViewController() override;

  void viewDidLoad() override;

  // The web view, made on first use below the navigation bar.
  const std::shared_ptr<koru::KORUMainWebView>& mainWebView();
  // The not-found picture, made on first use, centred and hidden.
  const std::shared_ptr<kit::ImageView>& notFoundImgView();
  const std::shared_ptr<KORURegisterPlugin>& registerPlugin() const { return registerPlugin_; }
  double upOffset() const { return upOffset_; }

  // Places the web view (shifted down by upOffset) and turns bouncing off in its scroll views.
  virtual void configuration();
  // Installs the bridge plugins of the screen.
  virtual void initPlugins();
  // Starts loading the screen's page.
  virtual void goToLogin() = 0;
  void cancelAllRequest();
  void showNotFoundView();
  void hideNotFoundView();

  void koruWebViewDidStartLoadFromNetwork(koru::KORUMainWebView& webView) override;
  void koruWebViewDidStartLoadFromCache(koru::KORUMainWebView& webView) override;
  void koruWebViewDidFinishLoadFromNetwork(koru::KORUMainWebView& webView) override;
  void koruWebViewDidFinishLoadFromCache(koru::KORUMainWebView& webView) override;
  void koruWebViewDidFailLoadFromNetWork(koru::KORUMainWebView& webView, const kit::Error& error) override;
  void koruWebViewDidFailLoadFromCache(koru::KORUMainWebView& webView, const kit::Error& error) override;

 protected:
  std::shared_ptr<KORURegisterPlugin> registerPlugin_;

 private:
  std::shared_ptr<koru::KORUMainWebView> mainWebView_;
  std::shared_ptr<kit::ImageView> notFoundImgView_;
  double upOffset_ = 0;
};

}  // namespace kestrova
