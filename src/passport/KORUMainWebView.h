#pragma once
// The web view of the passport's login and registration pages: each load comes from the page cache
// when it holds the page, else from the network; a page whose body is a "<client>" XML document is
// a login result and ends in the login notifications; the page's navigation white list is kept.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "passport/KORULoginPlugin.h"
#include "passport/KORUWebView.h"

namespace koru {

class KORUMainWebView;

class KORUMainWebViewDelegate {
 public:
  virtual ~KORUMainWebViewDelegate() = default;
  virtual bool koruWebViewMainViewShouldStartLoad(KORUMainWebView& /*webView*/,
                                                  const kit::WebRequest& /*request*/,
                                                  kit::WebNavigationType /*type*/) {
    return true;
  }
  virtual void koruWebViewDidStartLoadFromNetwork(KORUMainWebView& /*webView*/) {}
  virtual void koruWebViewDidStartLoadFromCache(KORUMainWebView& /*webView*/) {}
  virtual void koruWebViewDidFinishLoadFromNetwork(KORUMainWebView& /*webView*/) {}
  virtual void koruWebViewDidFinishLoadFromCache(KORUMainWebView& /*webView*/) {}
  virtual void koruWebViewDidFailLoadFromNetWork(KORUMainWebView& /*webView*/, const kit::Error& /*error*/) {}
  virtual void koruWebViewDidFailLoadFromCache(KORUMainWebView& /*webView*/, const kit::Error& /*error*/) {}
};

class KORUMainWebView : public KORUWebView {
 public:
  static constexpr const char* kBodyScript = "document.body.innerHTML";
  static constexpr const char* kNavWhiteListScript = "window.Pass.client.getNavWhiteList()";
  static constexpr const char* kLoopEnabledScript = "window.koru_bridge.loopEnabled = true";

  struct NavWhiteEntry {
    std::string title;
    std::string url;
  };

  explicit KORUMainWebView(const kit::Rect& frame = kit::Rect());

  bool viewLoaded() const { return viewLoaded_; }
  bool isLoadingPage() const { return isLoading_; }
  bool isLoadCache() const { return isLoadCache_; }
  void setMainWebViewDelegate(std::weak_ptr<KORUMainWebViewDelegate> delegate) {
    mainWebViewDelegate_ = std::move(delegate);
  }
  std::shared_ptr<KORUMainWebViewDelegate> mainWebViewDelegate() const { return mainWebViewDelegate_.lock(); }
  const std::shared_ptr<KORULoginPlugin>& loginPlugin() const { return loginPlugin_; }

  void cancelAllRequest();

  const std::vector<NavWhiteEntry>& navWhiteInfo() const { return navWhiteInfo_; }
  // Entries without a text "url" are skipped; anything but a list empties the white list.
  void saveNavWhiteInfo(const kit::Value& list);
  // Same host, path and port as an entry.
  bool checkInWhiteList(const std::string& url) const;
  std::optional<std::string> titleForWhiteListURL(const std::string& url) const;

  // Reads a "<client>" login result and posts the login notifications; false when `body` is not one.
  static bool handleClientResult(const std::string& body);

  std::string className() const override { return "KORUMainWebView"; }

 protected:
  bool pageShouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type) override;
  void pageDidStartLoad() override;
  void pageDidFinishLoad() override;
  void pageDidFailLoad(const kit::Error& error) override;

 private:
  const NavWhiteEntry* whiteListEntry(const std::string& url) const;

  bool viewLoaded_ = false;
  bool isLoading_ = false;
  bool isLoadCache_ = false;
  std::weak_ptr<KORUMainWebViewDelegate> mainWebViewDelegate_;
  std::vector<NavWhiteEntry> navWhiteInfo_;
  std::shared_ptr<KORULoginPlugin> loginPlugin_;
};

}  // namespace koru
