// The outside-account login plugins and their pages, installed on a stand-in login screen, against
// the sample service's passport on loopback and on the manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/SessionMark.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/ApplicationNotifications.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/URL.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUMainWebView.h"
#include "passport/KoruError.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"
#include "session/KORUHudHelper.h"
#include "session/KORUOutsideLoginPages.h"
#include "session/KORUOutsideLoginPlugins.h"
#include "session/SinaSSOViewController.h"
#include "support/Answers.h"

namespace {

using namespace kestrova;
using koru::KORUInvokeCommand;
using koru::KORUPlugin;
using sampleservice::Answer;

// The script a plugin evaluates when it answers callback id with success; answered looks for it by
// exact text.
const std::string kSuccessScript(const std::string& id) {
  return KORUPlugin::callbackScript(true, {{"errno", "0"}, {"errmsg", "Callback Success..."}}, id);
}

// The login screen as the passport screens build it: a web view that owns the plugins.
class LoginScreen : public kit::ViewController {
 public:
  void viewDidLoad() override {
    // The web view fills the screen's view and owns every plugin installed on it.
    webView = std::make_shared<koru::KORUMainWebView>(view()->bounds());
    view()->addSubview(webView);
  }
  std::shared_ptr<koru::KORUMainWebView> webView;
};

// Stands in for the Weibo SDK: records what the plugin asks and plays the user's side.
class FakeSinaWeibo : public SinaWeibo {
 public:
  FakeSinaWeibo(SinaWeiboSettings settings, std::weak_ptr<SinaWeiboDelegate> delegate)
      : settings(std::move(settings)), delegate(std::move(delegate)) {}
  void logOut() override { calls.push_back("logOut"); }
  void logIn() override { calls.push_back("logIn"); }
  void applicationDidBecomeActive() override { calls.push_back("didBecomeActive"); }
  // A space and an ampersand in the token show its escaping: it reaches the binding URL as
  // "2.00a+b%26c".
  std::string accessToken() const override { return "2.00a b&c"; }
  std::string userID() const override { return "1650000001"; }

  SinaWeiboSettings settings;
  // Weak, like the plugin's real delegate link, so the fake does not keep the plugin alive; the
  // test locks it to play the user's side.
  std::weak_ptr<SinaWeiboDelegate> delegate;
  std::vector<std::string> calls;
};

class OutsideLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << server.service.lastError();
    kit::installTextMetrics();
    kit::setImageResolver(
        [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
    window->makeKeyAndVisible();
    // The login screen is presented over home and loaded at once, so its web view exists before
    // install adds plugins to it.
    window->setRootViewController(home);
    loginNav = std::make_shared<XJNavigationController>(login);
    home->presentViewController(loginNav, false);
    login->view();
    tester.pump();
  }
  void TearDown() override {
    // The HUD helper, the shared SSO plugin and the SDK maker outlive the test, so each is reset
    // here before the next test.
    KORUHudHelper::getInstance().hideHud();
    KORUSinaSSOLoginPlugin::sharedPlugin()->resetForTesting();
    setSinaWeiboMaker({});
    window->setRootViewController(nullptr);
    kit::setImageResolver({});
  }

  template <class Plugin>
  std::shared_ptr<Plugin> install(std::shared_ptr<Plugin> plugin) {
    // The plugin gets the login screen to push or present its pages from, and the web view keeps
    // it.
    plugin->setLoginViewController(login);
    login->webView->addPlugin(plugin);
    return plugin;
  }
  // The device's login goes to the test's passport service, with the device's identity set.
  struct DeviceService {
    testsupport::ScopedEnvironment port, ca;
  };
  std::unique_ptr<DeviceService> useDeviceService() {
    // Made in place: a copy of an environment setting would put the old value back when it goes.
    std::unique_ptr<DeviceService> environment(new DeviceService{
        {"KESTROVA_PASSPORT_DEVICE_HOST", "127.0.0.1:" + std::to_string(server.service.httpsPort())},
        {"KESTROVA_CA_FILE", server.service.caFile().string()}});
    // The device identity the device login sends; each value is set on the shared hub.
    hub.setImei(std::string("860000000000001"));
    hub.setDeviceIdEncryptKey(std::string("0123456789abcdef"));
    hub.setPackageSign(std::string("sign"));
    return environment;
  }
  // With KESTROVA_TEST_SHOTS set, the window goes into that folder as a PNG for a look.
  void shot(const std::string& name) {
    // Without the variable, nothing is written.
    if (const char* folder = std::getenv("KESTROVA_TEST_SHOTS"))
      kit::writeViewPng(*window, std::filesystem::path(folder) / (name + ".png"));
  }
  bool answered(const std::string& script) {
    // Pumps first, since plugin answers are queued and evaluated on the next turn, then looks for
    // the exact script among all scripts evaluated so far.
    tester.pump();
    for (const auto& evaluated : login->webView->evaluatedScripts())
      if (evaluated == script) return true;
    return false;
  }

  passporttest::PassportDevice device;
  // Declared before window and login, so its ports exist when helpers read them and it is
  // destroyed after the screens that talk to it.
  passporttest::PassportServer server;
  koru::KORUMainManager& hub = koru::KORUMainManager::sharedManager();
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<LoginScreen> login = std::make_shared<LoginScreen>();
  std::shared_ptr<XJNavigationController> loginNav;
};

TEST_F(OutsideLoginTest, WebLoginCommandsPushTheirPageAndAnswerAtOnce) {
  struct Case {
    std::shared_ptr<KORUOutsideLoginPlugin> plugin;
    const char* command;
    const char* pageClass;
    const char* title;
    std::string url;
  };
  const Case cases[] = {
      {std::make_shared<KORUQzoneLoginPlugin>(), "action_social_qzone_webview", "KORUQzoneLoginViewController",
       "腾讯QQ登录", hub.qqLoginUrl()},
      {std::make_shared<KORUSinaWeiboLoginPlugin>(), "action_social_sina_weibo_webview",
       "KORUSinaWeiboLoginViewController", "新浪微博登录", hub.sinaLoginUrl()},
      {std::make_shared<KORURenRenLoginPlugin>(), "action_social_renren_webview", "KORURenRenLoginViewController",
       "人人网登录", hub.renrenLoginUrl()},
      {std::make_shared<KORUTXWeiboLoginPlugin>(), "action_social_tx_weibo_webview",
       "KORUTXWeiboLoginViewController", "腾讯微博登录", hub.qqWeiboLoginUrl()},
  };
  // Each plugin gets its own callback id, so an answer to an earlier one cannot satisfy a later
  // check.
  int id = 0;
  for (const auto& c : cases) {
    install(c.plugin);
    const std::string callBackId = std::to_string(++id);
    ASSERT_TRUE(c.plugin->invoke({c.command, kit::Value::object(), callBackId}));
    // The answer is queued before the page has loaded anything.
    auto* top = loginNav->topViewController();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->className(), c.pageClass);
    EXPECT_TRUE(answered(kSuccessScript(callBackId))) << c.command;
    tester.pump(1);
    EXPECT_TRUE(tester.isShown(c.title)) << c.command;
    EXPECT_TRUE(tester.isShown("返回")) << c.command;
    // Back pops the page, leaving the login screen on top for the next plugin.
    ASSERT_TRUE(tester.tap("返回"));
    tester.pump(1);
    EXPECT_EQ(loginNav->topViewController(), login.get()) << c.command;
  }
}

TEST_F(OutsideLoginTest, WebLoginPageLoadsTheHubAddressAndShowsNotFoundOnFailure) {
  // An address on loopback that the test expects the load to fail on.
  auto page = std::make_shared<KORUQzoneLoginViewController>("http://127.0.0.1:9/oauth?type=15");
  loginNav->pushViewController(page, false);
  tester.pump();
  const auto& webView = page->mainWebView();
  // The web view takes the window's height of 568 less the 44-point bar: 524 points from y 44.
  EXPECT_EQ(webView->frame(), kit::Rect(0, 44, 320, 568 - 44));
  EXPECT_EQ(page->navBar()->frame(), kit::Rect(0, 0, 320, 44));
  EXPECT_EQ(page->backButton()->frame(), kit::Rect(10, 10, 50, 29));
  ASSERT_FALSE(webView->sentRequests().empty());
  EXPECT_EQ(webView->sentRequests().front().url, "http://127.0.0.1:9/oauth?type=15");
  // The not-found picture sits just below the web view.
  const auto index = page->notFoundImgView()->indexInSuperview();
  ASSERT_TRUE(index);
  // The web view is the next subview above the picture, so showing the picture means hiding the
  // web view.
  EXPECT_EQ(page->view()->subviews()[*index + 1], webView);

  // Once the load has failed, the page swaps the web view for the picture.
  ASSERT_TRUE(tester.pumpUntil([&] { return !webView->isLoading(); }));
  tester.pump();
  EXPECT_FALSE(page->notFoundImgView()->isHidden());
  EXPECT_TRUE(webView->isHidden());
  // The packaged not-found picture itself, centred on the page.
  const auto notFound = page->notFoundImgView()->image();
  ASSERT_TRUE(notFound);
  EXPECT_FALSE(notFound->isPlaceholder());
  EXPECT_GT(notFound->size().width, 0);
  EXPECT_GT(notFound->size().height, 0);
  const kit::Rect frame = page->notFoundImgView()->frame();
  // The picture keeps its own size and is centred across the page.
  EXPECT_EQ(frame.size, notFound->size());
  EXPECT_DOUBLE_EQ(frame.midX(), page->view()->bounds().width() / 2);
  shot("outside-login-qq-failed");

  // A new network start brings the web view back with the activity overlay.
  page->koruWebViewDidStartLoadFromNetwork(*webView);
  EXPECT_TRUE(page->notFoundImgView()->isHidden());
  EXPECT_FALSE(webView->isHidden());
  page->koruWebViewDidFinishLoadFromNetwork(*webView);
}

TEST_F(OutsideLoginTest, SingleSignOnWithoutTheSdkAnswersErrorAtOnce) {
  auto plugin = install(KORUSinaSSOLoginPlugin::sharedPlugin());
  ASSERT_TRUE(plugin->invoke({"action_social_sina_sso", kit::Value::object(), "5"}));
  // With no SDK maker set, the plugin has no SDK to sign on with.
  EXPECT_EQ(plugin->sinaWeibo(), nullptr);
  // Without an SDK the answer is the generic error and nothing is presented.
  EXPECT_TRUE(answered(KORUPlugin::callbackScript(
      false, {{"errno", "-1"}, {"errmsg", "action_social_sina_sso : No such method in native code..."}}, "5")));
  EXPECT_EQ(home->presentedViewController(), loginNav.get());
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
}

class SingleSignOnTest : public OutsideLoginTest {
 protected:
  void SetUp() override {
    OutsideLoginTest::SetUp();
    // Every SDK the plugin makes becomes the fake, kept in weibo so tests can read its settings
    // and calls.
    setSinaWeiboMaker([this](const SinaWeiboSettings& settings, std::weak_ptr<SinaWeiboDelegate> delegate) {
      weibo = std::make_shared<FakeSinaWeibo>(settings, std::move(delegate));
      return weibo;
    });
    plugin = install(KORUSinaSSOLoginPlugin::sharedPlugin());
    // The binding page is held at the service: it stays loading until a test finishes it.
    server.service.stall("GET", kit::parseURL(*hub.sinaSSOLoginUrl())->path);
    oauth = kit::NotificationCenter::defaultCenter().addObserver(
        koru::kOauthLoginNotification, [this](const kit::Notification& n) { posted.push_back(n); });
  }
  void TearDown() override {
    // The observer goes before the base teardown resets the shared plugin, so no late notification
    // lands in this object.
    kit::NotificationCenter::defaultCenter().removeObserver(oauth);
    OutsideLoginTest::TearDown();
  }
  // The command runs, the user signs on in the Weibo app, and the binding page comes up.
  std::shared_ptr<SinaSSOViewController> signOn() {
    // Cleared so that each sign-on is checked for its own logOut-then-logIn order.
    if (weibo) weibo->calls.clear();
    EXPECT_TRUE(plugin->invoke({"action_social_sina_sso", kit::Value::object(), "9"}));
    EXPECT_EQ(weibo->calls, (std::vector<std::string>{"logOut", "logIn"}));
    // Plays a successful sign-on in the app, after which the plugin presents the binding page.
    if (auto delegate = weibo->delegate.lock()) delegate->sinaweiboDidLogIn(*weibo);
    tester.pump(1);
    // The binding page presented over the login screen, or null when nothing was presented.
    return std::dynamic_pointer_cast<SinaSSOViewController>(
        loginNav->presentedViewController() ? loginNav->presentedViewController()->shared_from_this() : nullptr);
  }
  // The binding page finishes at `path` with `body`.
  void finish(SinaSSOViewController& page, const std::string& path, const std::string& body) {
    // The page reads its body through the body script, so setting the answer first makes the load
    // at path look like the service's reply.
    page.webView()->setScriptAnswer(koru::KORUMainWebView::kBodyScript, body);
    page.webView()->loadHTMLString("<html></html>", "https://127.0.0.1" + path);
    tester.pump(1);
  }

  testsupport::ScopedEnvironment key{"KESTROVA_WEIBO_APP_KEY", "1234567890"};
  testsupport::ScopedEnvironment secret{"KESTROVA_WEIBO_APP_SECRET", "0123456789abcdef0123456789abcdef"};
  testsupport::ScopedEnvironment redirect{"KESTROVA_WEIBO_REDIRECT_URI", "https://www.example.com/"};
  // The binding page comes from the passport's https host: the sample service, so that the page is
  // held or answered there, never looked up outside.
  testsupport::ScopedEnvironment sslHost{"KESTROVA_PASSPORT_HTTPS_HOST",
                                         "127.0.0.1:" + std::to_string(server.service.httpsPort())};
  std::shared_ptr<FakeSinaWeibo> weibo;
  std::shared_ptr<KORUSinaSSOLoginPlugin> plugin;
  kit::ObserverToken oauth;
  std::vector<kit::Notification> posted;
};

TEST_F(SingleSignOnTest, SdkIsMadeWithTheSettingsAndFollowsTheApplication) {
  ASSERT_TRUE(plugin->sinaWeibo());
  EXPECT_EQ(weibo->settings.appKey, "1234567890");
  // The callback scheme is built from the app key.
  EXPECT_EQ(weibo->settings.ssoCallbackScheme(), "sinaweibosso.1234567890.lo");
  EXPECT_EQ(weibo->settings.redirectURI, "https://www.example.com/");
  kit::NotificationCenter::defaultCenter().post(kit::kApplicationDidBecomeActiveNotification);
  EXPECT_EQ(weibo->calls, std::vector<std::string>{"didBecomeActive"});
}

TEST_F(SingleSignOnTest, BadSettingsMakeNoSdk) {
  // The short key is set before the plugin is first asked for its SDK, so the plugin makes none.
  testsupport::ScopedEnvironment shortKey("KESTROVA_WEIBO_APP_KEY", "12345");
  EXPECT_EQ(plugin->sinaWeibo(), nullptr);
}

TEST_F(SingleSignOnTest, FailedSignOnAnswersError) {
  ASSERT_TRUE(plugin->invoke({"action_social_sina_sso", kit::Value::object(), "3"}));
  // Any sign-on failure gets the same generic error answer, and nothing is presented.
  weibo->delegate.lock()->sinaweiboLogInDidFailWithError(*weibo, kit::Error{"weibo", 21330, ""});
  EXPECT_TRUE(answered(KORUPlugin::callbackScript(
      false, {{"errno", "-1"}, {"errmsg", "action_social_sina_sso : No such method in native code..."}}, "3")));
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
}

TEST_F(SingleSignOnTest, BindingPageCarriesTheTokenAndPostsTheAccountOnSuccess) {
  auto page = signOn();
  ASSERT_TRUE(page);
  // The success answer comes as soon as the page is presented, before the binding page has loaded.
  EXPECT_TRUE(answered(kSuccessScript("9")));
  EXPECT_TRUE(tester.isShown(SinaSSOViewController::kTitle));
  EXPECT_TRUE(tester.isShown(SinaSSOViewController::kLoadingText));
  // Shows the page's request reached the service and was held, not refused before it got there.
  ASSERT_TRUE(server.service.waitForRequest(1));  // held there, not failed on the way
  server.service.releaseStalled();
  ASSERT_FALSE(page->webView()->sentRequests().empty());
  EXPECT_EQ(page->webView()->sentRequests().front().url,
            *hub.sinaSSOLoginUrl() + "?tpl=kestrova&type=2&access_token=2.00a+b%26c&osuid=1650000001&act=optional");

  // Only the ssologin and finishbind paths are read as results; the account comes from the data
  // element's fields.
  finish(*page, "/phoenix/account/ssologin",
         "<client><error_code>0</error_code><data><vruid>42</vruid><vruss>S42</vruss>"
         "<display_name>微博用户</display_name><passport_uname>wb42</passport_uname><ptoken>P</ptoken>"
         "</data></client>");
  ASSERT_EQ(posted.size(), 1u);
  auto model = koru::loginModelOfNotification(posted.front());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->uid, "42");
  EXPECT_EQ(model->vruss, "S42");
  EXPECT_EQ(model->displayname, "微博用户");
  EXPECT_EQ(model->uname, "wb42");
  EXPECT_EQ(model->ptoken, "P");
  // No stoken in the body, so the model's stays empty.
  EXPECT_EQ(model->stoken, "");
  EXPECT_EQ(posted.front().userInfo.value("bodyName", ""), "client");
  // A successful binding dismisses the page after posting the account.
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
}

TEST_F(SingleSignOnTest, BindingPageResultsByCode) {
  // 501: closed without a word.
  auto page = signOn();
  ASSERT_TRUE(page);
  // On the finishbind path, 501 closes the page with no notification and no message.
  finish(*page, "/phoenix/account/finishbind", "<client><error_code>501</error_code></client>");
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);

  // Another code: its message, and the page stays.
  page = signOn();
  ASSERT_TRUE(page);
  finish(*page, "/phoenix/account/ssologin", "<client><error_code>7</error_code></client>");
  EXPECT_TRUE(posted.empty());
  // Any other code shows its message from the error table and keeps the page up.
  EXPECT_EQ(page->loadingLabel()->text(), koru::KoruError::getOauthErrorStrWithCode(7));
  EXPECT_FALSE(page->loadingLabel()->isHidden());
  EXPECT_EQ(loginNav->presentedViewController(), page.get());

  // Not a result: the label (hidden) says so.
  finish(*page, "/phoenix/account/ssologin", "<html>oops</html>");
  EXPECT_EQ(page->loadingLabel()->text(), SinaSSOViewController::kBadAnswerText);
  EXPECT_TRUE(page->loadingLabel()->isHidden());

  // Any other page is only shown.
  page->webView()->setScriptAnswer(koru::KORUMainWebView::kBodyScript, "<client><error_code>0</error_code></client>");
  // A path other than the two result paths is not read, even with a success body.
  page->webView()->loadHTMLString("<html></html>", "https://127.0.0.1/phoenix/account/other");
  tester.pump(1);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(loginNav->presentedViewController(), page.get());

  // A result without a code counts as success.
  finish(*page, "/phoenix/account/ssologin", "<client><data><vruid>1</vruid></data></client>");
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(SingleSignOnTest, BindingPageSucceedsOnlyWithoutACodeOrWithExactlyZero) {
  const std::string account = "<data><vruid>42</vruid><vruss>S42</vruss></data>";
  // Only an exact "0" or no code at all succeeds. Text after the digits, an empty code, a
  // fraction, values outside 32 bits, words, and padding all fail.
  const std::pair<const char*, bool> cases[] = {
      {"<error_code>0</error_code>", true},
      {"", true},
      {"<error_code>0abc</error_code>", false},
      {"<error_code></error_code>", false},
      {"<error_code>0.5</error_code>", false},
      {"<error_code>4294967296</error_code>", false},
      {"<error_code>-4294967296</error_code>", false},
      {"<error_code>abc</error_code>", false},
      {"<error_code> 00 </error_code>", false},
      {"<error_code>true</error_code>", false},
  };
  for (const auto& [code, login] : cases) {
    posted.clear();
    auto page = signOn();
    ASSERT_TRUE(page) << code;
    finish(*page, "/phoenix/account/ssologin", std::string("<client>") + code + account + "</client>");
    EXPECT_EQ(posted.size(), login ? 1u : 0u) << code;
    EXPECT_EQ(loginNav->presentedViewController() == nullptr, login) << code;
    // A failed case leaves the page up; dismissing it lets the next signOn present a fresh one.
    if (!login) page->dismissViewController(false);
  }
}

TEST_F(SingleSignOnTest, BindingPageLoadFailuresSayWhy) {
  auto page = signOn();
  ASSERT_TRUE(page);
  // Host lookup and connection failures share the no-server text, -1009 has its own, and any other
  // code gets the general load-failure text.
  const std::pair<long, const char*> cases[] = {{-1003, SinaSSOViewController::kNoServerText},
                                                {-1004, SinaSSOViewController::kNoServerText},
                                                {-1009, SinaSSOViewController::kOfflineText},
                                                {-1001, SinaSSOViewController::kLoadFailedText}};
  shot("outside-login-binding-loading");
  for (const auto& [code, text] : cases) {
    // After a page that loaded, as well as before any.
    if (code == -1009) page->webViewDidFinishLoad(*page->webView());
    page->webViewDidFailLoad(*page->webView(), kit::Error{kit::kWebViewErrorDomain, code, ""});
    EXPECT_EQ(page->loadingLabel()->text(), text) << code;
    EXPECT_FALSE(page->loadingLabel()->isHidden());
  }
  // Back dismisses the binding page whatever its label shows.
  ASSERT_TRUE(tester.tap("返回"));
  tester.pump(1);
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
}

TEST_F(OutsideLoginTest, DeviceTokenLoginPostsTheAccountAndAnswers) {
  const auto deviceService = useDeviceService();
  std::vector<kit::Notification> logins;
  auto observer = kit::NotificationCenter::defaultCenter().addObserver(
      koru::kLoginSucceedNotification, [&](const kit::Notification& n) { logins.push_back(n); });
  auto plugin = install(std::make_shared<KORUDeviceTokenLoginPlugin>());

  // A successful registration posts the account and answers the page.
  server.service.on("POST", "/zeraz/device/reg",
                    Answer::json(R"({"error_code":0,"device_token":"T1","uid":"9","vruss":"s1"})"));
  ASSERT_TRUE(plugin->invoke({"loginWithDeviceId", kit::Value::object(), "11"}));
  ASSERT_TRUE(tester.pumpUntil([&] { return !logins.empty(); }));
  auto model = koru::loginModelOfNotification(logins.front());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->uid, "9");
  EXPECT_TRUE(answered(kSuccessScript("11")));

  // Registration still answers success, so the second call fails only if it goes to the login
  // path; logins staying at one shows it did.
  server.service.on("POST", "/zeraz/device/login", Answer::json(R"({"error_code":5,"error_msg":"bad"})"));
  ASSERT_TRUE(plugin->invoke({"loginWithDeviceId", kit::Value::object(), "12"}));
  const std::string error = KORUPlugin::callbackScript(
      false, {{"errno", "-1"}, {"errmsg", "loginWithDeviceId : No such method in native code..."}}, "12");
  EXPECT_TRUE(tester.pumpUntil([&] { return answered(error); }));
  EXPECT_EQ(logins.size(), 1u);
  kit::NotificationCenter::defaultCenter().removeObserver(observer);
}

// The device's login is answered after another account logged in, or after its page has gone: it
// posts no login, so the session begun meanwhile is not replaced.
TEST_F(OutsideLoginTest, ALateDeviceTokenLoginReplacesNoNewerSession) {
  const auto deviceService = useDeviceService();
  server.service.on("POST", "/zeraz/device/reg",
                    Answer::json(R"({"error_code":0,"device_token":"T1","uid":"9","vruss":"s1"})"));
  std::vector<kit::Notification> logins;
  auto observer = kit::NotificationCenter::defaultCenter().addObserver(
      koru::kLoginSucceedNotification, [&](const kit::Notification& n) { logins.push_back(n); });
  auto other = std::make_shared<koru::KORULoginModel>();
  other->uid = "880003";
  other->vruss = "sample-session-880003";
  other->ptoken = "p";
  other->displayname = "多卡用户";
  other->uname = "kestrova_plus";
  struct Case {
    const char* name;
    bool anotherLogin;  // else the page goes
  };
  // Two ways for the answer to come too late: another account has begun a session, or the page
  // that asked has gone.
  for (const Case c : {Case{"another account logged in", true}, Case{"the page has gone", false}}) {
    SCOPED_TRACE(c.name);
    auto plugin = install(std::make_shared<KORUDeviceTokenLoginPlugin>());
    server.service.clearRequests();
    // The registration is held, so the change below happens while the device login is in flight.
    server.service.stall("POST", "/zeraz/device/reg");
    ASSERT_TRUE(plugin->invoke({"loginWithDeviceId", kit::Value::object(), "21"}));
    ASSERT_TRUE(server.service.waitForRequest(1));
    if (c.anotherLogin) {
      kestrova::beginSession(other);
    } else {
      // The page goes, and its web view with the plugins it owns.
      login->webView->removeFromSuperview();
      login->webView.reset();
      plugin.reset();
    }
    server.service.releaseStalled();
    // Waits until the released answer has been handled, so that the checks below see its effects.
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    EXPECT_TRUE(logins.empty()) << "no login posted";
    if (c.anotherLogin) {
      EXPECT_EQ(kestrova::currentLogin() ? kestrova::currentLogin()->uid : std::nullopt,
                std::optional<std::string>("880003"));
      const std::string error = KORUPlugin::callbackScript(
          false, {{"errno", "-1"}, {"errmsg", "loginWithDeviceId : No such method in native code..."}}, "21");
      // The page still hears its command failed when another account took over.
      EXPECT_TRUE(answered(error)) << "the page hears it failed";
    }
    kestrova::endSession(false);
    // Ends the other session and rebuilds the web view when this case dropped it, so the next case
    // can install on it.
    if (!login->webView) login->viewDidLoad();
  }
  kit::NotificationCenter::defaultCenter().removeObserver(observer);
}

}  // namespace
