/*
 * Tests the single sign-on manager against fake outside SDKs and the sample service. Helpers
 * install a Weibo fake with a chosen supported version, fill the registered config with app IDs
 * and sign-on flags, and build the fake's authorize answer. The flow is: canSSOWithPlatformType
 * gates; doSSOWithPlatformType sends a request to the fake and records handleApp. The answer
 * arrives only when handleOpenURL gets the URL the fake was told to answer at. A granted answer is
 * exchanged by a POST to /social/oauth/2.0/token, then stored and reported once. The manager and
 * config are shared singletons that each test reconfigures.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "social/VRSocialOutsideSDKs.h"

using kit::FakeOutsideSDK;
using kit::OutsideMessage;
using sampleservice::Answer;
using social::VRSocialConfig;
using social::VRSocialSSOManager;
using social::VRSocialUserVector;
using socialtest::Reports;
using socialtest::SocialWorld;

namespace {

// The token endpoint's reply used for a successful exchange; AT-sso and SS-sso are read back from
// the report and the stored record.
const char* kTokenAnswer =
    R"({"access_token":"AT-sso","expires_in":7200,"session_key":"SK-sso","session_secret":"SS-sso","social_uid":"42","name":"w"})";

// Version "2.1" is accepted by the manager and "2.0" is refused, as the next tests show.
std::shared_ptr<FakeOutsideSDK> installWeibo(const std::string& version = "2.1") {
  auto weibo = std::make_shared<FakeOutsideSDK>();
  weibo->supportedSDKVersion = version;
  kit::OutsideSDKs::install(social::outside::kWeiboSDK, weibo);
  return weibo;
}

// flags is a bit mask of kSSOWeibo and kSSOQQ; both app IDs are always set, so only the flags and
// the installed fakes vary.
std::shared_ptr<VRSocialConfig> configWithApps(int flags) {
  auto config = SocialWorld::registeredConfig();
  config->thirdPlatformsAppID["sinaweibo"] = "wb-app-key";
  config->thirdPlatformsAppID["qqdenglu"] = "qq-app-id";
  config->thirdPlatformsSSOFlag = flags;
  return config;
}

// Status 0 is a grant, -1 a cancel and -3 a failure; the token and user ID are what the exchange
// forwards as media_token and media_uid.
OutsideMessage weiboAnswer(int status) {
  return OutsideMessage(social::outside::kWeiboAuthorizeResponse,
                        {{"statusCode", status}, {"accessToken", "weibo-token"}, {"userID", "u-1"}});
}

}  // namespace

TEST(VRSocialSSOManager, WithNoOutsideSDKSignOnIsImpossibleAndAskingReportsIt) {
  SocialWorld world;
  configWithApps(VRSocialConfig::kSSOWeibo | VRSocialConfig::kSSOQQ);
  auto manager = VRSocialSSOManager::shareSSOManager();
  EXPECT_FALSE(manager->canSSOWithPlatformType("sinaweibo"));
  EXPECT_FALSE(manager->canSSOWithPlatformType("qqdenglu"));
  EXPECT_FALSE(manager->canSSOWithPlatformType("renren"));
  // No QQ object can be built without the QQ SDK installed.
  EXPECT_FALSE(manager->getQQSSOObj());

  // Asking anyway still reports once, as failure code 1 naming the platform, and reaches no
  // server.
  for (const char* platform : {"sinaweibo", "qqdenglu"}) {
    Reports reports;
    manager->doSSOWithPlatformType(platform, std::nullopt, reports.block());
    ASSERT_EQ(reports.list.size(), 1u);
    EXPECT_EQ(reports.list[0].status, social::kStatusFailure);
    EXPECT_EQ(reports.list[0].platform, platform);
    EXPECT_EQ(reports.list[0].error->code(), 1);
    EXPECT_EQ(reports.list[0].error->localizedDescription(), "授权过程发生未知错误");
  }
  // With no SDK installed, no URL is claimed.
  EXPECT_FALSE(manager->handleOpenURL("wb://anything"));
  EXPECT_TRUE(world.service().requests().empty());
}

// Sign-on needs all of these: version 2.1 or newer, a non-empty app ID, the platform's flag bit
// and the app installed. Each is switched off in turn with the others restored.
TEST(VRSocialSSOManager, WhenWeiboSignOnIsPossible) {
  SocialWorld world;
  auto weibo = installWeibo("2.0");
  auto config = configWithApps(VRSocialConfig::kSSOWeibo);
  auto manager = VRSocialSSOManager::shareSSOManager();
  EXPECT_FALSE(manager->canSSOWithPlatformType("sinaweibo"));  // the app is too old
  weibo->supportedSDKVersion = "2.1";
  EXPECT_TRUE(manager->canSSOWithPlatformType("sinaweibo"));
  config->thirdPlatformsAppID["sinaweibo"] = "";
  EXPECT_FALSE(manager->canSSOWithPlatformType("sinaweibo"));
  config->thirdPlatformsAppID["sinaweibo"] = "wb-app-key";
  config->thirdPlatformsSSOFlag = VRSocialConfig::kSSOQQ;
  EXPECT_FALSE(manager->canSSOWithPlatformType("sinaweibo"));
  config->thirdPlatformsSSOFlag = VRSocialConfig::kSSOWeibo;
  weibo->installed = false;
  EXPECT_FALSE(manager->canSSOWithPlatformType("sinaweibo"));
}

TEST(VRSocialSSOManager, AGrantedWeiboSignOnIsExchangedAndStored) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  auto weibo = installWeibo();
  auto config = configWithApps(VRSocialConfig::kSSOWeibo);
  world.service().on("POST", "/social/oauth/2.0/token", Answer::json(kTokenAnswer));
  auto manager = VRSocialSSOManager::shareSSOManager();
  Reports reports;
  // The scope list is sent to the fake joined by commas.
  manager->doSSOWithPlatformType("sinaweibo", std::vector<std::string>{"all", "email"}, reports.block());
  // handleApp marks a Weibo sign-on in progress, so URLs coming back are routed to the manager.
  EXPECT_EQ(config->handleApp, VRSocialConfig::kHandleWeiboSSO);
  ASSERT_EQ(weibo->sentRequests().size(), 1u);
  const auto& request = weibo->sentRequests()[0];
  EXPECT_EQ(request.kind, social::outside::kWeiboAuthorize);
  // The redirect URI is the service's https base plus the receiver path.
  EXPECT_EQ(request.fields["redirectURI"], world.service().httpsBase() + "/social/oauth/2.0/receiver");
  EXPECT_EQ(request.fields["scope"], "all,email");
  EXPECT_EQ(weibo->registeredAppIds(), std::vector<std::string>{"wb-app-key"});

  // The fake answers only at this exact URL, so the other URL on the same scheme is not claimed.
  weibo->answerAt("wbwb-app-key://response?id=1", weiboAnswer(0));
  EXPECT_FALSE(manager->handleOpenURL("wbwb-app-key://other"));
  EXPECT_TRUE(manager->handleOpenURL("wbwb-app-key://response?id=1"));
  // The exchange is asynchronous, so the report arrives only after the token request completes.
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].status, social::kStatusSuccess);
  EXPECT_EQ(reports.list[0].platform, "sinaweibo");
  EXPECT_EQ(reports.list[0].response["access_token"], "AT-sso");

  const auto exchange = socialtest::formFields(world.service().requests().at(0).body);
  EXPECT_EQ(exchange.at("grant_type"), "media_token");
  // client_id is the API key the harness registered, not the Weibo app key.
  EXPECT_EQ(exchange.at("client_id"), "test-api-key");
  EXPECT_EQ(exchange.at("media_type"), "sinaweibo");
  EXPECT_EQ(exchange.at("media_token"), "weibo-token");
  EXPECT_EQ(exchange.at("media_uid"), "u-1");
  EXPECT_EQ(world.service().requests().at(0).scheme, "https");

  auto stored = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("sinaweibo");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isTokenInfoValid());
  EXPECT_EQ(stored->session_secret, "SS-sso");
}

// The token endpoint answers with an error, so even a granted status 0 must end in failure.
TEST(VRSocialSSOManager, CancelFailureAndAFailedExchangeStoreNothing) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  auto weibo = installWeibo();
  configWithApps(VRSocialConfig::kSSOWeibo);
  world.service().on("POST", "/social/oauth/2.0/token",
                     Answer::json(R"({"error_code":21330,"error_msg":"denied"})"));
  auto manager = VRSocialSSOManager::shareSSOManager();
  struct Case {
    int weiboStatus;
    int status;
  };
  int n = 0;
  for (const Case& c : {Case{-1, social::kStatusCancel}, Case{-3, social::kStatusFailure},
                        Case{0, social::kStatusFailure}}) {
    Reports reports;
    manager->doSSOWithPlatformType("sinaweibo", std::nullopt, reports.block());
    // A distinct URL per round keeps one round's answer from being claimed by the next.
    const std::string url = "wb://answer/" + std::to_string(++n);
    weibo->answerAt(url, weiboAnswer(c.weiboStatus));
    // An answer of another kind is not the sign-on's.
    manager->didReceiveWeiboResponse(OutsideMessage("weibo.message_response"));
    EXPECT_TRUE(reports.list.empty());
    ASSERT_TRUE(manager->handleOpenURL(url));
    ASSERT_TRUE(reports.waitFor(1)) << c.weiboStatus;
    EXPECT_EQ(reports.list[0].status, c.status) << c.weiboStatus;
    EXPECT_EQ(reports.list[0].platform, "sinaweibo");
    if (c.status == social::kStatusFailure) {
      // Failures use code 1 whether the outside app failed or the exchange was refused.
      EXPECT_EQ(reports.list[0].error->code(), 1);  // the exchange's own error is not passed on
    } else {
      EXPECT_FALSE(reports.list[0].error);
    }
  }
  // No round stored a token, either in memory or in user defaults.
  EXPECT_FALSE(VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("sinaweibo")->access_token);
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey("share_sdk_sinaweibo"));
}

TEST(VRSocialSSOManager, QQSignOnAsksForTheDefaultPermissionsAndOnlyTheLatestCallerHearsBack) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  auto qq = std::make_shared<FakeOutsideSDK>();
  kit::OutsideSDKs::install(social::outside::kQQSDK, qq);
  // Only the Weibo bit is set, so QQ sign-on stays off until the QQ bit is added.
  auto config = configWithApps(VRSocialConfig::kSSOWeibo);
  world.service().on("POST", "/social/oauth/2.0/token", Answer::json(kTokenAnswer));
  auto manager = VRSocialSSOManager::shareSSOManager();
  EXPECT_FALSE(manager->canSSOWithPlatformType("qqdenglu"));  // the QQ bit is not set
  config->thirdPlatformsSSOFlag |= VRSocialConfig::kSSOQQ;
  ASSERT_TRUE(manager->canSSOWithPlatformType("qqdenglu"));

  Reports first, second;
  manager->doSSOWithPlatformType("qqdenglu", std::nullopt, first.block());
  // The second call replaces the first's callback; each call sends a logout and then a login,
  // hence four requests.
  manager->doSSOWithPlatformType("qqdenglu", std::nullopt, second.block());
  EXPECT_EQ(config->handleApp, VRSocialConfig::kHandleQQSSO);
  ASSERT_EQ(qq->sentRequests().size(), 4u);
  EXPECT_EQ(qq->sentRequests()[0].kind, social::outside::kQQLogout);
  // With no permissions given, the login asks for a default list of 16 starting with
  // "get_user_info".
  EXPECT_EQ(qq->sentRequests()[1].fields["permissions"].size(), 16u);
  EXPECT_EQ(qq->sentRequests()[1].fields["permissions"][0], "get_user_info");
  EXPECT_EQ(qq->registeredAppIds(), std::vector<std::string>{"qq-app-id"});

  qq->answerAt("tencentqq-app-id://login",
               OutsideMessage(social::outside::kQQLoginResult,
                              {{"result", "success"}, {"access_token", "qq-token"}, {"openid", "open-9"}}));
  ASSERT_TRUE(manager->handleOpenURL("tencentqq-app-id://login"));
  ASSERT_TRUE(second.waitFor(1));
  EXPECT_EQ(second.list[0].status, social::kStatusSuccess);
  EXPECT_EQ(second.list[0].platform, "qqdenglu");
  EXPECT_TRUE(first.list.empty());
  const auto exchange = socialtest::formFields(world.service().requests().at(0).body);
  // The QQ openid is what the exchange forwards as media_uid.
  EXPECT_EQ(exchange.at("media_uid"), "open-9");
  EXPECT_TRUE(VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("qqdenglu")->isTokenInfoValid());

  // Cancelled and network failures.
  for (const auto& [result, status] : std::vector<std::pair<std::string, int>>{
           {"cancelled", social::kStatusCancel}, {"failed", social::kStatusFailure},
           {"no_network", social::kStatusFailure}}) {
    Reports reports;
    // An explicit permission list replaces the defaults in the login request.
    manager->doSSOWithPlatformType("qqdenglu", std::vector<std::string>{"get_user_info"}, reports.block());
    EXPECT_EQ(qq->sentRequests().back().fields["permissions"], kit::Value({"get_user_info"}));
    // "cancelled" maps to a cancel; "failed" and "no_network" both map to a failure.
    qq->answerAt("tencent://" + result, OutsideMessage(social::outside::kQQLoginResult, {{"result", result}}));
    ASSERT_TRUE(manager->handleOpenURL("tencent://" + result));
    ASSERT_EQ(reports.list.size(), 1u) << result;
    EXPECT_EQ(reports.list[0].status, status) << result;
  }
}
