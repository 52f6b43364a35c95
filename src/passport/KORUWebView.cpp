#include "passport/KORUWebView.h"

#include <algorithm>
#include <cctype>

#include "kit/net/URL.h"
#include "kit/security/Digest.h"
#include "kit/ui/Application.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULogService.h"
#include "passport/KORUMainManager.h"
#include "passport/KoruUIDManager.h"
#include "passport/PassportHosts.h"

namespace koru {

// Receives the underlying view's callbacks; the view owns it, so the raw back pointer stays valid.
class KORUWebView::Bridge : public kit::WebViewDelegate {
 public:
  explicit Bridge(KORUWebView* view) : view_(view) {}
  bool webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                              kit::WebNavigationType type) override {
    return view_->shouldStartLoad(request, type);
  }
  void webViewDidStartLoad(kit::WebView&) override { view_->didStartLoad(); }
  void webViewDidFinishLoad(kit::WebView&) override { view_->pageDidFinishLoad(); }
  void webViewDidFailLoad(kit::WebView&, const kit::Error& error) override { view_->pageDidFailLoad(error); }

 private:
  KORUWebView* view_;
};

namespace {

// ASCII lower case; the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// compare at position 0 never throws, and a text shorter than the prefix compares unequal, so the
// result is false.
bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Value of one hex digit in either case, or -1, which makes stringByDecodingURLFormat keep a
// malformed escape as typed.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Commands whose use is counted in the operation log before they run.
const char* opLogKeyForCommand(const std::string& command) {
  // Linear scan over five pairs; any other command gives nullptr and nothing is logged.
  static const std::pair<const char*, const char*> kKeys[] = {
      {"action_social_sina_sso", "tl_sina_sso"},
      {"action_social_sina_weibo_webview", "tl_sina_weibo"},
      {"action_social_renren_webview", "tl_renren"},
      {"action_social_qzone_webview", "tl_qq"},
      {"action_social_tx_weibo_webview", "tl_tencent_weibo"},
  };
  for (const auto& [name, key] : kKeys) {
    if (command == name) return key;
  }
  return nullptr;
}

}  // namespace

KORUWebView::KORUWebView(const kit::Rect& frame) : kit::WebView(frame) { initialize(); }

KORUWebView::KORUWebView(std::shared_ptr<KORUPlugin> plugin) : kit::WebView(kit::Rect()) {
  initialize();
  addPlugin(std::move(plugin));
}

// The timer goes first so its callback, which captures this, cannot run during teardown; plugins
// are shared and may outlive the view, so their back pointers are cleared.
KORUWebView::~KORUWebView() {
  stopTimer();
  for (auto& plugin : plugins_) plugin->webView_ = nullptr;
}

// pushModule compares whole URLs, so each entry keeps out exactly that address and no variant with
// a query.
void KORUWebView::initialize() {
  // Third-party sign-in pages and blank pages are never pages of our own to return to.
  moduleStackBlackList_ = {
      "https://graph.qq.com/oauth2.0/authorize",        "https://graph.renren.com/oauth/authorize",
      "https://open.t.qq.com/cgi-bin/oauth2/authorize", "http://ui.ptlogin2.qq.com/cgi-bin/login",
      "https://api.weibo.com/oauth2/authorize",         "about:blank",
  };
  // The view holds the bridge for its own lifetime.
  bridge_ = std::make_shared<Bridge>(this);
  setDelegate(bridge_);
  // The timer is the view's member: it stops when the view goes.
  commandTimer_ = kit::Timer::scheduled(kCommandInterval, true, [this](kit::Timer&) { commandLoop(); });
}

void KORUWebView::stopTimer() {
  // The timer is scheduled only in initialize, so once this empty handle replaces it polling never
  // resumes and isPolling reads false.
  commandTimer_ = kit::TimerHandle();
}

void KORUWebView::willMoveToSuperview(kit::View* newSuperview) {
  // Polling stops only on leaving an existing superview; being added to a superview again does not
  // restart it.
  if (!newSuperview && superview()) stopTimer();
  kit::WebView::willMoveToSuperview(newSuperview);
}

void KORUWebView::addPlugin(std::shared_ptr<KORUPlugin> plugin) {
  // Null is ignored; duplicates are not checked, so a plugin added twice gets each command twice.
  if (!plugin) return;
  plugin->webView_ = this;
  plugins_.push_back(std::move(plugin));
}

// --- Loading -------------------------------------------------------------------------------------

void KORUWebView::load(const std::string& url) { loadWithCookies(url, {}); }

// Given cookies win by name, whatever the domain: given sid=a, with sid=b and lang=x stored, sends
// sid=a and lang=x.
void KORUWebView::load(const std::string& url, const std::vector<kit::Cookie>& cookies) {
  std::vector<kit::Cookie> all = cookies;
  for (const auto& stored : kit::CookieStorage::shared().allCookies()) {
    const bool given = std::any_of(cookies.begin(), cookies.end(),
                                   [&](const kit::Cookie& cookie) { return cookie.name == stored.name; });
    if (!given) all.push_back(stored);
  }
  loadWithCookies(url, std::move(all));
}

void KORUWebView::loadWithCookies(const std::string& url, std::vector<kit::Cookie> cookies) {
  // A URL ending in this marker is counted in the operation log and then loaded unchanged, marker
  // included.
  static constexpr std::string_view kShareMark = "#canshare_accounts";
  if (url.size() >= kShareMark.size() &&
      url.compare(url.size() - kShareMark.size(), kShareMark.size(), kShareMark) == 0) {
    KORULogService::sharedInstance().opLogByKey("ht_triggernum");
  }
  const std::string uid = KoruUIDManager::sharedInstance().readUIDValue();
  // No stored UID means no cuid cookie; otherwise the UID's MD5 hex is sent for the wap passport
  // host with path "/".
  if (!uid.empty()) {
    cookies.push_back(getCookie("cuid", kit::md5Hex(uid), passportHost(PassportHostKind::wap, 1), "/"));
  }
  kit::WebRequest request{url, {}};
  // The cookies travel with this request only; the shared storage is left as it is.
  if (!cookies.empty()) request.headers.emplace_back("Cookie", kit::CookieStorage::headerValue(cookies));
  loadRequest(request);
}

void KORUWebView::setCookie(const std::string& name, const std::string& value, const std::string& domain,
                            const std::string& path) {
  // Unlike load, this writes into the shared storage, so a later two-argument load adds it when no
  // given cookie has its name.
  kit::CookieStorage::shared().setCookie(getCookie(name, value, domain, path));
}

kit::Cookie KORUWebView::getCookie(const std::string& name, const std::string& value,
                                   const std::string& domain, const std::string& path) {
  // Only name, value, domain and path are set; other fields keep their defaults.
  kit::Cookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = domain;
  cookie.path = path;
  return cookie;
}

bool KORUWebView::historyBack() {
  // The module stack is popped before the check, so it shrinks even when there is no page history
  // and false is returned.
  popModule();
  if (!canGoBack()) return false;
  evaluateScript("history.go(-1)");
  return true;
}

// --- Module stack -------------------------------------------------------------------------------

void KORUWebView::pushModule(const kit::WebRequest& request) {
  const auto parsed = kit::parseURL(request.url);
  // Without a parsed URL the scheme is the lowercased text before the first ':', or the whole
  // lowercased URL when there is no ':'.
  const std::string scheme = parsed ? parsed->scheme : lower(request.url.substr(0, request.url.find(':')));
  if (scheme != "http" && scheme != "https") return;
  if (std::find(moduleStackBlackList_.begin(), moduleStackBlackList_.end(), request.url) !=
      moduleStackBlackList_.end()) {
    return;
  }
  // A revisited address moves to the top: [A, B, C] plus B gives [A, C, B].
  auto same = std::find_if(moduleStack_.begin(), moduleStack_.end(),
                           [&](const kit::WebRequest& held) { return held.url == request.url; });
  if (same != moduleStack_.end()) moduleStack_.erase(same);
  moduleStack_.push_back(request);
}

std::optional<kit::WebRequest> KORUWebView::popModule() {
  if (moduleStack_.empty()) return std::nullopt;
  kit::WebRequest top = moduleStack_.back();
  moduleStack_.pop_back();
  return top;
}

std::optional<kit::WebRequest> KORUWebView::topModule() const {
  if (moduleStack_.empty()) return std::nullopt;
  return moduleStack_.back();
}

// The top of the module stack, not the request now shown, which isTrustedPage reads instead.
std::optional<std::string> KORUWebView::currentURL() const {
  if (moduleStack_.empty()) return std::nullopt;
  return moduleStack_.back().url;
}

// --- Navigation ---------------------------------------------------------------------------------

bool KORUWebView::shouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type) {
  const std::string decoded = stringByDecodingURLFormat(request.url);
  if (startsWith(decoded, kBridgeScheme)) {
    // A page from anywhere else may not drive the bridge.
    if (!isTrustedPage()) return false;
    const std::string content = decoded.substr(std::string_view(kBridgeScheme).size());
    // "ready" carries no command and only triggers a fetch of the queue; returning false keeps the
    // page from navigating.
    if (content != "ready") handleCommandContent(content);
    fetchNativeMessages();
    return false;
  }
  // Addresses with this prefix go to the application's URL opener instead of this view.
  if (startsWith(decoded, "dederaviv")) {
    kit::Application::shared().openURL(request.url);
    return false;
  }
  // A vetoed request is never stored and never reaches the module stack; an approved one replaces
  // any earlier one not yet started.
  if (!pageShouldStartLoad(request, type)) return false;
  starting_ = request;
  return true;
}

void KORUWebView::didStartLoad() {
  // Reset after use, so a start without a preceding approval records nothing.
  if (starting_) pushModule(*starting_);
  starting_.reset();
  pageDidStartLoad();
}

bool KORUWebView::pageShouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type) {
  // The delegate is held weakly; once it is gone every page is allowed.
  if (auto delegate = webViewDelegate()) return delegate->koruWebViewShouldStartLoad(*this, request, type);
  return true;
}

void KORUWebView::pageDidStartLoad() {
  if (auto delegate = webViewDelegate()) delegate->koruWebViewDidStartLoad(*this);
}

void KORUWebView::pageDidFinishLoad() {
  if (auto delegate = webViewDelegate()) delegate->koruWebViewDidFinishLoad(*this);
}

void KORUWebView::pageDidFailLoad(const kit::Error& error) {
  if (auto delegate = webViewDelegate()) delegate->koruWebViewDidFailLoad(*this, error);
}

// --- Bridge -------------------------------------------------------------------------------------

bool KORUWebView::isPassportURL(const std::string& url) {
  const auto page = kit::parseURL(url);
  if (!page) return false;
  // Hosts are those of the current environment, so a page from another environment's host is not
  // trusted.
  const long environment = KORUMainManager::sharedManager().environmentType();
  for (PassportHostKind kind :
       {PassportHostKind::wap, PassportHostKind::passport, PassportHostKind::passportSsl}) {
    const auto host = kit::parseURL(passportBaseURL(kind, environment) + "/");
    if (host && host->scheme == page->scheme && host->host == page->host && host->port == page->port)
      return true;
  }
  return false;
}

bool KORUWebView::isTrustedPage() const {
  // Reads the request the underlying view is showing; none means untrusted.
  const auto& shown = request();
  return shown && isPassportURL(shown->url);
}

void KORUWebView::fetchNativeMessages() {
  if (!isTrustedPage()) return;
  const auto answer = KORUJSONUtility::objectFromJSONString(evaluateScript(kFetchCommandsScript));
  // Anything but a JSON array is dropped; inside it only string items run, in order.
  if (!answer || !answer->is_array()) return;
  auto keep = weak_from_this().lock();  // a command may close the screen holding this view
  for (const auto& item : *answer) {
    if (item.is_string()) handleCommandContent(item.get<std::string>());
  }
}

void KORUWebView::handleCommandContent(const std::string& content) {
  if (!isTrustedPage()) return;
  // The format is command/params/callback id, split at the first and last '/':
  // login/{"u":"a/b"}/12 gives login, {"u":"a/b"} and 12, so only the JSON part may hold '/'.
  const size_t first = content.find('/');
  const size_t last = content.rfind('/');
  // Without a parameters part the command is malformed.
  if (first == std::string::npos || first == last) return;
  KORUInvokeCommand command;
  command.command = content.substr(0, first);
  command.callBackId = content.substr(last + 1);
  // Params that fail to parse or are not an object leave paramsInfo at its default; the command
  // still runs.
  if (auto params = KORUJSONUtility::objectFromJSONString(content.substr(first + 1, last - first - 1));
      params && params->is_object()) {
    command.paramsInfo = std::move(*params);
  }
  if (const char* key = opLogKeyForCommand(command.command)) KORULogService::sharedInstance().opLogByKey(key);
  // A plugin may add or drop plugins while it runs.
  const auto plugins = plugins_;
  // Each plugin's invoke gets every command, in the order the plugins were added.
  for (const auto& plugin : plugins) plugin->invoke(command);
}

std::string KORUWebView::stringByDecodingURLFormat(const std::string& text) {
  // '+' becomes a space and %XX with two hex digits becomes that byte: "a%2Fb+c" gives "a/b c",
  // while "%G1" stays as typed.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace koru
