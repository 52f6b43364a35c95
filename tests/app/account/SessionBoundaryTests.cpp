// A session is a boundary: an answer of the user who left, arriving after another user logged in,
// leaves nothing of the first user held, shown, cached or stored.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "api/KestrovaRequest.h"
#include "app/account/SessionTestSupport.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "session/AccountCoreDataHelper.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

constexpr const char* kInfoPath = "/app/user/get_account_info/";
constexpr const char* kAssetPath = "/app/0/account/0/get_asset_info/0";
constexpr const char* kPortraitPath = "/v2/koru/center/setportrait";

kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

// The stored value of `key` as text, or "" when absent.
std::string storedText(const char* key) {
  const auto value = defaults().objectForKey(key);
  return value ? value->dump() : std::string();
}

struct HeldAnswer {
  const char* name;
  const char* method;
  const char* path;
  // The first user's answer (held back), then every later one's.
  std::string firstAnswer;
  std::string laterAnswer;
  std::function<void(AccountManager&)> start;
};

void PrintTo(const HeldAnswer& c, std::ostream* os) { *os << c.name; }

class AnswersOfTheUserWhoLeft : public sessiontest::SessionTest,
                                public ::testing::WithParamInterface<HeldAnswer> {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    defaults().removeObjectForKey(kHeaderImageKey);
    KestrovaRequest::removeAllCache();
    for (const char* name : {AccountImageDidUpload_Notification, AccountImageDidFailUpload_Notification}) {
      tokens_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
          name, [this](const kit::Notification& n) { posted.push_back({n.name, n.object}); }));
    }
  }
  void TearDown() override {
    openGate();
    tokens_.clear();
    defaults().removeObjectForKey(kHeaderImageKey);
    KestrovaRequest::removeAllCache();
    sessiontest::SessionTest::TearDown();
  }
  void openGate() {
    if (!gateOpen_) {
      gateOpen_ = true;
      gate_.set_value();
    }
  }
  // The first request of the path waits until the gate opens, then gets the first answer; later
  // ones are answered at once with the later answer.
  void holdTheFirst(const HeldAnswer& c) {
    std::shared_future<void> opened = gate_.get_future().share();
    service.on(c.method, c.path, [this, opened, c](const sampleservice::RecordedRequest&) {
      if (calls_++ == 0) {
        opened.wait();
        return Answer::json(c.firstAnswer);
      }
      return Answer::json(c.laterAnswer);
    });
  }
  // The other sample user logs in, as the passport reports it.
  void logInAsTheOtherUser() {
    auto model = loginModel("880003", std::string("sample-session-880003"));
    hub.loginShareService().saveCurrentLoginModel(*model);
    manager.koruManagerDidLoginSucceed(hub, model);
  }

  std::promise<void> gate_;
  bool gateOpen_ = false;
  std::atomic<int> calls_{0};
  std::vector<kit::ObserverToken> tokens_;
};

TEST_P(AnswersOfTheUserWhoLeft, NothingOfTheFirstUserIsHeldCachedOrStored) {
  const HeldAnswer& c = GetParam();
  holdCurrentAccount("880001", std::string("sample-session-880001"));
  holdTheFirst(c);
  c.start(manager);
  ASSERT_TRUE(tester.pumpUntil([&] { return !received(c.method, c.path).empty(); }));

  // The forgotten pattern logs the first user out; the other user logs in.
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  logInAsTheOtherUser();
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  tester.pump(1);

  // Now the first user's answer arrives.
  openGate();
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  tester.pump(1);
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  tester.pump(1);

  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(manager.accountInfo()->itemDisplayName, "多卡用户");
  for (const char* key : {kAccountInfoRequestCacheKey, kAccountAssetRequestCacheKey}) {
    EXPECT_EQ(storedText(key).find("测试用户"), std::string::npos) << key;
    EXPECT_EQ(storedText(key).find("3744077"), std::string::npos) << key;
  }
  if (manager.holdsAccountAsset()) EXPECT_NE(manager.accountAsset()->assetTotalAsset, 3744077);
  EXPECT_FALSE(defaults().dataForKey(kHeaderImageKey).has_value()) << "no stored avatar of the first user";
  EXPECT_EQ(count(AccountImageDidUpload_Notification), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    HeldAcrossALogout, AnswersOfTheUserWhoLeft,
    ::testing::Values(
        HeldAnswer{"AccountInfo", "GET", kInfoPath,
                   R"({"ret":"0","display_name":"测试用户","risk_level":"稳健型"})",
                   R"({"ret":"0","display_name":"多卡用户"})",
                   [](AccountManager& m) { m.updateAccountInfo(); }},
        HeldAnswer{"AssetSummary", "GET", kAssetPath,
                   R"({"ret":"0","total_asset":"3744077","total_income":"16850","item_asset":[]})",
                   R"({"ret":"0","total_asset":"0","total_income":"0","item_asset":[]})",
                   [](AccountManager& m) { m.updateAccountAsset(); }},
        HeldAnswer{"AvatarUpload", "POST", kPortraitPath, R"({"errno":0})", R"({"errno":0})",
                   [](AccountManager& m) { m.uploadAccountImage(std::make_shared<kit::Image>(8, 8)); }}),
    [](const ::testing::TestParamInfo<HeldAnswer>& info) { return std::string(info.param.name); });

// A fast registration ends logged in as the new account: the session owner takes it as a login.
TEST_F(AnswersOfTheUserWhoLeft, AFastRegistrationIsALogin) {
  auto model = loginModel("880009", std::string("sample-session-880009"));
  hub.loginShareService().saveCurrentLoginModel(*model);
  hub.setDelegate(manager.weak_from_this());
  manager.koruManagerDidRegistVerified(hub, model);
  EXPECT_EQ(count(UserDidLogin_Notification), 1u);
  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "880009");
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", kInfoPath).empty(); }));
}

}  // namespace
