// Fast registration by text message, from the page's command to the closed login flow, against the
// sample service on loopback and on the manual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <mutex>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUMainManager.h"
#include "passport/KORURegisterService.h"
#include "passport/KORUStrings.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"
#include "session/KORUHudHelper.h"
#include "session/KORURegisterPlugin.h"

namespace {

using kestrova::KORUHudHelper;
using kestrova::KORURegisterPlugin;
using sampleservice::Answer;

constexpr const char* kCheckPath = "/v2/koru/smsgetlogin";

// "<upper-case UUID>-<seconds>,发送即可注册".
bool isRegistrationText(const std::string& text, std::int64_t seconds) {
  const std::string tail = "-" + std::to_string(seconds) + ",发送即可注册";
  if (text.size() != 36 + tail.size() || text.compare(36, std::string::npos, tail) != 0) return false;
  for (size_t i = 0; i < 36; ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Stands in for the registration screen: it owns its web view, which owns the plugin.
class RegScreen : public kit::ViewController {
 public:
  void viewDidLoad() override {
    webView = std::make_shared<koru::KORUMainWebView>(view()->bounds());
    view()->addSubview(webView);
    plugin = std::make_shared<KORURegisterPlugin>();
    plugin->setWebViewController(weak_from_this());
    plugin->setMainWebView(webView);
    webView->addPlugin(plugin);
  }
  std::shared_ptr<koru::KORUMainWebView> webView;
  std::shared_ptr<KORURegisterPlugin> plugin;
};

class RegisterPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << service.lastError();
    service.on("POST", kCheckPath, [this](const sampleservice::RecordedRequest&) { return nextAnswer(); });
    verified = kit::NotificationCenter::defaultCenter().addObserver(
        koru::kRegistVerifiedNotification,
        [this](const kit::Notification& n) { notifications.push_back(n); });
    KORUHudHelper::getInstance().hideHud();

    window->makeKeyAndVisible();
    window->setRootViewController(home);
    loginNav = std::make_shared<kit::NavigationController>(login);
    home->presentViewController(loginNav, false);
    loginNav->pushViewController(reg, false);
    reg->view();
    plugin = reg->plugin;
    tester.pump();
  }
  void TearDown() override {
    if (plugin) plugin->stopCheck();  // checks left running would keep the plugin past the test
    kit::NotificationCenter::defaultCenter().removeObserver(verified);
    hub.registerService()->cancelRequest();
    KORUHudHelper::getInstance().hideHud();
    window->setRootViewController(nullptr);
  }

  // Answers in the order given; the last one repeats.
  void answer(std::vector<Answer> answers) {
    std::lock_guard lock(mutex);
    answers_.assign(answers.begin(), answers.end());
  }
  Answer nextAnswer() {
    std::lock_guard lock(mutex);
    if (answers_.empty()) return Answer::json(R"({"errno":2,"errmsg":"短信不存在"})");
    Answer next = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    return next;
  }
  size_t checks() const { return service.requests().size(); }

  // The page asks, the composer opens and the user taps `button`.
  void sendFromComposer(const std::string& button = "发送") {
    plugin->invoke({"fastRegister", kit::Value::object(), "7"});
    device.time().fastForward(kit::ViewController::kPresentationDuration);
    ASSERT_TRUE(tester.isShown(button));
    ASSERT_TRUE(tester.tap(button));
    device.time().fastForward(kit::ViewController::kPresentationDuration);
  }
  // Five seconds pass; the check that then goes out has its answer handled.
  void nextTick(double seconds = KORURegisterPlugin::kCheckInterval) {
    device.time().fastForward(seconds);
    ASSERT_TRUE(
        kit::RunLoop::main().runUntil([&] { return hub.registerService()->openRequestCount() == 0; }));
  }
  bool overlayShown() const {
    return tester.isShown(KORURegisterPlugin::kCheckingCaption) &&
           kit::ProgressOverlay::overlaysOn(*reg->webView).size() == 1;
  }

  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  sampleservice::SampleService& service = server.service;
  koru::KORUMainManager& hub = koru::KORUMainManager::sharedManager();
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<kit::ViewController> login = std::make_shared<kit::ViewController>();
  std::shared_ptr<RegScreen> reg = std::make_shared<RegScreen>();
  std::shared_ptr<kit::NavigationController> loginNav;
  std::shared_ptr<KORURegisterPlugin> plugin;
  kit::ObserverToken verified;
  std::vector<kit::Notification> notifications;
  std::mutex mutex;
  std::deque<Answer> answers_;
};

TEST_F(RegisterPluginTest, ComposesTheRegistrationTextToTheConfiguredNumber) {
  testsupport::ScopedEnvironment number("KESTROVA_PASSPORT_REG_SMS_NUMBER", "1065501234");
  const auto seconds = static_cast<std::int64_t>(kit::clock().timeIntervalSince1970());
  plugin->invoke({"fastRegister", kit::Value::object(), "7"});
  device.time().fastForward(kit::ViewController::kPresentationDuration);

  auto* composer = dynamic_cast<kit::MessageComposer*>(loginNav->presentedViewController());
  ASSERT_NE(composer, nullptr);
  EXPECT_TRUE(isRegistrationText(plugin->smsContent(), seconds)) << plugin->smsContent();
  EXPECT_EQ(composer->body(), plugin->smsContent());
  EXPECT_EQ(composer->recipients(), std::vector<std::string>{"1065501234"});
  EXPECT_EQ(composer->navigationBarTintColor(), kit::Color::black());
  EXPECT_TRUE(tester.isShown("收件人：1065501234"));
  EXPECT_TRUE(tester.isShown(plugin->smsContent()));
  // The page gets no reply to the command, now or later.
  kit::RunLoop::main().fastForward();
  for (const auto& script : reg->webView->evaluatedScripts()) {
    EXPECT_EQ(script.find("koru_bridge.callback"), std::string::npos) << script;
  }

  // The number has a default, and each attempt makes a new text.
  unsetenv("KESTROVA_PASSPORT_REG_SMS_NUMBER");
  EXPECT_EQ(KORURegisterPlugin::registrationSmsNumber(), "10690000000");
  EXPECT_NE(KORURegisterPlugin::registrationText(), KORURegisterPlugin::registrationText());
}

struct PollCase {
  const char* name;
  std::vector<Answer> answers;
  size_t checks;            // checks made before polling ended
  const char* verifiedUid;  // the account posted, if any
};

class RegisterPollTest : public RegisterPluginTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(RegisterPollTest, ChecksEveryFiveSecondsUntilAnAnswerEndsIt) {
  const PollCase& c = GetParam();
  answer(c.answers);
  sendFromComposer();
  EXPECT_TRUE(plugin->isChecking());
  EXPECT_EQ(plugin->repeatCount(), 30);
  EXPECT_TRUE(overlayShown());
  EXPECT_EQ(home->presentedViewController(), loginNav.get());

  // Nothing goes out before five seconds from sending are up (the composer's dismissal took some).
  device.time().fastForward(4.9 - kit::ViewController::kPresentationDuration);
  EXPECT_EQ(hub.registerService()->openRequestCount(), 0u);
  EXPECT_EQ(checks(), 0u);
  for (size_t i = 1; i <= c.checks; ++i) {
    nextTick(i == 1 ? 0.1 : KORURegisterPlugin::kCheckInterval);
    ASSERT_EQ(checks(), i);
    EXPECT_EQ(plugin->repeatCount(), 30 - 5 * static_cast<int>(i));
    EXPECT_EQ(plugin->isChecking(), i < c.checks) << "after check " << i;
  }
  // Every check asks about the text that was sent.
  const std::string sms = "&sms=" + koru::urlEncode(plugin->smsContent()) + "&";
  for (const auto& request : service.requests()) EXPECT_NE(request.body.find(sms), std::string::npos);

  // Polling is over: no overlay, no further checks.
  EXPECT_EQ(KORUHudHelper::getInstance().hud(), nullptr);
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*reg->webView).empty());
  device.time().fastForward(20);
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(checks(), c.checks);

  if (!c.verifiedUid) {
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(home->presentedViewController(), loginNav.get());  // still on the registration page
    EXPECT_EQ(loginNav->topViewController(), reg.get());
    return;
  }
  ASSERT_EQ(notifications.size(), 1u);
  auto* model = std::any_cast<std::shared_ptr<koru::KORULoginModel>>(&notifications[0].object);
  ASSERT_TRUE(model && *model);
  EXPECT_EQ(dynamic_cast<koru::KORUTOLoginModel*>(model->get()), nullptr);  // the public model
  EXPECT_EQ((*model)->uid, std::optional<std::string>(c.verifiedUid));
  // The flow is closed and the registration screen popped.
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_EQ(loginNav->viewControllers().size(), 1u);
  EXPECT_EQ(loginNav->view()->window(), nullptr);
}

const Answer kNotYet = Answer::json(R"({"errno":2,"errmsg":"短信不存在"})");
const Answer kNotYetText = Answer::json(R"({"errno":"2","errmsg":"短信不存在"})");
const Answer kVerified = Answer::json(R"({"errno":0,"uid":"880001","vruss":"v-880001","uname":"u880001"})");

INSTANTIATE_TEST_SUITE_P(
    Answers, RegisterPollTest,
    ::testing::Values(
        PollCase{"NotYetSevenTimes", {kNotYet}, 7, nullptr},
        PollCase{"NotYetAsText", {kNotYetText}, 7, nullptr},
        PollCase{"VerifiedOnTheThirdCheck", {kNotYet, kNotYetText, kVerified}, 3, "880001"},
        PollCase{"VerifiedOnTheLastCheck",
                 {kNotYet, kNotYet, kNotYet, kNotYet, kNotYet, kNotYet, kVerified},
                 7,
                 "880001"},
        PollCase{"OtherErrorStops", {kNotYet, Answer::json(R"({"errno":5,"errmsg":"x"})")}, 2, nullptr},
        // Only an exact 2 means "not yet": a code that merely starts like it is another error.
        PollCase{"OddNotYetStops", {kNotYet, Answer::json(R"({"errno":2.5,"errmsg":"x"})")}, 2, nullptr},
        PollCase{"NotYetPast32BitsStops", {kNotYet, Answer::json(R"({"errno":"4294967298"})")}, 2, nullptr},
        PollCase{"NoJsonAnswerStops", {Answer{200, {}, "<html>busy</html>"}}, 1, nullptr},
        PollCase{"ServerErrorStops", {Answer{503, {}, ""}}, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterPluginTest, AConnectionFailureStopsAtOnce) {
  sendFromComposer();
  service.stop();
  nextTick();
  EXPECT_FALSE(plugin->isChecking());
  EXPECT_EQ(plugin->repeatCount(), 25);
  EXPECT_EQ(KORUHudHelper::getInstance().hud(), nullptr);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(RegisterPluginTest, CancellingDropsAnswersInFlightButTheTimerKeepsTicking) {
  answer({kVerified});
  service.stall("POST", kCheckPath);
  sendFromComposer();
  device.time().fastForward(KORURegisterPlugin::kCheckInterval);
  ASSERT_TRUE(service.waitForRequest(1));
  plugin->cancelAllRequest();
  EXPECT_EQ(hub.registerService()->openRequestCount(), 0u);
  service.releaseStalled();  // its success answer reaches nobody
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(plugin->isChecking());
  EXPECT_TRUE(overlayShown());

  // The next tick asks again, and only this answer counts: had the first one arrived, polling would
  // have ended before a second check.
  nextTick();
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(checks(), 2u);
  EXPECT_EQ(notifications.size(), 1u);
  EXPECT_FALSE(plugin->isChecking());
}

TEST_F(RegisterPluginTest, ACancelledComposerStartsNothing) {
  sendFromComposer("取消");
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
  EXPECT_FALSE(plugin->isChecking());
  EXPECT_EQ(KORUHudHelper::getInstance().hud(), nullptr);
  device.time().fastForward(40);
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(checks(), 0u);
}

TEST_F(RegisterPluginTest, WithoutSmsOrWithoutItsScreenNothingIsShown) {
  kit::MessageComposer::setCanSendText(false);
  plugin->invoke({"fastRegister", kit::Value::object(), "7"});
  kit::MessageComposer::setCanSendText(true);
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
  EXPECT_TRUE(plugin->smsContent().empty());

  auto orphan = std::make_shared<KORURegisterPlugin>();
  orphan->invoke({"fastRegister", kit::Value::object(), "7"});
  EXPECT_EQ(loginNav->presentedViewController(), nullptr);
  EXPECT_EQ(home->presentedViewController(), loginNav.get());
}

TEST_F(RegisterPluginTest, ChecksGoOnWhenTheScreenHasGoneAndReachOnlyTheNotification) {
  answer({kNotYet, kVerified});
  sendFromComposer();
  // The user leaves the registration screen: nothing but the checks holds the plugin now.
  std::weak_ptr<KORURegisterPlugin> weakPlugin = plugin;
  plugin.reset();
  reg->plugin.reset();
  loginNav->popViewController(false);
  reg.reset();
  ASSERT_FALSE(weakPlugin.expired());

  nextTick();
  EXPECT_EQ(checks(), 1u);
  ASSERT_FALSE(weakPlugin.expired());
  EXPECT_TRUE(weakPlugin.lock()->isChecking());
  // Meanwhile the login page loads, under its own overlay.
  auto& helper = KORUHudHelper::getInstance();
  helper.showHudOnView(login->view(), "", nullptr, true, 0);
  const auto loading = helper.hud();

  nextTick();
  EXPECT_EQ(checks(), 2u);
  ASSERT_EQ(notifications.size(), 1u);
  auto* model = std::any_cast<std::shared_ptr<koru::KORULoginModel>>(&notifications[0].object);
  ASSERT_TRUE(model && *model);
  EXPECT_EQ((*model)->uid, std::optional<std::string>("880001"));
  // The flow is left to whoever takes the new account, the login page's overlay to the login page;
  // the plugin, its checks over, goes.
  EXPECT_EQ(home->presentedViewController(), loginNav.get());
  EXPECT_EQ(loginNav->viewControllers().size(), 1u);
  EXPECT_EQ(helper.hud(), loading);
  EXPECT_TRUE(weakPlugin.expired());
  device.time().fastForward(20);
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(checks(), 2u);
}

}  // namespace
