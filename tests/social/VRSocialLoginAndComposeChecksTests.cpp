/*
 * Exercises the social login facade and the compose sheet inside a SocialWorld harness. The first
 * test runs a table of cases that reset the SDK, optionally register a key, seed token records and
 * force reachability. It then calls authorize or the profile fetch and checks the single report's
 * status, error code, message and named platform, which together show the order of the facade's
 * checks. The second drives callback-less error alerts through a ScreenTester and shows how
 * registration and platform trimming shape the config. The third builds a fresh share edit view
 * per case and checks its limit, counter, colour, notices and delegate call.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "social/VRSocialPopTipView.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialShareEditView.h"
#include "social/VRSocialShareSDK_mbaas.h"

using social::VRSocialLoginSDK_mbaas;
using social::VRSocialUserVector;
using socialtest::Reports;
using socialtest::SocialWorld;

namespace {

using Platform = std::optional<std::string>;

// Writes a token record for the platform into the default user vector, with a one-hour expiry and
// an access token of "AT-" plus the platform name; the success case reads this back as "AT-varno".
void storeValidToken(const std::string& platform) {
  auto info = std::make_shared<social::VRSocialUserInfo>();
  info->storeTokenInfo({{"access_token", "AT-" + platform}, {"expires_in", 3600}, {"session_key", "SK"},
                        {"session_secret", "SS"}, {"name", "小李"}});
  VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
}

// Forces the reachability flags to reachable when up and to all clear otherwise; callers set it
// back to true straight after the call under test so later steps run online.
void setNetwork(bool up) {
  kit::Reachability::forceFlags(std::optional<uint32_t>(up ? uint32_t(kit::Reachability::kReachable) : 0u));
}

}  // namespace

// The login facade's checks, in their order, with what reaches the result callback.
TEST(VRSocialLoginFacade, ChecksAndErrorCodes) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  // registered decides whether the key is registered again after the reset, tokens lists the
  // platforms seeded with a record, and status is 0 for success and 1 for failure. reported is the
  // platform the callback must name; it is nullopt wherever the platform itself is rejected, even
  // when one was passed.
  struct Case {
    const char* name;
    bool registered;
    bool network;
    std::vector<std::string> tokens;
    bool userInfo;  // else authorize
    Platform platform;
    int status;
    int code;
    const char* message;
    Platform reported;
  };
  // The rows pin the order of checks. Registration comes first, so the unknown "nowhere" gets 1000
  // rather than 1002, and the platform comes before the network. For a profile fetch the token
  // comes before the network ("qqweibo" offline without a token gets 102), while authorize fails
  // offline even with a valid token.
  const Case cases[] = {
      {"authorize before registration", false, true, {}, false, "sinaweibo", 1, 1000, "组件还没有进行初始化", "sinaweibo"},
      {"profile before registration", false, true, {}, true, "renren", 1, 1000, "组件还没有进行初始化", "renren"},
      {"unregistered and unknown", false, true, {}, false, "nowhere", 1, 1000, "组件还没有进行初始化", "nowhere"},
      {"no platform", true, true, {}, false, std::nullopt, 1, 1002, "组件不支持此platform", std::nullopt},
      {"empty platform", true, true, {}, false, "", 1, 1002, "组件不支持此platform", std::nullopt},
      {"share-only platform", true, true, {}, false, "weixin_session", 1, 1002, "组件不支持此platform", std::nullopt},
      {"profile of a share-only platform", true, true, {}, true, "copy", 1, 1002, "组件不支持此platform", std::nullopt},
      {"authorize offline", true, false, {}, false, "sinaweibo", 1, 1001, "目前网络不可用", "sinaweibo"},
      {"authorize offline with a valid token", true, false, {"sinaweibo"}, false, "sinaweibo", 1, 1001,
       "目前网络不可用", "sinaweibo"},
      {"profile without a token", true, true, {}, true, "sinaweibo", 1, 102, "此platform的 access token 是无效的",
       "sinaweibo"},
      {"profile without a token, offline", true, false, {}, true, "qqweibo", 1, 102,
       "此platform的 access token 是无效的", "qqweibo"},
      {"profile offline with a valid token", true, false, {"kaixin"}, true, "kaixin", 1, 1001, "目前网络不可用",
       "kaixin"},
      {"authorize with a valid token", true, true, {"varno"}, false, "varno", 0, 0, "", "varno"},
  };
  for (const auto& c : cases) {
    // Token records outlive the SDK's singletons: each case starts with none.
    VRSocialLoginSDK_mbaas::registerApiKey(std::string("login-key"));
    for (const auto& platform : social::VRSocialShareSDK_mbaas::fullAuthList())
      VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(platform);
    socialtest::resetSocial();
    if (c.registered) VRSocialLoginSDK_mbaas::registerApiKey(std::string("login-key"));
    for (const auto& platform : c.tokens) storeValidToken(platform);
    setNetwork(c.network);
    Reports reports;
    // The profile fetch takes only the platform, while authorize also gets no scope, the value 2
    // and false.
    if (c.userInfo) VRSocialLoginSDK_mbaas::getUserInfoWithPlatformType(c.platform, reports.block());
    else VRSocialLoginSDK_mbaas::authorizeWithPlatformType(c.platform, std::nullopt, 2, false, reports.block());
    // Reachability is restored before any ASSERT can end the test, so a failing case never leaves
    // the network forced down.
    setNetwork(true);
    // Every path, success or failure, must reach the callback exactly once, synchronously.
    ASSERT_EQ(reports.list.size(), 1u) << c.name;
    const auto& report = reports.list[0];
    EXPECT_EQ(report.status, c.status) << c.name;
    EXPECT_EQ(report.platform, c.reported) << c.name;
    if (c.status == 0) {
      EXPECT_FALSE(report.error) << c.name;
      EXPECT_EQ(report.response["access_token"], "AT-varno") << c.name;
    } else {
      ASSERT_TRUE(report.error) << c.name;
      EXPECT_EQ(report.error->code(), c.code) << c.name;
      EXPECT_EQ(report.error->localizedDescription(), c.message) << c.name;
      EXPECT_TRUE(report.response.is_null()) << c.name;
    }
    // Neither a failed check nor an authorize answered from a stored token leaves a login screen
    // up.
    EXPECT_EQ(social::VRSocialBaseViewController::currentScreen(), nullptr) << c.name;
  }
}

// A login registration fills only the authorization list; trimming it leaves the SDK available.
TEST(VRSocialLoginFacade, RegistrationListsAndAlertsWithoutACallback) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  // A fresh key window lets the SDK's alerts be shown and found by the screen tester.
  kit::Application::shared().reset();
  auto window = std::make_shared<kit::Window>();
  window->makeKeyAndVisible();
  kit::ScreenTester screen;

  // An empty key is refused with an alert for error 1002, because registerApiKey takes no
  // callback.
  VRSocialLoginSDK_mbaas::registerApiKey(std::string(""));
  screen.pump(1);
  EXPECT_TRUE(screen.isShown("发生错误"));
  EXPECT_TRUE(screen.isShown("错误ID:1002\n错误信息:无效的 apiKey"));
  screen.tap("确定");
  screen.pump(1);
  EXPECT_FALSE(social::VRSocialConfig::currentConfig()->isSDKAvailable());
  // With the SDK unusable, a callback-less query raises a second alert, for error 1000, and
  // answers false.
  EXPECT_FALSE(VRSocialLoginSDK_mbaas::isAccessTokenValidWithPlatformType(std::string("sinaweibo")));
  screen.pump(1);
  EXPECT_TRUE(screen.isShown("错误ID:1000\n错误信息:组件还没有进行初始化"));
  screen.tap("确定");
  screen.pump(1);

  VRSocialLoginSDK_mbaas::registerApiKey(std::string("login-key"));
  auto config = social::VRSocialConfig::currentConfig();
  // A login registration puts every authorization platform in the auth list and leaves the share
  // list empty.
  EXPECT_EQ(config->platformList(social::VRSocialConfig::kAuthPlatform),
            social::VRSocialShareSDK_mbaas::fullAuthList());
  EXPECT_TRUE(config->platformList(social::VRSocialConfig::kSharePlatform).empty());
  // registerQQApp stores the app ID under "qqdenglu" only and also turns on the QQ single sign-on
  // bit.
  VRSocialLoginSDK_mbaas::registerQQApp(std::string("qq-1"));
  EXPECT_EQ(config->thirdPlatformsAppID["qqdenglu"], "qq-1");
  EXPECT_EQ(config->thirdPlatformsAppID.count("qqfriend"), 0u);
  EXPECT_TRUE(config->thirdPlatformsSSOFlag & social::VRSocialConfig::kSSOQQ);

  // Trimming to share-only platforms keeps the SDK available, but "sinaweibo" is no longer
  // allowed, so authorize reports 1002.
  social::VRSocialShareSDK_mbaas::setSupportPlatforms(std::vector<std::string>{"sms", "copy"});
  EXPECT_TRUE(config->isSDKAvailable());
  Reports reports;
  VRSocialLoginSDK_mbaas::authorizeWithPlatformType(std::string("sinaweibo"), std::nullopt, 2, false,
                                                    reports.block());
  ASSERT_EQ(reports.list.size(), 1u);
  EXPECT_EQ(reports.list[0].error->code(), 1002);
  EXPECT_EQ(reports.list[0].error->localizedDescription(), "组件不支持此platform");

  storeValidToken("renren");
  // nullopt lifts the trim, so the "renren" token seeded just before is visible again.
  social::VRSocialShareSDK_mbaas::setSupportPlatforms(std::nullopt);
  EXPECT_TRUE(VRSocialLoginSDK_mbaas::isAccessTokenValidWithPlatformType(std::string("renren")));
  VRSocialLoginSDK_mbaas::clearAuthorizeInfoWithPlatformType(std::string("renren"));
  EXPECT_FALSE(VRSocialLoginSDK_mbaas::isAccessTokenValidWithPlatformType(std::string("renren")));
  // Clearing a token is silent: no error alert follows.
  screen.pump(1);
  EXPECT_FALSE(screen.isShown("发生错误"));
}

namespace {

// Records the text of each share the sheet hands to its delegate and ignores the other arguments.
struct ComposeDelegate : social::VRSocialShareEditViewDelegate {
  std::vector<std::string> shared;
  void editViewDidShareWithDescription(const std::string& text, bool, bool, const std::vector<std::string>&) override {
    shared.push_back(text);
  }
};

// Concatenates unit count times; a count of zero or less gives an empty string.
std::string repeated(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

// Gathers every notice on the view as text: progress overlay labels, then toast texts, then pop-up
// tips among its direct subviews. Callers sort the result, so this order does not matter.
std::vector<std::string> noticesOn(const kit::View& view) {
  std::vector<std::string> out;
  for (const auto& overlay : kit::ProgressOverlay::overlaysOn(view)) out.push_back(overlay->labelText());
  for (const auto& toast : kit::Toast::toastsIn(view)) out.push_back(toast->text());
  // The QQ zone's limit is a pop-up tip at the counter.
  for (const auto& child : view.subviews())
    if (auto tip = std::dynamic_pointer_cast<social::VRSocialPopTipView>(child)) out.push_back(tip->label()->text());
  return out;
}

}  // namespace

// The compose sheet's limits by selected services, counted in UTF-16, the counter and the notices.
TEST(VRSocialCompose, TextLimitsCounterAndNotices) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  // limit is the expected textLimit, counter the exact counter text, and red whether the counter
  // is pure red.
  struct Case {
    const char* name;
    std::vector<std::string> selected;  // first through the first load, the rest added
    std::string text;
    bool network;
    int limit;
    const char* counter;
    bool red;
    std::vector<std::string> notices;  // after the share button
  };
  const std::string han = "字";
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Worked rows: "renren" has a limit of 140 and turns red at 10 remaining (129 "a" leave 11, not
  // red; 130 leave 10, red). "sinaweibo" and "qqweibo" have 110, and the smallest selected limit
  // wins. 56 smileys are 112 units, so the counter reads -2. Adding "qqdenglu" sets 80 and shows
  // its tip even when the text fits.
  const Case cases[] = {
      {"RenRen alone, empty text", {"renren"}, "", true, 140, "140", false, {"请填写分享的内容"}},
      {"RenRen, 129 characters", {"renren"}, repeated("a", 129), true, 140, "11", false, {}},
      {"RenRen, 130 characters", {"renren"}, repeated("a", 130), true, 140, "10", true, {}},
      {"Weibo at its limit", {"sinaweibo"}, repeated(han, 110), true, 110, "0", true, {}},
      {"Weibo one past", {"sinaweibo"}, repeated(han, 111), true, 110, "-1", true, {"字数超过限制"}},
      {"Tencent Weibo and RenRen", {"renren", "qqweibo"}, repeated(han, 111), true, 110, "-1", true, {"字数超过限制"}},
      {"wide characters count twice", {"sinaweibo"}, repeated(smile, 55), true, 110, "0", true, {}},
      {"wide characters past", {"sinaweibo"}, repeated(smile, 56), true, 110, "-2", true, {"字数超过限制"}},
      {"Qzone added", {"sinaweibo", "qqdenglu"}, repeated(han, 80), true, 80, "0", true, {"分享至QQ空间上限为80个字"}},
      {"Qzone one past", {"renren", "qqdenglu"}, repeated(han, 81), true, 80, "-1", true,
       {"字数超过限制", "分享至QQ空间上限为80个字"}},
      {"nothing selected", {}, "hello", true, 140, "135", false, {"请选择分享平台"}},
      {"offline", {"renren"}, "hello", false, 140, "135", false, {"目前没有网络，无法分享"}},
  };
  for (const auto& c : cases) {
    // Each case builds new content, a host view and a sheet, so no notice or state carries over
    // between cases.
    auto content = social::VRSocialShareContent::shareContentWithDescription(std::string("d"), std::string("https://k.example/1"),
                                                                             std::string("t"));
    auto host = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 568));
    auto view = std::make_shared<social::VRSocialShareEditView>(content);
    host->addSubview(view);
    auto delegate = std::make_shared<ComposeDelegate>();
    view->setDelegate(delegate);
    // The first selected platform goes through the first load, or nullopt when nothing is
    // selected; any others are added one by one.
    view->firstLoadPlatform(c.selected.empty() ? Platform() : Platform(c.selected[0]));
    for (size_t i = 1; i < c.selected.size(); ++i) view->updateStatusForAddPlatform(c.selected[i]);
    view->textView()->setText(c.text);
    // The change handler is called directly, so the limit and counter are recomputed from the text
    // just set.
    view->textViewDidChange(*view->textView());

    EXPECT_EQ(view->textLimit(), c.limit) << c.name;
    EXPECT_EQ(view->counter()->text(), c.counter) << c.name;
    EXPECT_EQ(view->counter()->textColor() == kit::Color::rgba(1, 0, 0), c.red) << c.name;
    // The counter must equal the limit minus the UTF-16 length; for 55 smileys that is 110 - 110 =
    // 0.
    EXPECT_EQ(static_cast<int>(kit::utf16Length(c.text)), c.limit - std::stoi(c.counter)) << c.name;

    setNetwork(c.network);
    view->doShare();
    setNetwork(true);
    auto notices = noticesOn(*view);
    // Both lists are sorted, so the comparison ignores the order in which the notices were added.
    std::sort(notices.begin(), notices.end());
    auto expected = c.notices;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notices, expected) << c.name;
    // A share goes ahead only when every expected notice is the Qzone tip, which includes having
    // no notice at all. Such a case must reach the delegate once with the typed text and leave the
    // sheet sharing; any other notice blocks both.
    const bool passes = std::none_of(c.notices.begin(), c.notices.end(), [](const std::string& n) {
      return n != "分享至QQ空间上限为80个字";
    });
    EXPECT_EQ(delegate->shared.size(), passes ? 1u : 0u) << c.name;
    EXPECT_EQ(view->isShareing(), passes) << c.name;
    if (passes) {
      EXPECT_EQ(delegate->shared[0], c.text) << c.name;
    }
  }
}
