#pragma once
// The web view stand-in. It loads pages over kit/net (or takes HTML text), asks its delegate before
// every navigation and before every hop of an HTTP redirect (a hop the delegate refuses ends the
// load quietly and is never fetched), reports start, finish and failure, keeps a back/forward
// history, and records the scripts the app evaluates. No script engine runs: a test or the simulator plays
// the page's side, by following a link from the page or by programming what a script answers. Addresses for
// other apps ("tel:", "mailto:", store links...) go to the application's open-URL record.
//
// What a person sees of a page: its headings and paragraphs as texts and its links (<a href> with
// their text) as tappable texts, top to bottom in a scroll view, so a page can be followed by hand.
// The one script it answers by itself is "document.body.innerHTML": the body of the page shown.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Error.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/View.h"

namespace kit {

class WebView;

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct WebRequest {
  std::string url;
  HttpHeaders headers;
  bool operator==(const WebRequest&) const = default;
};

// Failures carry this domain and the URL-loading error number (-1001 time-out, -1004 no connection...).
inline constexpr const char* kWebViewErrorDomain = "kit.web";

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before each navigation and each redirect hop (type Other); false stops it before anything
  // is loaded from that address.
  virtual bool webViewShouldStartLoad(WebView& /*webView*/, const WebRequest& /*request*/,
                                      WebNavigationType /*type*/) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
  virtual void webViewDidFailLoad(WebView& /*webView*/, const Error& /*error*/) {}
};

class WebView : public View {
 public:
  using ScriptHandler = std::function<std::optional<std::string>(const std::string& script)>;

  explicit WebView(const Rect& frame = Rect());
  ~WebView() override;

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

  void loadRequest(const WebRequest& request);
  void loadRequest(const std::string& url) { loadRequest(WebRequest{url, {}}); }
  // Shows `html` as a page at `baseURL` (about:blank when empty).
  void loadHTMLString(const std::string& html, const std::string& baseURL = "");
  void reload();
  // Ends the load in progress; its delegate hears nothing more of it.
  void stopLoading();
  bool isLoading() const { return loading_ != nullptr; }

  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < history_.size(); }
  void goBack();
  void goForward();

  // The page shown: its request (with the address it was finally answered from) and content.
  const std::optional<WebRequest>& request() const { return request_; }
  const std::string& pageHTML() const { return html_; }
  // Every request that went to the network, in order (for tests).
  const std::vector<WebRequest>& sentRequests() const { return sent_; }

  // --- Scripts: recorded in order; the answer is the programmed one, else "".
  std::string evaluateScript(const std::string& script);
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  void setScriptAnswer(const std::string& script, std::string answer) {
    answers_[script] = std::move(answer);
  }
  void setScriptHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }

  // --- The page's side: a link tapped or a form sent, or the page moving itself (script bridges
  // navigate to their own scheme this way).
  void followLinkFromPage(const std::string& url, WebNavigationType type = WebNavigationType::LinkClicked);

  // --- What the page shows, read from its HTML.
  struct PageItem {
    enum Kind { Heading, Text, Link };
    Kind kind = Text;
    std::string text;
    std::string href;  // links: the address as written in the page
    bool operator==(const PageItem&) const = default;
  };
  static std::vector<PageItem> readPage(const std::string& html);
  // The items of the page shown, and the view that shows them.
  const std::vector<PageItem>& pageItems() const { return pageItems_; }
  const std::shared_ptr<View>& pageView() const { return pageView_; }
  // A link's address made absolute against the page it is on; none for script links.
  static std::optional<std::string> resolveLink(const std::string& href, const std::string& pageURL);
  // The text between <body> and </body>, or the whole page without them.
  static std::string bodyOf(const std::string& html);

  std::string className() const override { return "WebView"; }

 private:
  // Runs one navigation; `record` adds it to the history (back/forward moves do not).
  void navigate(const WebRequest& request, WebNavigationType type, bool record);
  void startNetworkLoad(const WebRequest& request, int hops = 0);
  // A redirect answer of `from` to `location`: the delegate is asked, then the hop is loaded.
  void followRedirect(const WebRequest& from, const std::string& location, int hops);
  void finish(const WebRequest& request, std::string html);
  void fail(const Error& error);
  void addToHistory(const WebRequest& request);
  void showPage();

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<HttpRequest> loading_;
  std::optional<WebRequest> request_;
  std::string html_;
  std::vector<WebRequest> history_;
  size_t index_ = 0;
  std::vector<WebRequest> sent_;
  std::vector<std::string> scripts_;
  std::map<std::string, std::string> answers_;
  ScriptHandler scriptHandler_;
  std::vector<PageItem> pageItems_;
  std::shared_ptr<View> pageView_;
};

}  // namespace kit
