#include "kit/ui/WebView.h"

#include "kit/dispatch/Dispatch.h"
#include "kit/net/URL.h"
#include "kit/ui/Application.h"

namespace kit {

namespace {

// Schemes the view shows itself; everything else belongs to another app.
bool isPageScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "file" || scheme == "data";
}

std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

WebView::WebView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

WebView::~WebView() {
  if (loading_) loading_->clearDelegatesAndCancel();
}

void WebView::loadRequest(const WebRequest& request) { navigate(request, WebNavigationType::Other, true); }

void WebView::followLinkFromPage(const std::string& url, WebNavigationType type) {
  navigate(WebRequest{url, {}}, type, true);
}

void WebView::reload() {
  if (request_) navigate(*request_, WebNavigationType::Reload, false);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  --index_;
  navigate(history_[index_], WebNavigationType::BackForward, false);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  ++index_;
  navigate(history_[index_], WebNavigationType::BackForward, false);
}

void WebView::addToHistory(const WebRequest& request) {
  if (!history_.empty()) history_.resize(index_ + 1);
  history_.push_back(request);
  index_ = history_.size() - 1;
}

void WebView::navigate(const WebRequest& request, WebNavigationType type, bool record) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
  const std::string scheme = schemeOf(request.url);
  if (!isPageScheme(scheme)) {
    // Phone numbers, mail and other apps' addresses leave the app instead of loading here.
    Application::shared().openURL(request.url);
    return;
  }
  stopLoading();
  if (record) addToHistory(request);
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (scheme == "http" || scheme == "https") {
    startNetworkLoad(request);
    return;
  }
  // Local pages have no content of their own here; they finish on the next turn of the loop.
  auto weakSelf = std::weak_ptr<View>(keep);
  mainQueue().async([weakSelf, request] {
    if (auto self = std::static_pointer_cast<WebView>(weakSelf.lock())) self->finish(request, {});
  });
}

void WebView::startNetworkLoad(const WebRequest& request) {
  auto http = HttpRequest::make(request.url);
  for (const auto& [name, value] : request.headers) http->addHeader(name, value);
  http->setDefaultResponseEncoding(TextEncoding::kUTF8);
  std::weak_ptr<View> weak = shared_from_this();
  http->setCompletion([weak, request](HttpRequest& answer) {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self) return;
    self->loading_.reset();
    WebRequest shown = request;
    if (!answer.responseURL().empty()) shown.url = answer.responseURL();
    self->finish(shown, answer.responseString());
  });
  http->setFailure([weak](HttpRequest& answer) {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self) return;
    self->loading_.reset();
    const HttpError error = answer.error().value_or(HttpError{});
    self->fail(Error{kWebViewErrorDomain, error.urlErrorCode(), error.message});
  });
  loading_ = http;
  sent_.push_back(request);
  http->startAsynchronous();
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  const WebRequest request{baseURL.empty() ? std::string("about:blank") : baseURL, {}};
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, request, WebNavigationType::Other)) return;
  stopLoading();
  addToHistory(request);
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  std::weak_ptr<View> weak = keep;
  mainQueue().async([weak, request, html] {
    if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->finish(request, html);
  });
}

void WebView::stopLoading() {
  if (!loading_) return;
  loading_->clearDelegatesAndCancel();
  loading_.reset();
}

void WebView::finish(const WebRequest& request, std::string html) {
  request_ = request;
  html_ = std::move(html);
  setNeedsDisplay();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::fail(const Error& error) {
  if (auto d = delegate()) d->webViewDidFailLoad(*this, error);
}

std::string WebView::evaluateScript(const std::string& script) {
  scripts_.push_back(script);
  if (scriptHandler_) {
    if (auto answer = scriptHandler_(script)) return *answer;
  }
  auto it = answers_.find(script);
  return it == answers_.end() ? std::string() : it->second;
}

}  // namespace kit
