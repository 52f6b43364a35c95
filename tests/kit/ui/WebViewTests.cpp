/*
 * Tests a web view against a local sample HTTP service and a recording delegate. The fixture
 * starts the service, attaches a delegate that logs each should-load question, start, finish and
 * failure, and `settle()` pumps the loop until loading ends. Tests set canned answers on the
 * service, load pages, follow links, redirects and history, then compare the event log and the
 * requests the service received. Parameterized suites check the static page reader and link
 * resolver without any network.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/WebView.h"
#include "sample-service/SampleService.h"

using kit::WebNavigationType;
using kit::WebRequest;
using kit::WebView;
using sampleservice::Answer;

namespace {

// Records the view's questions and reports; refuses what `refuse` matches.
class PageLog : public kit::WebViewDelegate {
 public:
  std::vector<std::string> events;
  std::function<bool(const WebRequest&)> refuse;
  // Each question is logged as "should <url> <type number>". The load is refused only when
  // `refuse` is set and matches; an unset `refuse` allows everything.
  bool webViewShouldStartLoad(WebView&, const WebRequest& request, WebNavigationType type) override {
    events.push_back("should " + request.url + " " + std::to_string(static_cast<int>(type)));
    return !(refuse && refuse(request));
  }
  void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(WebView& view) override { events.push_back("finish " + view.pageHTML()); }
  void webViewDidFailLoad(WebView&, const kit::Error& error) override {
    events.push_back("fail " + std::to_string(error.code));
  }
};

class WebViewTest : public UiTest {
 protected:
  WebViewTest() {
    EXPECT_TRUE(service.start());
    web->setDelegate(log);
  }
  std::string url(const std::string& path) const { return service.httpBase() + path; }
  // Waits through the tester's pump loop rather than the clock, because loads finish only when the
  // loop has run.
  bool settle() {
    return tester.pumpUntil([&] { return !web->isLoading(); });
  }

  sampleservice::SampleService service;
  std::shared_ptr<WebView> web = std::make_shared<WebView>(kit::Rect(0, 64, 320, 504));
  std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
};

// The navigation types as integers, matching how the delegate writes them into its log lines.
constexpr int kOther = static_cast<int>(WebNavigationType::Other);
constexpr int kLink = static_cast<int>(WebNavigationType::LinkClicked);
constexpr int kBack = static_cast<int>(WebNavigationType::BackForward);

}  // namespace

// `isLoading()` is already true when loadRequest returns, and the delegate is asked before start
// is reported. The request header passed in reaches the service.
TEST_F(WebViewTest, LoadsAPageWithItsHeadersAndReportsStartThenFinish) {
  service.on("GET", "/help/index.html",
             Answer{200, {{"Content-Type", "text/html; charset=utf-8"}}, "<p>帮助</p>"});
  web->loadRequest(WebRequest{url("/help/index.html"), {{"X-Client", "kestrova"}}});
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events,
            (std::vector<std::string>{"should " + url("/help/index.html") + " " + std::to_string(kOther),
                                      "start", "finish <p>帮助</p>"}));
  auto sent = service.waitForRequest(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("X-Client"), "kestrova");
  EXPECT_EQ(web->request()->url, url("/help/index.html"));
}

// With the service stopped the load fails with -1004 after should and start, and no page request
// is kept.
TEST_F(WebViewTest, AFailedLoadReportsTheUrlLoadingErrorNumber) {
  service.stop();
  web->loadRequest(url("/help/index.html"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(log->events.size(), 3u);
  EXPECT_EQ(log->events[2], "fail -1004");
  EXPECT_FALSE(web->request());
}

// The delegate refuses the bridge address, so nothing happens for it. The phone link is allowed
// but goes to the application's opened-URL list instead of loading. The page, its history and the
// service's request count stay as they were.
TEST_F(WebViewTest, DelegateDecidesEachNavigationAndOtherAppsAddressesLeaveTheApp) {
  service.on("GET", "/a", Answer{200, {{"Content-Type", "text/html"}}, "A"});
  log->refuse = [](const WebRequest& r) { return r.url.rfind("bridge://", 0) == 0; };
  web->loadRequest(url("/a"));
  ASSERT_TRUE(settle());
  log->events.clear();

  // A bridge address the delegate takes over: nothing loads, nothing leaves.
  web->followLinkFromPage("bridge://loginSucceed?uid=1");
  // A phone number goes to the application.
  web->followLinkFromPage("tel://4008001234");
  EXPECT_EQ(log->events,
            (std::vector<std::string>{"should bridge://loginSucceed?uid=1 " + std::to_string(kLink),
                                      "should tel://4008001234 " + std::to_string(kLink)}));
  EXPECT_EQ(kit::Application::shared().openedURLs(), (std::vector<std::string>{"tel://4008001234"}));
  EXPECT_EQ(web->request()->url, url("/a"));
  EXPECT_FALSE(web->canGoBack());
  EXPECT_EQ(service.requests().size(), 1u);
}

// The relative Location "r2?x=1" is resolved against /r1. Every hop is asked with type Other,
// while start is reported only once. The last hop goes to a different origin, and the test expects
// the request header to be sent only on the hops to the page's own origin.
TEST_F(WebViewTest, EachRedirectHopIsAskedOfTheDelegateAndTheFinalAddressIsShown) {
  const std::string other = "http://localhost:" + std::to_string(service.httpPort());
  service.on("GET", "/r1", Answer{302, {{"Location", "r2?x=1"}}, "moved"});
  service.on("GET", "/r2", Answer{301, {{"Location", other + "/final"}}, ""});
  service.on("GET", "/final", Answer{200, {{"Content-Type", "text/html"}}, "F"});
  web->loadRequest(WebRequest{url("/r1"), {{"X-Client", "kestrova"}}});
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events,
            (std::vector<std::string>{"should " + url("/r1") + " " + std::to_string(kOther), "start",
                                      "should " + url("/r2?x=1") + " " + std::to_string(kOther),
                                      "should " + other + "/final " + std::to_string(kOther), "finish F"}));
  EXPECT_EQ(web->request()->url, other + "/final");
  ASSERT_EQ(service.requests().size(), 3u);
  // The page's own headers reach its own origin only.
  EXPECT_EQ(service.requests()[1].header("X-Client"), "kestrova");
  EXPECT_EQ(service.requests()[2].header("X-Client"), std::nullopt);
  EXPECT_EQ(web->sentRequests().size(), 3u);
}

// The refused hop ends the load without any finish or fail event, and the service sees only
// /authorize. The fragment is kept in the address the delegate is asked about.
TEST_F(WebViewTest, ARedirectHopTheDelegateCatchesIsNeverFetched) {
  service.on("GET", "/authorize",
             Answer{302, {{"Location", url("/callback#access_token=T&expires_in=60")}}, ""});
  service.on("GET", "/callback", Answer{200, {{"Content-Type", "text/html"}}, "caught too late"});
  log->refuse = [](const WebRequest& r) { return r.url.find("/callback") != std::string::npos; };
  web->loadRequest(url("/authorize"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events,
            (std::vector<std::string>{
                "should " + url("/authorize") + " " + std::to_string(kOther), "start",
                "should " + url("/callback#access_token=T&expires_in=60") + " " + std::to_string(kOther)}));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].path, "/authorize");
  EXPECT_FALSE(web->isLoading());
}

// The self-redirect gives up after 1 + kMaxRedirects fetches with -1007. The environment scope
// points the CA file at the service's certificate so that the https request can run; its redirect
// to plain http then fails with -1022 without fetching /plain.
TEST_F(WebViewTest, RedirectsEndInAFailureWhenTheyLoopOrFallBackToPlainHttp) {
  service.on("GET", "/loop", Answer{302, {{"Location", "/loop"}}, ""});
  web->loadRequest(url("/loop"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events.back(), "fail -1007");
  EXPECT_EQ(service.requests().size(), 1u + kit::HttpRequest::kMaxRedirects);

  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  service.clearRequests();
  log->events.clear();
  service.on("GET", "/secure", Answer{302, {{"Location", url("/plain")}}, ""});
  web->loadRequest(service.httpsBase() + "/secure");
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events.back(), "fail -1022");
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].scheme, "https");
}

TEST_F(WebViewTest, HistoryGoesBackWithItsOwnNavigationType) {
  service.on("GET", "/a", Answer{200, {{"Content-Type", "text/html"}}, "A"});
  service.on("GET", "/b", Answer{200, {{"Content-Type", "text/html"}}, "B"});
  web->loadRequest(url("/a"));
  ASSERT_TRUE(settle());
  web->followLinkFromPage(url("/b"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->pageHTML(), "B");
  ASSERT_TRUE(web->canGoBack());
  log->events.clear();
  web->goBack();
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->events.front(), "should " + url("/a") + " " + std::to_string(kBack));
  EXPECT_EQ(web->pageHTML(), "A");
  EXPECT_FALSE(web->canGoBack());
  EXPECT_TRUE(web->canGoForward());
}

// After `stopLoading`, releasing the stalled answer and pumping for a second add no finish or
// fail; "start" stays the last event.
TEST_F(WebViewTest, StopEndsTheLoadSilently) {
  service.stall("GET", "/slow");
  web->loadRequest(url("/slow"));
  ASSERT_TRUE(service.waitForRequest(1));
  web->stopLoading();
  EXPECT_FALSE(web->isLoading());
  service.releaseStalled();
  tester.pump(1);
  EXPECT_EQ(log->events.back(), "start");
}

// loadHTMLString reports start at once and finish only after one pump. A script answer matches the
// exact text, and the handler covers the prefix. An unmatched script yields "", and every
// evaluation is recorded in order.
TEST_F(WebViewTest, HtmlTextFinishesOnTheNextTurnAndScriptsAreRecordedWithProgrammedAnswers) {
  web->loadHTMLString("<b>协议</b>", "https://example.invalid/");
  EXPECT_EQ(log->events.back(), "start");
  tester.pump();
  EXPECT_EQ(log->events.back(), "finish <b>协议</b>");

  web->setScriptAnswer("document.title", "服务协议");
  web->setScriptHandler([](const std::string& s) -> std::optional<std::string> {
    if (s.rfind("bridge.", 0) == 0) return "ok";
    return std::nullopt;
  });
  EXPECT_EQ(web->evaluateScript("document.title"), "服务协议");
  EXPECT_EQ(web->evaluateScript("bridge.call('x')"), "ok");
  EXPECT_EQ(web->evaluateScript("window.scrollTo(0,0)"), "");
  EXPECT_EQ(web->evaluatedScripts(),
            (std::vector<std::string>{"document.title", "bridge.call('x')", "window.scrollTo(0,0)"}));
}

struct PageCase {
  const char* name;
  const char* html;
  std::vector<WebView::PageItem> items;
};

class WebPageReadingTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(WebPageReadingTest, ShowsHeadingsTextsAndLinksInPageOrder) {
  EXPECT_EQ(WebView::readPage(GetParam().html), GetParam().items);
}

using Item = WebView::PageItem;
// The cases expect the reader to drop title, style, script and comment content, collapse
// whitespace, decode named and numeric entities while leaving unknown ones as they are, split text
// around links, and use the address as a link's text when there is none. A truncated tag adds
// nothing, but an unclosed link still yields its link. XML shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Pages, WebPageReadingTest,
    ::testing::Values(
        PageCase{"LoginPage",
                 "<!DOCTYPE html><html><head><title>登录</title><style>p{color:red}</style></head><body>"
                 "<h1>通行证登录</h1><p>示例账户\n   已开通。</p><p><a href=\"/r?a=1&amp;b=2\">登录</a></p></body></html>",
                 {{Item::Heading, "通行证登录", ""}, {Item::Text, "示例账户 已开通。", ""}, {Item::Link, "登录", "/r?a=1&b=2"}}},
        PageCase{"TextAroundALink",
                 "<p>先<a href='x.html'>看这里</a>再返回</p>",
                 {{Item::Text, "先", ""}, {Item::Link, "看这里", "x.html"}, {Item::Text, "再返回", ""}}},
        PageCase{"ScriptsCommentsAndEntities",
                 "<body><script>document.write('<p>no</p>')</script><!-- <a href=\"/hidden\">x</a> -->"
                 "<p>a &lt; b &#x4E2D;&#25991; &amp;&unknown;</p></body>",
                 {{Item::Text, "a < b 中文 &&unknown;", ""}}},
        PageCase{"XmlResultShowsNothing", "<client><error_code>0</error_code><data><vruss>t</vruss></data></client>", {}},
        PageCase{"LinkWithoutTextShowsItsAddress", "<a href=\"/help\"><img src=\"i.png\"></a>",
                 {{Item::Link, "/help", "/help"}}},
        PageCase{"AnchorWithoutHrefIsText", "<p><a name=\"top\">顶部</a></p>", {{Item::Text, "顶部", ""}}},
        PageCase{"TruncatedPage", "<body><p>半截<a href=\"/x", {{Item::Text, "半截", ""}}},
        PageCase{"UnclosedLink", "<body><a href=\"/x\">去", {{Item::Link, "去", "/x"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
  const char* href;
  const char* page;
  std::optional<std::string> resolved;
};

class WebLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLinkTest, ResolvesAgainstThePage) {
  EXPECT_EQ(WebView::resolveLink(GetParam().href, GetParam().page), GetParam().resolved) << GetParam().href;
}

// The cases cover these rules: an absolute path keeps the scheme, host and port; a relative name
// replaces the last segment; dot segments collapse, and extra ".." stops at the root; "?" replaces
// the query and "#" only the fragment; "//" takes the page's scheme; other schemes pass unchanged;
// a script address of any case gives nullopt; a host without a path takes "/a".
INSTANTIATE_TEST_SUITE_P(
    Links, WebLinkTest,
    ::testing::Values(LinkCase{"/r?a=1", "http://h:8/p/q.html?x#y", "http://h:8/r?a=1"},
                      LinkCase{"s.html", "http://h:8/p/q.html?x#y", "http://h:8/p/s.html"},
                      LinkCase{"../up/./s.html", "http://h/p/q/r.html", "http://h/p/up/s.html"},
                      LinkCase{"../../../s", "http://h/p/r.html", "http://h/s"},
                      LinkCase{"?z=1", "http://h/p/q.html?x#y", "http://h/p/q.html?z=1"},
                      LinkCase{"#top", "http://h/p/q.html?x#y", "http://h/p/q.html?x#top"},
                      LinkCase{"//cdn.example/a", "https://h/p", "https://cdn.example/a"},
                      LinkCase{"koru://finish/%7B%7D/2", "http://h/p", "koru://finish/%7B%7D/2"},
                      LinkCase{"tel:4008001234", "http://h/p", "tel:4008001234"},
                      LinkCase{"JavaScript:void(0)", "http://h/p", std::nullopt},
                      LinkCase{"", "http://h/p?q", "http://h/p?q"},
                      LinkCase{"a", "http://h", "http://h/a"}));

// The view has to be in the window, and pumped after settling, for the tester to find its texts.
// The body the script reads is the page between its body tags.
TEST_F(WebViewTest, APersonSeesThePageAndFollowsItsLink) {
  service.on("GET", "/start",
             Answer{200, {{"Content-Type", "text/html; charset=utf-8"}},
                    "<html><body><h1>帮助</h1><p>常见问题</p><p><a href=\"next?id=7\">下一页</a></p></body></html>"});
  service.on("GET", "/next", Answer{200, {{"Content-Type", "text/html"}}, "<body>第二页</body>"});
  window->addSubview(web);
  web->loadRequest(url("/start"));
  ASSERT_TRUE(settle());
  tester.pump();
  EXPECT_TRUE(tester.isShown("帮助"));
  EXPECT_TRUE(tester.isShown("常见问题"));
  // The body as a script in the page would read it.
  EXPECT_EQ(web->evaluateScript("document.body.innerHTML"),
            "<h1>帮助</h1><p>常见问题</p><p><a href=\"next?id=7\">下一页</a></p>");

  ASSERT_TRUE(tester.tap("下一页"));
  ASSERT_TRUE(settle());
  tester.pump();
  // A link load ends with should, start and finish, so the question about the tapped link sits
  // third from the end.
  EXPECT_EQ(log->events[log->events.size() - 3], "should " + url("/next?id=7") + " " + std::to_string(kLink));
  EXPECT_TRUE(tester.isShown("第二页"));
  EXPECT_FALSE(tester.isShown("下一页"));  // the old page's texts are gone
  // A programmed answer still comes first.
  web->setScriptAnswer("document.body.innerHTML", "<client/>");
  EXPECT_EQ(web->evaluateScript("document.body.innerHTML"), "<client/>");
  web->removeFromSuperview();
}
