// The passport web view's script bridge: commands by navigation and by the poll, replies, the trust
// rule, the module stack and the device cookie.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/dispatch/Dispatch.h"
#include "kit/security/Digest.h"
#include "kit/ui/View.h"
#include "passport/KORUWebView.h"
#include "passport/KoruUIDManager.h"
#include "passport/PassportHosts.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"

namespace {

using koru::KORUInvokeCommand;
using koru::KORUPlugin;
using koru::KORUWebView;

// Records every command it receives. echo also replies through the bridge with the plugin's tag
// and the parameters; getAccountsInfo never replies.
class RecordingPlugin : public KORUPlugin {
 public:
  // The tag tells the replies of two plugins apart.
  explicit RecordingPlugin(std::string tag = "") : tag_(std::move(tag)) {
    registerCommand("getAccountsInfo",
                    [this](const KORUInvokeCommand& command) { received.push_back(command); });
    registerCommand("echo", [this](const KORUInvokeCommand& command) {
      received.push_back(command);
      // The reply goes out under the command's callback id, which becomes the first argument of
      // the reply script.
      toCallBackSuccess({{"by", tag_}, {"params", command.paramsInfo}}, command.callBackId);
    });
  }
  std::vector<KORUInvokeCommand> received;

 private:
  std::string tag_;
};

// An address on the wap host of environment 1; the tests use it as a trusted passport page.
std::string passportPage(const std::string& path) {
  return koru::passportBaseURL(koru::PassportHostKind::wap, 1) + path;
}

class ScriptBridgeTest : public ::testing::Test {
 protected:
  // The view is built with the recording plugin and dropped in TearDown, while the device member
  // is still alive.
  void SetUp() override { view = std::make_shared<KORUWebView>(plugin); }
  void TearDown() override { view.reset(); }

  // Loads a fixed page under the given address, then drains the main loop so that load handling
  // and module stack updates finish first.
  void show(const std::string& url) {
    view->loadHTMLString("<html><body>page</body></html>", url);
    kit::RunLoop::main().fastForward();
  }
  // Counts exact matches among the scripts the view has run, so a script run twice counts twice.
  size_t countScripts(const std::string& script) const {
    const auto& all = view->evaluatedScripts();
    return static_cast<size_t>(std::count(all.begin(), all.end(), script));
  }

  passporttest::PassportDevice device;
  // Tagged one, so its echo replies carry by one.
  std::shared_ptr<RecordingPlugin> plugin = std::make_shared<RecordingPlugin>("one");
  std::shared_ptr<KORUWebView> view;
};

TEST_F(ScriptBridgeTest, NavigationCommandReachesPluginThenQueueIsFetched) {
  show(passportPage("/passport/login"));
  view->followLinkFromPage("koru://getAccountsInfo/{}/12");
  ASSERT_EQ(plugin->received.size(), 1u);
  EXPECT_EQ(plugin->received[0].command, "getAccountsInfo");
  EXPECT_TRUE(plugin->received[0].paramsInfo.is_object());
  EXPECT_TRUE(plugin->received[0].paramsInfo.empty());
  EXPECT_EQ(plugin->received[0].callBackId, "12");
  // After dispatching, the view runs the fetch script once to collect the commands queued in the
  // page.
  EXPECT_EQ(countScripts(KORUWebView::kFetchCommandsScript), 1u);
  // The bridge navigation never replaces the page.
  EXPECT_EQ(view->request()->url, passportPage("/passport/login"));

  // A link with only a command name dispatches nothing but still triggers a fetch.
  view->followLinkFromPage("koru://ready");
  EXPECT_EQ(plugin->received.size(), 1u);
  EXPECT_EQ(countScripts(KORUWebView::kFetchCommandsScript), 2u);
}

TEST_F(ScriptBridgeTest, CommandParsingTable) {
  struct Case {
    std::string url;
    std::string command;
    kit::Value params;
    std::string callBackId;
  };
  // Each case gives a link and the command, parameters and callback id the plugin must receive
  // from it.
  const std::vector<Case> cases = {
      // The parameters run from the first to the last "/", so URLs inside survive.
      {R"(koru://echo/{"u":"http://h/p/q"}/3)", "echo", {{"u", "http://h/p/q"}}, "3"},
      // The whole navigation address is decoded: "+" is a space, escapes are UTF-8.
      {"koru://echo/%7B%22n%22%3A%22a+b%20%E4%B8%AD%22%7D/4", "echo", {{"n", "a b \xE4\xB8\xAD"}}, "4"},
      // Parameters that are not an object arrive empty.
      {"koru://echo/[1,2]/5", "echo", kit::Value::object(), "5"},
      {"koru://echo//", "echo", kit::Value::object(), ""},
  };
  show(passportPage("/passport/login"));
  for (const auto& c : cases) {
    plugin->received.clear();
    view->followLinkFromPage(c.url);
    ASSERT_EQ(plugin->received.size(), 1u) << c.url;
    EXPECT_EQ(plugin->received[0].command, c.command) << c.url;
    EXPECT_EQ(plugin->received[0].paramsInfo, c.params) << c.url;
    EXPECT_EQ(plugin->received[0].callBackId, c.callBackId) << c.url;
  }
  // Fewer than two "/" and unknown commands are dropped.
  plugin->received.clear();
  // Only one slash follows the command, so the link cannot be split into parameters and an id.
  view->followLinkFromPage("koru://echo/7");
  // No plugin has a handler named nobody.
  view->followLinkFromPage("koru://nobody/{}/7");
  EXPECT_TRUE(plugin->received.empty());
}

TEST_F(ScriptBridgeTest, PollDispatchesQueuedCommandsAndEveryPluginReplies) {
  // The second plugin, tagged two, registers the same two commands.
  auto second = std::make_shared<RecordingPlugin>("two");
  view->addPlugin(second);
  show(passportPage("/passport/login"));
  // Queued commands are used as they came: no "+" decoding.
  view->setScriptAnswer(KORUWebView::kFetchCommandsScript, R"(["echo/{\"a\":\"x+y\"}/9"])");
  // Advancing the manual clock by 0.2 seconds lets the poll fire. The fetch script's set answer
  // then hands the queued command to the view.
  device.time().fastForward(0.2);
  ASSERT_EQ(plugin->received.size(), 1u);
  // Both plugins handle echo, so the one queued command reaches each of them.
  ASSERT_EQ(second->received.size(), 1u);
  EXPECT_EQ(plugin->received[0].paramsInfo["a"], "x+y");
  // The replies are queued on the main loop and run only now.
  kit::RunLoop::main().fastForward();
  // Replies run on the main queue, in the order the plugins were added.
  const auto& scripts = view->evaluatedScripts();
  const auto one = std::find(scripts.begin(), scripts.end(),
                             R"(window.koru_bridge.callbackSuccess(9, {"by":"one","params":{"a":"x+y"}}))");
  const auto two = std::find(scripts.begin(), scripts.end(),
                             R"(window.koru_bridge.callbackSuccess(9, {"by":"two","params":{"a":"x+y"}}))");
  ASSERT_NE(one, scripts.end());
  ASSERT_NE(two, scripts.end());
  // The iterators compare by position, so one before two means plugin one's reply ran first.
  EXPECT_LT(one, two);
}

TEST_F(ScriptBridgeTest, UntrustedPageRunsNothing) {
  // A plain http page on a foreign host.
  show("http://elsewhere.example/phish.html");
  view->setScriptAnswer(KORUWebView::kFetchCommandsScript, R"(["getAccountsInfo/{}/1"])");
  view->followLinkFromPage("koru://getAccountsInfo/{}/12");
  // A full second of clock, long enough for the poll to fire if it ran for this page.
  device.time().fastForward(1.0);
  EXPECT_TRUE(plugin->received.empty());
  // Not even the fetch script runs on an untrusted page.
  EXPECT_EQ(countScripts(KORUWebView::kFetchCommandsScript), 0u);
  // The bridge navigation is still cancelled.
  EXPECT_EQ(view->request()->url, "http://elsewhere.example/phish.html");
}

TEST_F(ScriptBridgeTest, ReplyScripts) {
  // No data gives an empty object, and no id gives 0.
  EXPECT_EQ(KORUPlugin::callbackScript(true, nullptr, std::nullopt),
            "window.koru_bridge.callbackSuccess(0, {})");
  // An empty id string is inserted as it is, which leaves the first argument blank.
  EXPECT_EQ(KORUPlugin::callbackScript(false, {{"k", 1}}, std::string()),
            R"(window.koru_bridge.callbackError(, {"k":1}))");

  show(passportPage("/passport/login"));
  KORUInvokeCommand command{"missing", kit::Value::object(), "8"};
  // Both calls reply with the bridge's fixed error and success objects for the command, rather
  // than with data of their own.
  plugin->toCallBackErrorWithCommand(command);
  plugin->toCallBackSuccessWithCommand(command);
  // A default plugin made without any view.
  koru::KORUDefaultPlugin fallback;
  EXPECT_EQ(fallback.webView(), nullptr);
  fallback.evalJS("ignored");  // no view: nothing happens
  // The replies run on the main loop, so they are counted after draining it.
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(
      countScripts(
          R"(window.koru_bridge.callbackError(8, {"errmsg":"missing : No such method in native code...","errno":"-1"}))"),
      1u);
  EXPECT_EQ(
      countScripts(R"(window.koru_bridge.callbackSuccess(8, {"errmsg":"Callback Success...","errno":"0"}))"),
      1u);
}

// The view visits /a twice and /b once, then a blank page, then a page that was put on the block
// list.
TEST_F(ScriptBridgeTest, ModuleStackHoldsEachPageOnceMostRecentOnTop) {
  show(passportPage("/a"));
  show(passportPage("/b"));
  show(passportPage("/a"));
  show("about:blank");
  view->addBlackListModule(passportPage("/skip"));
  show(passportPage("/skip"));
  kit::RunLoop::main().fastForward();
  // Only two entries remain: /a once although it was shown twice, and no entry for about:blank or
  // the blocked page. /b sits below /a, and /a is the current URL.
  ASSERT_EQ(view->moduleStack().size(), 2u);
  EXPECT_EQ(view->moduleStack()[0].url, passportPage("/b"));
  EXPECT_EQ(*view->currentURL(), passportPage("/a"));

  // Going back runs history.go(-1) in the page and pops /a, which leaves /b current.
  EXPECT_TRUE(view->historyBack());
  EXPECT_EQ(countScripts("history.go(-1)"), 1u);
  EXPECT_EQ(*view->currentURL(), passportPage("/b"));
  view->clearModuleStack();
  EXPECT_TRUE(view->isEmptyStack());
  // Popping an empty stack gives no value.
  EXPECT_FALSE(view->popModule().has_value());
}

TEST_F(ScriptBridgeTest, RemovedViewStopsPolling) {
  // The view is placed in a superview so that the test can remove it later.
  auto parent = std::make_shared<kit::View>();
  parent->addSubview(view);
  show(passportPage("/passport/login"));
  device.time().fastForward(0.2);
  // One poll ran during the 0.2 seconds the view was attached.
  EXPECT_EQ(countScripts(KORUWebView::kFetchCommandsScript), 1u);
  view->removeFromSuperview();
  EXPECT_FALSE(view->isPolling());
  // Adding the view back does not restart polling: the next second runs no further fetch.
  parent->addSubview(view);
  device.time().fastForward(1.0);
  EXPECT_EQ(countScripts(KORUWebView::kFetchCommandsScript), 1u);
  // Bridge navigations still work.
  view->followLinkFromPage("koru://getAccountsInfo/{}/1");
  // Link dispatch does not depend on the poll.
  EXPECT_EQ(plugin->received.size(), 1u);
}

// A real load against the sample service: the device cookie goes out in the request header but is
// not left in the shared cookie store.
TEST(ScriptBridgeNetworkTest, LoadSendsDeviceCookieInTheRequestOnly) {
  passporttest::PassportDevice device;
  sampleservice::SampleService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  // Points the passport host at the service's https port and trusts the service's CA for this
  // load; the loaded page is then reported as trusted.
  testsupport::ScopedEnvironment host("KESTROVA_PASSPORT_HOST",
                                      "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  service.on("GET", "/passport/login",
             sampleservice::Answer{200, {{"Content-Type", "text/html"}}, "<html><body>login</body></html>"});
  // Gives the UID manager a fixed MAC address provider; the provider is cleared at the end of the
  // test.
  koru::KoruUIDManager::sharedInstance().setMACAddressProviderForTesting(
      [] { return std::string("A1B2C3D4E5F6"); });
  auto view = std::make_shared<KORUWebView>();
  bool finished = false;
  // A delegate that sets the flag when the load finishes. The flag lives on the stack and outlives
  // the wait below.
  struct Watcher : koru::KORUWebViewDelegate {
    bool* finished;
    void koruWebViewDidFinishLoad(KORUWebView&) override { *finished = true; }
  };
  auto watcher = std::make_shared<Watcher>();
  watcher->finished = &finished;
  view->setWebViewDelegate(watcher);
  // Only the lang cookie is passed in; the view adds cuid itself.
  view->load(service.httpsBase() + "/passport/login",
             {KORUWebView::getCookie("lang", "zh", "127.0.0.1", "/")});
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return finished; }));
  ASSERT_EQ(service.requests().size(), 1u);
  const std::string uid = koru::KoruUIDManager::sharedInstance().readUIDValue();
  // The header holds the given cookie first, then cuid as the MD5 hex of the UID value.
  EXPECT_EQ(service.requests()[0].header("Cookie").value_or(""), "lang=zh; cuid=" + kit::md5Hex(uid));
  // Neither cookie was stored for the service's address.
  EXPECT_TRUE(kit::CookieStorage::shared().cookiesForURL(service.httpsBase() + "/").empty());
  EXPECT_TRUE(view->isTrustedPage());
  // Restores the default provider so that later tests are not affected.
  koru::KoruUIDManager::sharedInstance().setMACAddressProviderForTesting(nullptr);
}

}  // namespace
