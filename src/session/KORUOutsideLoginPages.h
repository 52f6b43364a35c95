#pragma once
// The passport's outside-account login pages (QQ, Sina Weibo, RenRen, Tencent Weibo): a bar of their
// own with a back button, the passport web view showing the outside service's login page, and the
// not-found picture when the page cannot be loaded. The web view reads the login result itself; the
// page never closes itself but on the back button.
#include <functional>
#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "passport/KORUMainWebView.h"

namespace kestrova {

// The bar these pages draw at the top: the title-bar picture, the title and a "返回" button that
// runs `onBack`. `backButton` receives the button.
std::shared_ptr<kit::View> makeOutsideLoginNavBar(const std::string& title, std::function<void()> onBack,
                                                  std::shared_ptr<kit::Button>* backButton = nullptr);

// What the four pages share; `Base` is the screen class each derives from.
template <class Base>
class KORUWebLoginPage : public Base, public koru::KORUMainWebViewDelegate {
 public:
  static constexpr double kBarHeight = 44;

  explicit KORUWebLoginPage(std::string url) : url_(std::move(url)) {}
  ~KORUWebLoginPage() override {
    if (mainWebView_) mainWebView_->setMainWebViewDelegate({});
  }

  const std::string& url() const { return url_; }
  virtual std::string pageTitle() const = 0;
  const std::shared_ptr<kit::View>& navBar() const { return navBar_; }
  const std::shared_ptr<kit::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<kit::ImageView>& notFoundImgView();
  const std::shared_ptr<koru::KORUMainWebView>& mainWebView();

  void viewDidLoad() override;
  void createNavBar();
  void goBack();
  void showNotFoundView();
  void hideNotFoundView();

  void koruWebViewDidStartLoadFromNetwork(koru::KORUMainWebView& webView) override;
  void koruWebViewDidStartLoadFromCache(koru::KORUMainWebView& webView) override;
  void koruWebViewDidFinishLoadFromNetwork(koru::KORUMainWebView& webView) override;
  void koruWebViewDidFailLoadFromNetWork(koru::KORUMainWebView& webView, const kit::Error& error) override;
  void koruWebViewDidFailLoadFromCache(koru::KORUMainWebView& webView, const kit::Error& error) override;

 private:
  std::string url_;
  std::shared_ptr<koru::KORUMainWebView> mainWebView_;
  std::shared_ptr<kit::View> navBar_;
  std::shared_ptr<kit::Button> backButton_;
  std::shared_ptr<kit::ImageView> notFoundImgView_;
};

class KORUQzoneLoginViewController : public KORUWebLoginPage<BaseViewController> {
 public:
  using KORUWebLoginPage::KORUWebLoginPage;
  std::string pageTitle() const override { return "腾讯QQ登录"; }
  std::string className() const override { return "KORUQzoneLoginViewController"; }
};

class KORUSinaWeiboLoginViewController : public KORUWebLoginPage<kit::ViewController> {
 public:
  using KORUWebLoginPage::KORUWebLoginPage;
  std::string pageTitle() const override { return "新浪微博登录"; }
  std::string className() const override { return "KORUSinaWeiboLoginViewController"; }
};

class KORURenRenLoginViewController : public KORUWebLoginPage<BaseViewController> {
 public:
  using KORUWebLoginPage::KORUWebLoginPage;
  std::string pageTitle() const override { return "人人网登录"; }
  std::string className() const override { return "KORURenRenLoginViewController"; }
};

class KORUTXWeiboLoginViewController : public KORUWebLoginPage<kit::ViewController> {
 public:
  using KORUWebLoginPage::KORUWebLoginPage;
  std::string pageTitle() const override { return "腾讯微博登录"; }
  std::string className() const override { return "KORUTXWeiboLoginViewController"; }
};

extern template class KORUWebLoginPage<BaseViewController>;
extern template class KORUWebLoginPage<kit::ViewController>;

}  // namespace kestrova
