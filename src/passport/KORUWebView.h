#pragma once
// The web view of the passport pages and its script bridge. The page queues commands and either
// navigates to "koru://<command>" or waits for the view's 0.2 s poll, which pulls the queue with
// "window.koru_bridge.fetchNativeCommands()". Each command goes to every plugin that serves it.
// Commands run only while the page shown comes from a passport host; any other page is ignored.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/CookieStorage.h"
#include "kit/ui/WebView.h"
#include "passport/KORUPlugin.h"

namespace koru {

class KORUWebView;

class KORUWebViewDelegate {
 public:
  virtual ~KORUWebViewDelegate() = default;
  virtual bool koruWebViewShouldStartLoad(KORUWebView& /*webView*/, const kit::WebRequest& /*request*/,
                                          kit::WebNavigationType /*type*/) {
    return true;
  }
  virtual void koruWebViewDidStartLoad(KORUWebView& /*webView*/) {}
  virtual void koruWebViewDidFinishLoad(KORUWebView& /*webView*/) {}
  virtual void koruWebViewDidFailLoad(KORUWebView& /*webView*/, const kit::Error& /*error*/) {}
};

class KORUWebView : public kit::WebView {
 public:
  static constexpr const char* kBridgeScheme = "koru://";
  static constexpr const char* kFetchCommandsScript = "window.koru_bridge.fetchNativeCommands()";
  static constexpr kit::Clock::Duration kCommandInterval = std::chrono::milliseconds(200);

  explicit KORUWebView(const kit::Rect& frame = kit::Rect());
  explicit KORUWebView(std::shared_ptr<KORUPlugin> plugin);
  ~KORUWebView() override;

  void addPlugin(std::shared_ptr<KORUPlugin> plugin);
  const std::vector<std::shared_ptr<KORUPlugin>>& plugins() const { return plugins_; }

  // Loads the page with the device cookie ("cuid") in the request's header.
  void load(const std::string& url);
  // The same with `cookies` first, then the shared cookies of other names.
  void load(const std::string& url, const std::vector<kit::Cookie>& cookies);

  static void setCookie(const std::string& name, const std::string& value, const std::string& domain,
                        const std::string& path);
  static kit::Cookie getCookie(const std::string& name, const std::string& value, const std::string& domain,
                               const std::string& path);

  // Pops the module stack; goes back in the page when it can.
  bool historyBack();

  // --- The stack of pages visited (most recent last; each address once).
  void pushModule(const kit::WebRequest& request);
  std::optional<kit::WebRequest> popModule();
  std::optional<kit::WebRequest> topModule() const;
  bool isEmptyStack() const { return moduleStack_.empty(); }
  void clearModuleStack() { moduleStack_.clear(); }
  std::optional<std::string> currentURL() const;
  std::optional<kit::WebRequest> currentURLRequest() const { return topModule(); }
  void addBlackListModule(const std::string& url) { moduleStackBlackList_.push_back(url); }
  const std::vector<kit::WebRequest>& moduleStack() const { return moduleStack_; }

  // --- The bridge.
  void fetchNativeMessages();
  void handleCommandContent(const std::string& content);
  void commandLoop() { fetchNativeMessages(); }
  // True when the page shown comes from one of the passport's hosts.
  bool isTrustedPage() const;
  static bool isPassportURL(const std::string& url);

  static std::string stringByDecodingURLFormat(const std::string& text);

  void stopTimer();
  bool isPolling() const { return static_cast<bool>(commandTimer_); }

  void setWebViewDelegate(std::weak_ptr<KORUWebViewDelegate> delegate) {
    webViewDelegate_ = std::move(delegate);
  }
  std::shared_ptr<KORUWebViewDelegate> webViewDelegate() const { return webViewDelegate_.lock(); }

  std::string className() const override { return "KORUWebView"; }
  void willMoveToSuperview(kit::View* newSuperview) override;

 protected:
  // What the view does with a page navigation that is not a bridge command, and with the load's
  // progress: by default the web-view delegate is asked and told. Subclasses put themselves first.
  virtual bool pageShouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type);
  virtual void pageDidStartLoad();
  virtual void pageDidFinishLoad();
  virtual void pageDidFailLoad(const kit::Error& error);

 private:
  class Bridge;
  void initialize();
  bool shouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type);
  void didStartLoad();
  void loadWithCookies(const std::string& url, std::vector<kit::Cookie> cookies);

  std::shared_ptr<Bridge> bridge_;
  std::vector<std::shared_ptr<KORUPlugin>> plugins_;
  std::vector<kit::WebRequest> moduleStack_;
  std::vector<std::string> moduleStackBlackList_;
  std::weak_ptr<KORUWebViewDelegate> webViewDelegate_;
  kit::TimerHandle commandTimer_;
  std::optional<kit::WebRequest> starting_;
};

}  // namespace koru
