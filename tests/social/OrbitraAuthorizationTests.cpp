/*
 * Tests the authorization module against a sample service. The fixture resets the application and
 * the platform singletons, registers the module, initialises the facade with a key and takes the
 * module back from it. Each test then drives login, profile fetch or clearing, and checks which
 * listener was reached, whether a screen is left open, what requests the service received and what
 * statistics records were kept. Listeners append to fixture fields, and settle pumps the screen
 * tester so asynchronous work can finish. Several tests capture stderr in debug mode to check that
 * keys, tokens and profile values stay out of log lines and records.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "kit/ui/Application.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "platform/Orbitra.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"
#include "social/VRSocialAuthViewController.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialSettings.h"
#include "social/VRSocialShareSDK_mbaas.h"
#include "social/bridges/OrbitraAuthorization.h"

using orbitra::OrbitraAuthorization;
using sampleservice::Answer;
using social::VRSocialBaseViewController;
using social::VRSocialUserVector;
using socialtest::ScopedEnvironment;
using socialtest::SocialWorld;

namespace {

// Key given to initWithApiKey; the login test checks that it never appears in a kept record or in
// debug output.
constexpr const char* kPlatformKey = "platform-key-7";

// The app's window, the platform facade with its key and the module as the app reaches it; the hub's
// requests go to the same sample service.
class AuthorizationBridge : public ::testing::Test {
 protected:
  // world is declared before platformHost_, so its service exists and its https port is known when
  // the environment variable pointing the platform host at it is set here.
  AuthorizationBridge()
      : platformHost_("KESTROVA_PLATFORM_HOST", "127.0.0.1:" + std::to_string(world.service().httpsPort())) {
    // All shared state is reset before the module is registered and the facade initialised, so
    // nothing from an earlier test leaks into this one.
    kit::Application::shared().reset();
    appWindow->makeKeyAndVisible();
    orbitra::Orbitra::resetForTesting();
    orbitra::OrbitraImpl::resetForTesting();
    orbitra::VPushStatisticsManager::resetShared();
    OrbitraAuthorization::resetForTesting();
    OrbitraAuthorization::registerModule();
    orbitra::Orbitra::initWithApiKey(std::string(kPlatformKey));
    // Null if the facade's authorization is not this module; the first test asserts it is not
    // null.
    auth = std::dynamic_pointer_cast<OrbitraAuthorization>(orbitra::Orbitra::getAuthorization());
  }
  // Closing any screen left open means currentScreen starts null in the next test, which several
  // assertions rely on.
  ~AuthorizationBridge() override {
    if (auto screen = VRSocialBaseViewController::currentScreen()) screen->close(false);
    // Debug mode goes back to unset because some tests switch it on.
    orbitra::CommonUtilitits::setDebugMode(std::nullopt);
    OrbitraAuthorization::resetForTesting();
    orbitra::Orbitra::resetForTesting();
    orbitra::OrbitraImpl::resetForTesting();
  }

  // The three listeners, in order, count a cancel, keep (code, message) of a failure, or keep the
  // user. The call is followed by a one-second settle.
  void login(const std::string& platform, std::optional<std::vector<std::string>> scope = std::nullopt) {
    auth->authorizeWithPlatform(
        platform, scope, 2, false, [this] { ++cancels; },
        [this](int code, const std::string& message) { failures.emplace_back(code, message); },
        [this](std::shared_ptr<orbitra::OrbitraUser> user) { users.push_back(std::move(user)); });
    settle();
  }
  // Pumps the screen tester for the given seconds so queued UI and network callbacks run before
  // the test looks at results.
  void settle(double seconds = 1) { sdk.pump(seconds); }
  // Null when no screen is shown or the shown screen is not the authorization page.
  std::shared_ptr<social::VRSocialAuthViewController> page() const {
    return std::dynamic_pointer_cast<social::VRSocialAuthViewController>(
        VRSocialBaseViewController::currentScreen());
  }
  // The login page's side: it ends by navigating to the redirect address.
  void redirect(const std::string& pathAndFragment) {
    auto shown = page();
    ASSERT_NE(shown, nullptr);
    const std::string base = social::VRSocialSettings::openAPIBase();
    shown->webView()->followLinkFromPage("http://" + base.substr(8) + pathAndFragment);
    settle();
  }
  // Each action held by the shared statistics manager, dumped to JSON text so tests can count them
  // and search them for keys and tokens.
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    for (const auto& record : orbitra::VPushStatisticsManager::sharedInstance()->actions())
      out.push_back(record.dump());
    return out;
  }

  SocialWorld world;
  ScopedEnvironment platformHost_;
  std::shared_ptr<kit::Window> appWindow = std::make_shared<kit::Window>();
  kit::ScreenTester sdk;
  std::shared_ptr<OrbitraAuthorization> auth;
  // Listener outcomes accumulate across calls; tests clear them between cases.
  int cancels = 0;
  std::vector<std::pair<int, std::string>> failures;
  std::vector<std::shared_ptr<orbitra::OrbitraUser>> users;
};

// Puts token info straight into the default user vector, so login and profile calls find a valid
// token without any page. The SK-/SS- prefixes make the session values searchable in logs.
void storeValidToken(const std::string& platform, const std::string& token) {
  auto info = std::make_shared<social::VRSocialUserInfo>();
  info->storeTokenInfo({{"access_token", token},
                        {"expires_in", 3600},
                        {"session_key", "SK-" + platform},
                        {"session_secret", "SS-" + platform},
                        {"name", "小李"},
                        {"social_uid", "SU-1"},
                        {"media_uid", "MU-1"}});
  VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
}

}  // namespace

TEST_F(AuthorizationBridge, OutsideLoginThroughTheAuthorizationPageGivesAUserAndRegistersTheToken) {
  ASSERT_TRUE(world.started());
  ASSERT_NE(auth, nullptr);
  // A different key still returns the same instance, so the module is shared rather than made per
  // key.
  EXPECT_EQ(auth, OrbitraAuthorization::newInstanceWithApiKey("another-key"));
  world.service().on("GET", "/social/oauth/2.0/authorize",
                     Answer{200, {{"Content-Type", "text/html"}}, "<p>登录</p>"});
  // Debug output is switched on and stderr captured so the later loop can search the log lines for
  // the key and tokens.
  orbitra::CommonUtilitits::setDebugMode(true);
  testing::internal::CaptureStderr();

  login("sinaweibo");
  ASSERT_NE(page(), nullptr);
  EXPECT_TRUE(sdk.isShown("登录帐号"));
  // The request URL is read only after the web view stops loading.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !page()->webView()->isLoading(); }));
  EXPECT_NE(page()->webView()->request()->url.find("media_type=sinaweibo"), std::string::npos);
  // Taken before the redirect: expires_in=7200 should turn into a date near now + 7200, and the
  // check allows 2 s either way.
  const double now = kit::clock().timeIntervalSince1970();
  redirect(
      "/social/oauth/2.0/login_success#access_token=T-secret-1&expires_in=7200&session_key=K-1"
      "&session_secret=S-secret-1&name=Li&uname=Li&social_uid=SU-9&media_uid=MU-3");

  ASSERT_EQ(users.size(), 1u);
  const auto& user = *users[0];
  EXPECT_EQ(user.accessToken, "T-secret-1");
  EXPECT_EQ(user.platform, "sinaweibo");
  EXPECT_EQ(user.accountId(), "SU-9");
  EXPECT_EQ(user.accountName(), "Li");
  EXPECT_EQ(user.mediaUid(), "MU-3");
  ASSERT_TRUE(user.experidDate);
  EXPECT_NEAR(*user.experidDate, now + 7200, 2);  // a date, not the seconds the page counted
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(cancels, 0);
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  EXPECT_TRUE(auth->isAuthorizationInfoValidWithPlatform(std::string("sinaweibo")));

  // The hub hears of the fresh token.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
    // Polls the run loop because the hub is told of the token asynchronously after the user is
    // delivered.
    for (const auto& r : world.service().requests())
      if (r.path == "/rest/2.0/platform/user") return true;
    return false;
  }));
  for (const auto& r : world.service().requests()) {
    if (r.path != "/rest/2.0/platform/user") continue;
    EXPECT_EQ(r.method, "POST");
    // The token travels as the requester in the query.
    EXPECT_EQ(r.query, "requester=user:T-secret-1");
  }

  // One record of the login, carrying neither the key nor the token.
  ASSERT_TRUE(auth->auth()->action());
  EXPECT_EQ(auth->auth()->action()->actionName, "010101");
  // The client id is masked as ***, and for this platform the scope stays empty even though the
  // platform is named.
  EXPECT_EQ(auth->auth()->action()->requestParam,
            "login request with platform sinaweibo, client id ***, scope:");
  EXPECT_EQ(auth->auth()->action()->responseParam,
            "Get authorization response info with user name Li and platform sinaweibo");
  // Exactly one record for one login.
  const auto kept = records();
  ASSERT_EQ(kept.size(), 1u);
  const std::string lines = testing::internal::GetCapturedStderr();
  for (const std::string& text : {kept[0], lines}) {
    for (const char* secret : {kPlatformKey, "T-secret-1", "S-secret-1"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }

  // The slots were emptied by the outcome.
  auth->onCancel();
  EXPECT_EQ(cancels, 0);
}

TEST_F(AuthorizationBridge, ATokenRedirectTheServerSendsIsCaughtAndNeverFetched) {
  ASSERT_TRUE(world.started());
  const std::string base = social::VRSocialSettings::openAPIBase();
  // The service's own callback over plain http, and the same over https.
  for (const std::string& callback : {"http://" + base.substr(8), base}) {
    SCOPED_TRACE(callback);
    // Cleared each round so the wait and the final request check see only this round's results.
    users.clear();
    world.service().clearRequests();
    // The authorize request answers with a 302 whose Location is the token callback itself, over
    // http in one round and https in the other.
    world.service().on(
        "GET", "/social/oauth/2.0/authorize",
        Answer{
            302,
            {{"Location", callback + "/social/oauth/2.0/login_success#access_token=T-redirected&expires_in=60"
                                     "&session_key=K&session_secret=S&name=Li&social_uid=SU-4"}},
            ""});
    // A handler is registered for the callback path so a fetch would succeed and be recorded; the
    // loop below checks that no such request was made.
    world.service().on("GET", "/social/oauth/2.0/login_success",
                       Answer{200, {{"Content-Type", "text/html"}}, "x"});
    login("renren");
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !users.empty(); }));
    EXPECT_EQ(users[0]->accessToken, "T-redirected");
    EXPECT_TRUE(failures.empty());
    settle();
    EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
    EXPECT_TRUE(auth->isAuthorizationInfoValidWithPlatform(std::string("renren")));
    for (const auto& r : world.service().requests()) EXPECT_NE(r.path, "/social/oauth/2.0/login_success");
  }
}

// Outcomes that are not a user: (how the login goes, the listener reached, what the failure says).
TEST_F(AuthorizationBridge, FailuresAndCancelReachTheirListenersAndAddNoRecord) {
  ASSERT_TRUE(world.started());
  world.service().on("GET", "/social/oauth/2.0/authorize",
                     Answer{200, {{"Content-Type", "text/html"}}, "<p>登录</p>"});
  // cancels is how many times the cancel listener must run, and failure is the single (code,
  // message) expected, or none.
  struct Case {
    const char* name;
    std::function<void()> act;
    int cancels;
    std::optional<std::pair<int, std::string>> failure;
  };
  const Case cases[] = {
      {"refused on the page",
       [&] {
         login("qqweibo");
         // Code 150 is treated as the user refusing: the cancel listener runs and no failure is
         // reported.
         redirect("/social/oauth/2.0/error#error_code=150");
       },
       1, std::nullopt},
      {"page error",
       [&] {
         login("renren");
         // Any other whole code reaches the failure listener with that code.
         redirect("/social/oauth/2.0/error#error_code=21330");
       },
       0, std::pair<int, std::string>{21330, "授权过程发生错误"}},
      // An error code that is no whole number is a failure, never the refusal it may start like.
      {"page error with an odd code",
       [&] {
         login("renren");
         redirect("/social/oauth/2.0/error#error_code=150abc");
       },
       0, std::pair<int, std::string>{-1, "授权过程发生错误"}},
      {"page error past 32 bits",
       [&] {
         login("renren");
         // 4294967446 is 2^32 + 150, so cut to 32 bits it would read as the refusal code 150; the
         // case expects a failure with -1 instead.
         redirect("/social/oauth/2.0/error#error_code=4294967446");
       },
       0, std::pair<int, std::string>{-1, "授权过程发生错误"}},
      {"not a login platform", [&] { login("weixin_session"); }, 0,
       std::pair<int, std::string>{1002, "组件不支持此platform"}},
      {"no network",
       [&] {
         // Reachability is forced to no flags only around this login and then restored, so later
         // cases have network.
         kit::Reachability::forceFlags(std::optional<uint32_t>(0));
         login("sinaweibo");
         kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
       },
       0, std::pair<int, std::string>{-1, "authorization failed"}},
      {"a listener missing",
       [&] {
         // This overload takes no scope and gets an empty cancel listener, which must end in a
         // failure rather than a login.
         auth->authorizeWithPlatform(
             std::string("sinaweibo"), 2, false, {},
             [&](int code, const std::string& m) { failures.emplace_back(code, m); },
             [&](std::shared_ptr<orbitra::OrbitraUser> u) { users.push_back(u); });
         settle();
       },
       0, std::pair<int, std::string>{-1, "authorization failed"}},
  };
  // Cases share one fixture. cancels and failures are reset each round, but users is not, so it
  // must stay empty through every case.
  for (const auto& c : cases) {
    cancels = 0;
    failures.clear();
    c.act();
    EXPECT_EQ(cancels, c.cancels) << c.name;
    if (c.failure) {
      ASSERT_EQ(failures.size(), 1u) << c.name;
      EXPECT_EQ(failures[0], *c.failure) << c.name;
    } else {
      EXPECT_TRUE(failures.empty()) << c.name;
    }
    EXPECT_TRUE(users.empty()) << c.name;
    EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr) << c.name;
  }
  // After all the non-user outcomes, no record was kept and the hub was never told of a token.
  EXPECT_TRUE(records().empty());
  for (const auto& r : world.service().requests()) EXPECT_NE(r.path, "/rest/2.0/platform/user");
}

// A valid stored token answers at once; the scope travels only for the maker's own platform.
TEST_F(AuthorizationBridge, StoredTokenAnswersAtOnceAndOnlyTheOwnPlatformTakesAScope) {
  ASSERT_TRUE(world.started());
  struct Case {
    const char* platform;
    std::optional<std::vector<std::string>> scope;
    const char* request;
  };
  // Only the platform "varno" passes its scope through, and it appears joined with no separator
  // ("basicemail"); for the others the scope part is empty whatever was passed.
  const Case cases[] = {
      {"varno", std::vector<std::string>{"basic", "email"},
       "login request with platform varno, client id ***, scope:basicemail"},
      {"sinaweibo", std::vector<std::string>{"basic"},
       "login request with platform sinaweibo, client id ***, scope:"},
      {"renren", std::nullopt, "login request with platform renren, client id ***, scope:"},
  };
  for (const auto& c : cases) {
    users.clear();
    // Stored before login so the answer comes from storage and no page opens.
    storeValidToken(c.platform, std::string("tok-") + c.platform);
    login(c.platform, c.scope);
    ASSERT_EQ(users.size(), 1u) << c.platform;
    EXPECT_EQ(users[0]->accessToken, std::string("tok-") + c.platform);
    EXPECT_EQ(users[0]->accountId(), "SU-1");
    EXPECT_EQ(users[0]->accountName(), "小李");
    // The user's date is the stored info's expires_in as it is, not recomputed.
    EXPECT_EQ(users[0]->experidDate,
              VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(c.platform)->expires_in);
    EXPECT_EQ(auth->auth()->action()->requestParam, c.request);
    EXPECT_EQ(page(), nullptr);
  }
  // One record per login, three in all, even though every answer came from storage.
  EXPECT_EQ(records().size(), 3u);
}

TEST_F(AuthorizationBridge, ProfileBecomesAUserDetailAndItsFailuresReachTheProfileListener) {
  ASSERT_TRUE(world.started());
  orbitra::CommonUtilitits::setDebugMode(true);
  testing::internal::CaptureStderr();
  // The reply carries an access_token so the log check can make sure no reply value is printed.
  world.service().on(
      "GET", "/social/api/2.0/user/info",
      Answer::json(R"({"social_uid":"SU-5","username":"小王","birthday":"1990-02-03","city":"杭州",
                                     "province":"浙江","sex":1,"headurl":"https://h.example/5.png","media_uid":"MU-5",
                                     "access_token":"LEAKED-TOKEN"})"));
  storeValidToken("sinaweibo", "tok-profile");
  std::vector<std::shared_ptr<orbitra::OrbitraUserDetail>> details;
  std::vector<std::pair<int, std::string>> profileFailures;
  auto ask = [&](const std::string& platform) {
    auth->getUserInfoWithPlatform(
        platform, [&](int code, const std::string& m) { profileFailures.emplace_back(code, m); },
        [&](std::shared_ptr<orbitra::OrbitraUserDetail> d) { details.push_back(std::move(d)); });
  };
  ask("sinaweibo");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !details.empty(); }));
  const auto& detail = *details[0];
  EXPECT_EQ(detail.accountId(), "SU-5");
  EXPECT_EQ(detail.accountName(), "小王");
  EXPECT_EQ(detail.birthday, "1990-02-03");
  EXPECT_EQ(detail.city, "杭州");
  EXPECT_EQ(detail.province, "浙江");
  // The numeric sex 1 arrives as the text "1".
  EXPECT_EQ(detail.sex, "1");
  EXPECT_EQ(detail.headUrl, "https://h.example/5.png");
  EXPECT_EQ(detail.mediaUid(), "MU-5");
  EXPECT_TRUE(profileFailures.empty());

  // An empty name calls nobody; no valid token, a refusing server and a reply that is no profile fail.
  ask("");
  settle();
  // Both counts are unchanged, so an empty name reached neither listener.
  EXPECT_EQ(details.size(), 1u);
  EXPECT_TRUE(profileFailures.empty());
  // No token is stored for this platform, so the call fails with 102 without asking the service.
  ask("qqweibo");
  settle();
  ASSERT_EQ(profileFailures.size(), 1u);
  EXPECT_EQ(profileFailures[0], (std::pair<int, std::string>{102, "此platform的 access token 是无效的"}));
  world.service().on("GET", "/social/api/2.0/user/info",
                     Answer::json(R"({"error_code":21327,"error_msg":"expired"})"));
  ask("sinaweibo");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return profileFailures.size() == 2; }));
  EXPECT_EQ(profileFailures[1].first, 21327);
  // A JSON array instead of an object is not a profile and fails with -1.
  world.service().on("GET", "/social/api/2.0/user/info", Answer::json(R"(["not", "a", "profile"])"));
  ask("sinaweibo");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return profileFailures.size() == 3; }));
  EXPECT_EQ(profileFailures[2], (std::pair<int, std::string>{-1, "get user info failed"}));
  EXPECT_EQ(details.size(), 1u);

  // Debug lines give codes and counts: no profile value, no credential, no service's message.
  const std::string lines = testing::internal::GetCapturedStderr();
  // The reply above has nine keys, and the log reports only that count.
  EXPECT_NE(lines.find("获取用户信息返回结果: 9 keys"), std::string::npos) << lines;
  EXPECT_NE(lines.find("error code:21327"), std::string::npos) << lines;
  for (const char* secret : {"LEAKED-TOKEN", "tok-profile", "SS-sinaweibo", "杭州", "小王", "SU-5", "expired",
                             "此platform的"})
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret;
  // Profile calls add no statistics record.
  EXPECT_TRUE(records().empty());
}

TEST_F(AuthorizationBridge, ClearingNeedsAPlatformName) {
  ASSERT_TRUE(world.started());
  storeValidToken("sinaweibo", "tok-a");
  storeValidToken("renren", "tok-b");
  // An empty name and no name both return false and clear nothing, as the next check shows.
  EXPECT_FALSE(auth->clearAuthorizationInfoWithPlatform(std::string("")));
  EXPECT_FALSE(auth->clearAuthorizationInfoWithPlatform(std::nullopt));
  EXPECT_TRUE(auth->isAuthorizationInfoValidWithPlatform(std::string("sinaweibo")));
  EXPECT_TRUE(auth->clearAuthorizationInfoWithPlatform(std::string("sinaweibo")));
  EXPECT_FALSE(auth->isAuthorizationInfoValidWithPlatform(std::string("sinaweibo")));
  EXPECT_TRUE(auth->isAuthorizationInfoValidWithPlatform(std::string("renren")));
  // Clears the remaining platform too.
  EXPECT_TRUE(auth->clearAllAuthorizationInfo());
  EXPECT_FALSE(auth->isAuthorizationInfoValidWithPlatform(std::string("renren")));
}
