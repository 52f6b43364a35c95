// A session is a boundary: an answer of the user who left, arriving after another user logged in,
// leaves nothing of the first user held, shown, cached or stored.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "api/KestrovaRequest.h"
#include "app/account/SessionTestSupport.h"
#include "support/Answers.h"
#include "cards/CardQueries.h"
#include "cards/MyCardViewController.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "products/CrowdFundManager.h"
#include "session/AccountCoreDataHelper.h"
#include "trading/MyFinanceController.h"
#include "trading/MyItemDetailViewController.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

constexpr const char* kInfoPath = "/app/user/get_account_info/";
constexpr const char* kAssetPath = "/app/0/account/0/get_asset_info/0";
constexpr const char* kPortraitPath = "/v2/koru/center/setportrait";
constexpr const char* kTransactionsPath = "/app/0/account/0/get_item_trans_detail/0";
constexpr const char* kCardListPath = "/app/bank/get_user_bank_card_list/";
constexpr const char* kCrowdfundHoldingsPath = "/app/account/get_cfproject_asset_list";
// The count of crowdfunding holdings only the first user's answer gives.
constexpr int kFirstUsersHoldingCount = 37;

kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

// The asset summary with one listed holding of that name and amount (fen).
std::string holdingsAnswer(const std::string& name, const std::string& fen) {
  return R"({"ret":"0","total_asset":")" + fen +
         R"(","total_income":"16850","item_asset":[)"
         R"({"item_id":"1001","item_name":")" +
         name +
         R"(","item_type":"1","item_sub_code":"0",)"
         R"("total_income":"16850","income":"356","asset":")" +
         fen +
         R"(","prepay_amount":"0",)"
         R"("newest_income":"356","newest_income_date":"2015-03-04","display_flag":"1",)"
         R"("realtime_flag":"0","min_purchase_amount":"1"}]})";
}

// The avatar as the app keeps it: a file of its own among the caches.
bool avatarStored() { return std::filesystem::exists(kit::AppFolders::caches() / "header_image"); }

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
  // The screen that asks, when a screen does; it is put where it lives in the app: the menu's
  // centre (it stays across the logout) or pushed over home (it leaves with the session).
  std::function<std::shared_ptr<kit::ViewController>()> screen = nullptr;
  bool centre = false;
  // A text only the first user's answer holds: it shows nowhere and is stored nowhere.
  const char* firstUsersText = nullptr;
};

void PrintTo(const HeldAnswer& c, std::ostream* os) { *os << c.name; }

class AnswersOfTheUserWhoLeft : public sessiontest::SessionTest,
                                public ::testing::WithParamInterface<HeldAnswer> {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    defaults().removeObjectForKey(kHeaderImageKey);
    KestrovaRequest::removeAllCache();
    CrowdFundManager::sharedManager().resetForTesting();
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
    CrowdFundManager::sharedManager().resetForTesting();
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
  std::shared_ptr<kit::ViewController> screen;
  if (c.screen) {
    screen = c.screen();
    if (c.centre) {
      root->setViewControllers({screen}, false);
    } else {
      root->pushViewController(screen, false);
    }
    tester.pump();
  }
  c.start(manager);
  ASSERT_TRUE(tester.pumpUntil([&] { return !received(c.method, c.path).empty(); }));

  // The forgotten pattern logs the first user out; the other user logs in.
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  logInAsTheOtherUser();
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  tester.pump(1);

  // Now the first user's answer arrives, and is handled before anything is looked at.
  openGate();
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);

  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(manager.accountInfo()->itemDisplayName, "多卡用户");
  for (const char* key : {kAccountInfoRequestCacheKey, kAccountAssetRequestCacheKey}) {
    EXPECT_EQ(storedText(key).find("测试用户"), std::string::npos) << key;
    EXPECT_EQ(storedText(key).find("3744077"), std::string::npos) << key;
  }
  if (manager.holdsAccountAsset()) {
    EXPECT_NE(manager.accountAsset()->assetTotalAsset, 3744077);
  }
  EXPECT_FALSE(avatarStored()) << "no stored avatar of the first user";
  EXPECT_EQ(count(AccountImageDidUpload_Notification), 0u);
  EXPECT_NE(CrowdFundManager::sharedManager().assetTotalCount(), kFirstUsersHoldingCount);
  if (c.firstUsersText && manager.contactAddress()) {
    EXPECT_NE(manager.contactAddress()->address, c.firstUsersText) << "no contact address of the first user";
  }
  if (c.firstUsersText) {
    if (root->presentedViewController()) root->dismissViewController(false);
    tester.pump(1);
    EXPECT_FALSE(tester.isShown(c.firstUsersText)) << c.firstUsersText;
    EXPECT_EQ(defaults().dictionaryRepresentation().dump().find(c.firstUsersText), std::string::npos)
        << "nothing of the first user is stored";
  }
  if (screen && c.centre) {
    EXPECT_EQ(root->viewControllers().front(), screen) << "the centre screen keeps its place";
  }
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
                   [](AccountManager& m) { m.uploadAccountImage(std::make_shared<kit::Image>(8, 8)); }},
        HeldAnswer{"Holdings", "GET", kAssetPath, holdingsAnswer("首位用户基金", "3744077"),
                   R"({"ret":"0","total_asset":"0","total_income":"0","item_asset":[]})",
                   [](AccountManager& m) { m.updateAccountAsset(); },
                   [] {
                     auto finance = std::make_shared<MyFinanceController>();
                     finance->isInMenuFrame = true;
                     return std::static_pointer_cast<kit::ViewController>(finance);
                   },
                   true, "首位用户基金"},
        HeldAnswer{"FinanceLists", "GET", kTransactionsPath,
                   R"({"ret":"0","ret_info":{"sql_found_rows":"1","arr_sql_rows":[{"trans_amount":"374407",)"
                   R"("income_amount":"0","trans_type":"1","create_time":"2015-03-05 14:27:00","state":"成功",)"
                   R"("bank_name":"首位用户银行","goods_channel_id":"首位用户银行","confirm_time":"2015-03-06",)"
                   R"("confirm_time_prefix":"预计计息开始时间","trans_id_ext":"201503050001","download_policy":"0"}]}})",
                   R"({"ret":"0","ret_info":{"sql_found_rows":"0","arr_sql_rows":[]}})",
                   [](AccountManager&) {},
                   [] {
                     auto detail = std::make_shared<MyItemDetailViewController>();
                     detail->itemID = "1002";
                     detail->itemName = "瓦诺现金宝";
                     detail->currentIndex = 1;
                     return std::static_pointer_cast<kit::ViewController>(detail);
                   },
                   false, "+3744.07元"},
        HeldAnswer{"CardListAndContactAddress", "GET", kCardListPath,
                   R"({"ret":"0","contact_province_name":"北京","contact_city_name":"北京市",)"
                   R"("contact_address":"首位用户路1号","bank_item_list":[]})",
                   R"({"ret":"0","bank_item_list":[]})",
                   [](AccountManager&) { CardQueries::getKTCardListBlock(nullptr); },
                   nullptr, false, "首位用户路1号"},
        HeldAnswer{"CrowdfundHoldings", "GET", kCrowdfundHoldingsPath,
                   R"({"ret":"0","ret_msg":"","sql_found_rows":"37","project_info_list":[{"project_code":"1201",)"
                   R"("project_name":"首位用户农场","project_brief":"只属于第一位用户","project_progress":"64.3",)"
                   R"("time_status":"1","amount_status":"0","element_share_total_num":"1",)"
                   R"("element_total_num":"3","supported_total_amount":"24900"}]})",
                   R"({"ret":"0","ret_msg":"","sql_found_rows":"0","project_info_list":[]})",
                   [](AccountManager&) {},
                   [] {
                     auto mine = std::make_shared<MyCrowdFundController>();
                     mine->isInMenuFrame = true;
                     return std::static_pointer_cast<kit::ViewController>(mine);
                   },
                   true, "首位用户农场"}),
    [](const ::testing::TestParamInfo<HeldAnswer>& info) { return std::string(info.param.name); });

// A centre screen kept through a logout: its load still out when the first user left shows nothing
// (neither rows nor a retry cover nor an alert), and the next user's login loads their own data.
struct CentreCase {
  const char* name;
  const char* path;
  std::string firstAnswer;
  std::string laterAnswer;
  std::function<std::shared_ptr<kit::ViewController>()> screen;
  std::function<bool(kit::ViewController&)> coverShown;
  const char* firstUsersText;
  const char* nextUsersText;
  // Loads the screen makes each time it comes back into view (once here: the pattern offer closes).
  size_t loadsOnReappearing = 0;
};

class CentreAcrossALogin : public AnswersOfTheUserWhoLeft {};

TEST_F(CentreAcrossALogin, TheHeldLoadShowsNothingAndTheNextUserSeesTheirOwn) {
  const CentreCase cases[] = {
      {"MyCards", "/app/0/bank/0/get_user_bank_card_list/0",
       R"({"ret":"0","bank_item_list":[{"bank_code":"4004","bank_name":"首位用户银行","account_no":"6225880000007777",)"
       R"("display_account_no":"**** 7777","default":"1","bind_status":"1","item_info":[]}]})",
       R"({"ret":"0","bank_item_list":[{"bank_code":"1002","bank_name":"工商银行","account_no":"6222020000005678",)"
       R"("display_account_no":"**** 5678","default":"1","bind_status":"1","item_info":[]}]})",
       [] {
         auto cards = std::make_shared<MyCardViewController>();
         cards->isInMenuFrame = true;
         return std::static_pointer_cast<kit::ViewController>(cards);
       },
       [](kit::ViewController& s) { return !dynamic_cast<MyCardViewController&>(s).coverView()->isHidden(); },
       "尾号7777", "尾号5678"},
      {"MyCrowdfunding", kCrowdfundHoldingsPath,
       R"({"ret":"0","ret_msg":"","sql_found_rows":"1","project_info_list":[{"project_code":"1201",)"
       R"("project_name":"首位用户农场","project_brief":"只属于第一位用户","project_progress":"64.3",)"
       R"("time_status":"1","amount_status":"0","element_share_total_num":"1",)"
       R"("element_total_num":"3","supported_total_amount":"24900"}]})",
       R"({"ret":"0","ret_msg":"","sql_found_rows":"1","project_info_list":[{"project_code":"1202",)"
       R"("project_name":"次位用户牧场","project_brief":"属于第二位用户","project_progress":"20.0",)"
       R"("time_status":"1","amount_status":"0","element_share_total_num":"1",)"
       R"("element_total_num":"2","supported_total_amount":"9900"}]})",
       [] {
         auto mine = std::make_shared<MyCrowdFundController>();
         mine->isInMenuFrame = true;
         return std::static_pointer_cast<kit::ViewController>(mine);
       },
       [](kit::ViewController& s) {
         return !dynamic_cast<MyCrowdFundController&>(s).coverView()->isHidden();
       },
       "首位用户农场", "次位用户牧场"},
      {"MyFinance", kAssetPath, holdingsAnswer("首位用户基金", "3744077"),
       holdingsAnswer("次位用户基金", "120000"),
       [] {
         auto finance = std::make_shared<MyFinanceController>();
         finance->isInMenuFrame = true;
         return std::static_pointer_cast<kit::ViewController>(finance);
       },
       [](kit::ViewController& s) { return dynamic_cast<MyFinanceController&>(s).coverShown(); },
       "首位用户基金", "次位用户基金", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gate_ = std::promise<void>();
    gateOpen_ = false;
    calls_ = 0;
    service.clearRequests();
    holdCurrentAccount("880001", std::string("sample-session-880001"));
    holdTheFirst(HeldAnswer{c.name, "GET", c.path, c.firstAnswer, c.laterAnswer, nullptr});
    auto screen = c.screen();
    root->setViewControllers({screen}, false);
    ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", c.path).empty(); }));

    manager.logoutAccount();
    ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
    logInAsTheOtherUser();
    ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
    // The login itself asks for the next user's data, before anything laid over the screen closes.
    ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", c.path).size() >= 2; })) << "a load for the next user";
    if (root->presentedViewController()) root->dismissViewController(false);
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(c.nextUsersText); }, std::chrono::seconds(30)))
        << "the next user's own data";

    // Now the first user's answer arrives, and whatever it would go on to ask is answered too.
    openGate();
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    EXPECT_EQ(received("GET", c.path).size(), 2u + c.loadsOnReappearing);
    EXPECT_EQ(root->viewControllers().front(), screen);
    EXPECT_FALSE(tester.isShown(c.firstUsersText));
    EXPECT_TRUE(tester.isShown(c.nextUsersText));
    EXPECT_FALSE(c.coverShown(*screen)) << "no retry cover";
    EXPECT_FALSE(tester.isShown("我知道了")) << "no alert";
    manager.logoutAccount();
    ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
    if (root->presentedViewController()) root->dismissViewController(false);
    tester.pump(1);
  }
}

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
