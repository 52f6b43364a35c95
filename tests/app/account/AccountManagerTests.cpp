// The session owner against the sample service on loopback: logging in through the passport page,
// dropping a login without a ticket, logging out, the expired session, the holding tables and the
// avatar.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/AddressRequests.h"
#include "api/KestrovaRequest.h"
#include "app/account/SessionTestSupport.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "support/Answers.h"
#include "kit/graphics/ImageCodec.h"
#include "session/AccountCoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "ui/DateFormatting.h"

namespace {

using kestrova::AccountCoreDataHelper;
using kestrova::AccountManager;
using sampleservice::Answer;
using namespace kestrova;

// Paths on the sample service. The tests give them answers with service.on and count the requests
// made to them with received.
constexpr const char* kInfoPath = "/app/user/get_account_info/";
constexpr const char* kAssetPath = "/app/0/account/0/get_asset_info/0";
constexpr const char* kLoginPagePath = "/passport/login";
constexpr const char* kResultPath = "/passport/login/result";

// Builds a cookie from its five fields, so that a test can plant a ticket or another cookie on a
// chosen host and path in the shared cookie storage.
kit::Cookie cookie(const char* name, const char* value, const char* domain, const char* path, bool secure) {
  kit::Cookie c;
  c.name = name;
  c.value = value;
  c.domain = domain;
  c.path = path;
  c.secure = secure;
  return c;
}

// Fixture for the session tests. The manager, tester, hub, service and root it uses come from
// sessiontest::SessionTest, and so do the helpers waitFor, count, lastCode, received and
// loginScreen. Each test starts logged out unless it holds an account itself.
class AccountManagerTest : public sessiontest::SessionTest {
 protected:
  // The avatar as the app keeps it: a file of its own among the caches.
  static bool avatarStored() { return std::filesystem::exists(kit::AppFolders::caches() / "header_image"); }
  // The user opens the login, waits for the page and taps its link.
  void logInThroughThePage() {
    // A fatal assertion below only leaves this helper and not the test, so callers follow it with
    // an ASSERT of their own on the notification they expect.
    manager.loginAccount();
    // The login screen is presented with an animation, so the loop is run for its whole length
    // before the screen is looked up.
    tester.pump(kit::ViewController::kPresentationDuration);
    ASSERT_NE(loginScreen(), nullptr);
    // The page loads from the sample service, so the helper waits for its title to show instead of
    // waiting a fixed time. On failure the dump of the screens explains why.
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); })) << tester.dump();
    ASSERT_TRUE(tapLink("登录"));
  }
  // Every test reads and writes the same standard settings store, the one the manager uses.
  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }
  // "VRUSS=..." values the request carried.
  static std::vector<std::string> tickets(const sampleservice::RecordedRequest& request) {
    // Collects the value of each "VRUSS=" found in the Cookie header. For "lang=zh; VRUSS=x;
    // VRUSS=y" this gives {"x", "y"}. A request with no Cookie header is read as an empty line and
    // gives an empty list.
    std::vector<std::string> out;
    const std::string line = request.header("Cookie").value_or("");
    // The search restarts one character after the last match, so every occurrence is found,
    // including a repeated ticket.
    for (size_t at = line.find("VRUSS="); at != std::string::npos; at = line.find("VRUSS=", at + 1)) {
      // at + 6 skips the six characters of "VRUSS=". The length is the distance to the next ';'
      // less those six, or the rest of the line for the last cookie. For "VRUSS=ab; x" with at 0,
      // ';' is at 8, so the length is 8 - 0 - 6 = 2, giving "ab".
      out.push_back(line.substr(at + 6, line.find(';', at) == std::string::npos ? std::string::npos
                                                                                  : line.find(';', at) - at - 6));
    }
    return out;
  }
};

TEST_F(AccountManagerTest, LoggingInThroughThePageStartsTheSession) {
  // A ticket of an earlier session is still stored for the API host.
  kit::CookieStorage::shared().setCookie(cookie("VRUSS", "stale-ticket", "127.0.0.1", "/", true));
  // A leftover avatar in the settings must be gone once a new user logs in.
  defaults().setString(kHeaderImageKey, "old avatar");
  ASSERT_FALSE(manager.hasLogin());

  logInThroughThePage();
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(count(UserFaieldLogin_Notification), 0u);
  // The account from the sample page becomes the active record on the device. Its error count for
  // pattern attempts starts at "5", and its pattern switch is off.
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "880001");
  EXPECT_EQ(defaults().stringForKey(kPatternErrorCountKey), "5");
  EXPECT_FALSE(defaults().objectForKey(kHeaderImageKey));
  EXPECT_FALSE(defaults().boolForKey(kPatternSwitchKey));

  // The login flow closes; then, as this user has no pattern, the pattern creation is offered.
  tester.pump(kit::ViewController::kPresentationDuration);
  // presentedRoot gives whatever is now presented. After the login screen closes, that must be the
  // pattern lock.
  auto* lock = dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  ASSERT_NE(lock, nullptr) << "the account's own pattern lock";
  // The lock is in create mode because this user has no stored pattern. The lock-appeared
  // notification is counted exactly once.
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
  EXPECT_EQ(count(LockDidAppear_Notification), 1u);

  // The account info follows, over HTTPS, with the new ticket only.
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  const auto info = received("GET", kInfoPath);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].scheme, "https");
  // Only the ticket of the new session appears in the Cookie header. The stale ticket planted at
  // the start is not sent alongside it.
  EXPECT_EQ(tickets(info[0]), std::vector<std::string>{"sample-session-880001"});
  EXPECT_EQ(manager.accountInfo()->itemDisplayName, "测试用户");
  EXPECT_TRUE(manager.accountInfo()->qznAuthencicationStatus);  // the sample user signed
  // The contact records fall back to the account's display name.
  service.on("GET", "/app/user/query_contact/", Answer::json(R"({"ret":"0","user_info":{"mobile":"13800000000"}})"));
  KTGetUserContactsRequest contacts;
  // join blocks until the synchronous send is done, so the contacts can be read right after it.
  std::thread([&contacts] { contacts.sendHttpRequest(); }).join();  // the main thread never waits on the wire
  ASSERT_TRUE(contacts.contacts());
  EXPECT_EQ(contacts.contacts()->name, "测试用户");
}

TEST_F(AccountManagerTest, AUserWithAPatternGetsTheLockSwitchAndNoOffer) {
  // This user already has an account record with a stored pattern. Because 770001 was added later,
  // 880001 is no longer the active account before the login.
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01020304"));
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("770001"));  // another account logged in since
  // The switch is off beforehand, so turning it on can only come from this login.
  defaults().setBool(kPatternSwitchKey, false);

  logInThroughThePage();
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  tester.pump(kit::ViewController::kPresentationDuration);
  // An existing pattern turns the lock switch on and offers no creation screen. Logging in makes
  // 880001 the active account again.
  EXPECT_TRUE(defaults().boolForKey(kPatternSwitchKey));
  EXPECT_EQ(root->presentedViewController(), nullptr) << "no lock";
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "880001");
}

TEST_F(AccountManagerTest, APageResultWithoutATicketLeavesNoTrace) {
  // An XML result with error code 0 and a uid, but an empty vruss element. The manager must treat
  // this as a failed login.
  service.on("GET", kResultPath,
             Answer{200, {{"Content-Type", "text/xml"}},
                    "<client><error_code>0</error_code><data><vruid>880002</vruid><vruss></vruss>"
                    "<display_name>x</display_name></data></client>"});
  logInThroughThePage();
  ASSERT_TRUE(waitFor(UserFaieldLogin_Notification));
  // The failed-login notification carries -1, not a code from the service.
  EXPECT_EQ(lastCode(UserFaieldLogin_Notification), -1);
  EXPECT_FALSE(manager.hasLogin());
  // The passport hub keeps neither a current login nor any local login list for this result.
  EXPECT_EQ(hub.currentLoginModel(), nullptr);
  EXPECT_TRUE(hub.localLoginModelList().empty());
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), std::nullopt);
  EXPECT_EQ(count(UserDidLogin_Notification), 0u);
  // The login screen stays open after this failure, unlike the direct callbacks in the next test,
  // which close the flow.
  EXPECT_NE(loginScreen(), nullptr);  // the user may try again
  // No account info is requested, because no session exists.
  EXPECT_TRUE(received("GET", kInfoPath).empty());
}

TEST_F(AccountManagerTest, ALoginWithoutATicketClearsWhatThePassportKeptForIt) {
  // The passport still holds this account from before, without a usable ticket.
  holdCurrentAccount("880003", std::string());
  hub.loginShareService().addLocalLoginModel(*loginModel("880003", std::string("old")));
  manager.loginAccount();
  tester.pump(kit::ViewController::kPresentationDuration);
  ASSERT_NE(loginScreen(), nullptr);

  // A missing ticket and an empty ticket are each tried. Each one must count as a failed login and
  // leave the same cleared state.
  for (const auto& ticket : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // The passport callback is called directly, as if the hub reported success, without going
    // through the page.
    manager.koruManagerDidLoginSucceed(hub, loginModel("880003", ticket));
    tester.pump(kit::ViewController::kPresentationDuration);
    EXPECT_FALSE(manager.hasLogin());
    EXPECT_EQ(hub.currentLoginModel(), nullptr);
    EXPECT_TRUE(hub.localLoginModelList().empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);  // the flow is closed
    EXPECT_EQ(lastCode(UserFaieldLogin_Notification), -1);
  }
  // A ticket without a uid is no login either.
  manager.koruManagerDidLoginSucceed(hub, loginModel("", std::string("t")));
  EXPECT_EQ(count(UserFaieldLogin_Notification), 3u);
  EXPECT_EQ(count(UserDidLogin_Notification), 0u);
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), std::nullopt);
  EXPECT_FALSE(defaults().objectForKey(kPatternErrorCountKey));
  EXPECT_EQ(count(LockDidAppear_Notification), 0u);
}

TEST_F(AccountManagerTest, ATicketlessResultForTheLoggedInUserKeepsTheSession) {
  // This user is already logged in with ticket-1. Its pattern switch and cached account info are
  // set, so the checks below can show they survive.
  holdCurrentAccount("880001", std::string("ticket-1"));
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  defaults().setBool(kPatternSwitchKey, true);
  defaults().setDictionary(kAccountInfoRequestCacheKey, kit::Value{{"ret", "0"}});
  ASSERT_TRUE(manager.hasLogin());

  for (const auto& ticket : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // A ticketless success for the user who is already logged in changes nothing. The hub keeps
    // ticket-1 as the current login's ticket.
    manager.koruManagerDidLoginSucceed(hub, loginModel("880001", ticket));
    // A single turn of the loop is enough here because the state is checked right away, with
    // nothing to wait for.
    tester.pump(1);
    EXPECT_TRUE(manager.hasLogin());
    ASSERT_TRUE(hub.currentLoginModel());
    EXPECT_EQ(hub.currentLoginModel()->vruss, std::optional<std::string>("ticket-1"));
  }
  // No logout is announced, and neither the switch nor the info cache is cleared.
  EXPECT_EQ(count(UserDidLogout_Notification), 0u);
  EXPECT_TRUE(defaults().boolForKey(kPatternSwitchKey));
  EXPECT_TRUE(defaults().objectForKey(kAccountInfoRequestCacheKey));
}

TEST_F(AccountManagerTest, WithoutNetworkTheLoginIsOnlyAToast) {
  // Reachability flags of zero make the network look unreachable. The login then shows a toast
  // instead of presenting the flow.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  manager.loginAccount();
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(tester.isShown(kit::localizedString("no_network_string")));
  // The toast goes away after kToastDuration. Pumping one unit past that shows it hidden.
  tester.pump(AccountManager::kToastDuration + 1);
  EXPECT_FALSE(tester.isShown(kit::localizedString("no_network_string")));
}

TEST_F(AccountManagerTest, LoggingOutClearsTheSessionButKeepsTheIndicators) {
  holdCurrentAccount("880001", std::string("ticket-1"));
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  // Logs in through the callback so that the account info is fetched and held before the logout.
  manager.koruManagerDidLoginSucceed(hub, loginModel("880001", std::string("ticket-1")));
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  ASSERT_TRUE(manager.holdsAccountInfo());
  // These calls make the manager hold an asset and an image too, so the logout has all three to
  // drop.
  manager.accountAsset();
  manager.accountImage();
  // Three request caches, the pattern switch, the income dates, the income indicators and the
  // avatar in both its stored forms are planted. The checks below show which of them the logout
  // clears.
  for (const char* key : {kAccountInfoRequestCacheKey, kAccountAssetRequestCacheKey, kRateItemRequestCacheKey}) {
    defaults().setDictionary(key, kit::Value{{"ret", "0"}});
  }
  defaults().setBool(kPatternSwitchKey, true);
  defaults().setDictionary(kNewIncomeDateKey, kit::Value{{"1001", "2015-03-01"}});
  defaults().setDictionary(kNewIncomeIndicatorKey, kit::Value{{"1001", true}});
  defaults().setData(kHeaderImageKey, kit::toBytes("jpeg"));
  ASSERT_TRUE(kit::writeFileAtomically(AccountManager::storedAvatarFile(), "jpeg"));
  auto& cookies = kit::CookieStorage::shared();
  // Tickets are planted on the loopback host at two paths, on the API domain, and on an unrelated
  // host. A non-ticket cookie is planted too, so the checks can show only VRUSS cookies are
  // removed.
  cookies.setCookie(cookie("VRUSS", "a", "127.0.0.1", "/", true));
  cookies.setCookie(cookie("VRUSS", "b", "127.0.0.1", "/app", false));
  cookies.setCookie(cookie("VRUSS", "c", ".api.kestrova.example", "/", true));
  cookies.setCookie(cookie("VRUSS", "elsewhere", "other.example", "/", false));
  cookies.setCookie(cookie("lang", "zh", "127.0.0.1", "/", false));

  // logoutAccount announces the logout before it returns. The count is checked with no pumping in
  // between.
  manager.logoutAccount();
  ASSERT_EQ(count(UserDidLogout_Notification), 1u);
  EXPECT_FALSE(manager.hasLogin());
  for (const char* key : {kAccountInfoRequestCacheKey, kAccountAssetRequestCacheKey, kRateItemRequestCacheKey,
                          kNewIncomeDateKey, kHeaderImageKey}) {
    EXPECT_FALSE(defaults().objectForKey(key)) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(AccountManager::storedAvatarFile()))
      << "the account's picture is gone";
  EXPECT_FALSE(defaults().boolForKey(kPatternSwitchKey));
  // The new-income indicators outlive the logout, while the income dates beside them are cleared.
  EXPECT_EQ(defaults().dictionaryForKey(kNewIncomeIndicatorKey), (kit::Value{{"1001", true}}));
  std::vector<std::string> left;
  for (const auto& cookie : cookies.allCookies()) left.push_back(cookie.name + "=" + cookie.value);
  // After the logout, only the lang cookie remains in the storage.
  EXPECT_EQ(left, (std::vector<std::string>{"lang=zh"})) << "no ticket of the session, whatever its host";
  EXPECT_FALSE(manager.holdsAccountInfo());
  EXPECT_FALSE(manager.holdsAccountAsset());
  EXPECT_FALSE(manager.holdsAccountImage());
  // Read again, the account is a blank one and the avatar the default portrait.
  EXPECT_EQ(manager.accountInfo()->itemDisplayName, "");
  EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
  EXPECT_FALSE(manager.accountImage()->isPlaceholder());
  // The device keeps the account record, still active.
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "880001");
}

// Two refreshes answer 50000 and both answers wait for the same turn of the main loop.
struct ExpiryCase {
  // Names the case for the generated test name.
  const char* name;
  // true means the first refresh is an account-info refresh, false means an asset refresh.
  bool firstIsInfo;
  // The same choice for the second refresh.
  bool secondIsInfo;
};

// Runs the same expiry test once for each case listed in INSTANTIATE_TEST_SUITE_P below.
class ExpiryTest : public AccountManagerTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(ExpiryTest, TwoExpiriesInOneTurnLogOutAndPresentTheLoginOnce) {
  const auto& c = GetParam();
  // Both the info path and the asset path answer with ret 50000. The ret_msg comes back as the
  // error's domain in the info callback.
  const Answer expired = Answer::json(R"({"ret":"50000","ret_msg":"请重新登录"})");
  service.on("GET", kInfoPath, expired);
  service.on("GET", kAssetPath, expired);
  holdCurrentAccount("880001", std::string("ticket-1"));
  // The hub reports to the shared manager, so the login the manager presents after the logout goes
  // through the hub's delegate.
  hub.setDelegate(manager.shared());
  std::vector<int32_t> codes;
  // An info refresh reports through its callback, and each callback records its error code. An
  // asset refresh has no callback, so it records nothing.
  auto refresh = [&](bool info) {
    if (info) {
      manager.updateAccountInfo([&](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> model) {
        codes.push_back(error ? static_cast<int32_t>(error->code) : 0);
        EXPECT_EQ(model, nullptr);
        EXPECT_EQ(error->domain, "请重新登录");
      });
    } else {
      manager.updateAccountAsset();
    }
  };
  refresh(c.firstIsInfo);
  refresh(c.secondIsInfo);
  // Both answers arrive before the loop turns (an account-info refresh sends two requests).
  ASSERT_TRUE(waitForQueuedTasks(2));
  // One pump runs both queued answers in the same turn. The second pump lets the login screen
  // finish its presentation.
  tester.pump();
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_FALSE(manager.hasLogin());
  // Two expiries lead to a single logout and no failed-login notification. The asset failure
  // notification is not sent for an expiry either.
  EXPECT_EQ(count(UserDidLogout_Notification), 1u);
  EXPECT_EQ(count(UserFaieldLogin_Notification), 0u);
  EXPECT_EQ(count(AccountAssetDidUpdateFail_Notification), 0u);
  // One 50000 is expected per info refresh: InfoAndInfo gives {50000, 50000}, InfoAndAsset gives
  // {50000}, and AssetAndAsset gives an empty list.
  EXPECT_EQ(codes, std::vector<int32_t>(static_cast<size_t>(c.firstIsInfo) + c.secondIsInfo, 50000));
  ASSERT_NE(loginScreen(), nullptr);
  auto* shown = loginScreen();
  // Later turns present nothing more: the same login screen stays, its page asked for once.
  tester.pump(1);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); }));
  EXPECT_EQ(loginScreen(), shown);
  // One request for the passport page shows that the login was presented only once.
  EXPECT_EQ(received("GET", kLoginPagePath).size(), 1u);
}

// The generator returns the case's name, so each instance is reported as
// Refreshes/ExpiryTest.TwoExpiriesInOneTurnLogOutAndPresentTheLoginOnce/ followed by that name.
INSTANTIATE_TEST_SUITE_P(Refreshes, ExpiryTest,
                         ::testing::Values(ExpiryCase{"InfoAndInfo", true, true}, ExpiryCase{"InfoAndAsset", true, false},
                                           ExpiryCase{"AssetAndAsset", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountManagerTest, OtherAccountInfoFailuresAreReportedWithTheirCode) {
  // Any ret other than 0 and the expiry code, here 1, is passed on as it is.
  service.on("GET", kInfoPath, Answer::json(R"({"ret":"1","ret_msg":"系统繁忙"})"));
  holdCurrentAccount("880001", std::string("ticket-1"));
  std::optional<kit::Error> seen;
  manager.updateAccountInfo([&](const std::optional<kit::Error>& error, auto) { seen = error; });
  ASSERT_TRUE(waitFor(UserFaieldLogin_Notification));
  // The code reaches both the failed-login notification and the callback's error, with ret_msg as
  // the domain. The session stays, and nothing is presented.
  EXPECT_EQ(lastCode(UserFaieldLogin_Notification), 1);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->code, 1);
  EXPECT_EQ(seen->domain, "系统繁忙");
  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AccountManagerTest, WithoutSignatureTheCompleteInfoDecidesTheRealNameStatus) {
  // The signature query fails with ret 7. The real-name status then comes only from the
  // info_repair answer.
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"7","ret_msg":"x"})"));
  // qzn_is_authed "2" must read as authenticated and "1" must not. Each pass replaces the
  // info_repair answer before refreshing.
  for (const auto& [authed, expected] : {std::pair{"2", true}, std::pair{"1", false}}) {
    service.on("GET", "/app/0/user/0/info_repair/0",
               Answer::json(std::string(R"({"ret":"0","qzn_is_authed":")") + authed + R"("})"));
    std::shared_ptr<AccountInfoModel> result;
    manager.updateAccountInfo([&](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> model) {
      EXPECT_FALSE(error);
      result = model;
    });
    // result is set only from the callback, so this waits for the refresh to finish.
    ASSERT_TRUE(tester.pumpUntil([&] { return result != nullptr; }));
    EXPECT_EQ(result->qznAuthencicationStatus, expected) << authed;
    // The callback gets the same model object that the manager then holds.
    EXPECT_EQ(result, manager.accountInfo());
  }
}

// The holding tables: one asset answer, one holding per case.
struct HoldingCase {
  // Key of the holding in the answer and in both settings tables.
  const char* itemId;
  // The stored date. nullopt leaves the holding out of the stored table entirely, while "" stores
  // an empty date.
  std::optional<std::string> stored;  // date seen before
  // The answer's newest_income_date. An empty string means the answer gives no date.
  std::string newest;                 // the answer's newest income date
  // Sent as item_type. In the table, types -1 and 3 never get a new-income mark.
  int itemType;
  // Sent as realtime_flag, "1" for true.
  bool realTime;
  // Date expected in the table after the refresh. nullopt stands for today's date as
  // normalDateString writes it.
  std::optional<std::string> expectedDate;  // none: today
  // Whether the holding must have an entry in the indicator table afterwards.
  bool expectedMark;
};

TEST_F(AccountManagerTest, TheHoldingTablesFollowTheNewestIncomeDates) {
  // The rows trace the rules. A later date replaces the stored one and marks it ("later"). An
  // equal date leaves no mark ("same"). A missing or empty stored date takes the answer's date and
  // marks it ("fresh", "empty-stored"), or takes today when the answer has no date
  // ("fresh-no-date"). An older or empty answer keeps the stored date unmarked ("older-answer",
  // "no-date-now"). Types -1 and 3 take the new date but are never marked ("bank", "insurance").
  const std::vector<HoldingCase> cases = {
      {"later", "2015-03-01", "2015-03-02", 0, false, "2015-03-02", true},
      {"same", "2015-03-02", "2015-03-02", 0, true, "2015-03-02", false},
      {"bank", "2015-03-01", "2015-03-02", -1, false, "2015-03-02", false},
      {"insurance", "2015-03-01", "2015-03-02", 3, false, "2015-03-02", false},
      {"fresh", std::nullopt, "2015-03-04", 1, false, "2015-03-04", true},
      {"fresh-no-date", std::nullopt, "", 1, true, std::nullopt, true},
      {"empty-stored", "", "2015-03-03", 0, false, "2015-03-03", true},
      {"older-answer", "2015-03-05", "2015-03-04", 0, false, "2015-03-05", false},
      {"no-date-now", "2015-03-01", "", 0, false, "2015-03-01", false},
  };
  // "gone" is stored but absent from the answer. It checks that entries not in the answer are
  // kept.
  kit::Value stored = {{"gone", "2015-01-01"}};
  kit::Value items = kit::Value::array();
  for (const auto& c : cases) {
    // Only rows with a stored value are written, so nullopt rows start with no key at all.
    if (c.stored) stored[c.itemId] = *c.stored;
    items.push_back({{"item_id", c.itemId},
                     {"item_type", std::to_string(c.itemType)},
                     {"newest_income_date", c.newest},
                     {"realtime_flag", c.realTime ? "1" : "0"}});
  }
  // The indicator table starts with "gone" marked only, so every mark seen afterwards on a listed
  // holding was set by this refresh.
  defaults().setDictionary(kNewIncomeDateKey, stored);
  defaults().setDictionary(kNewIncomeIndicatorKey, kit::Value{{"gone", true}});
  service.on("GET", kAssetPath,
             Answer::json(kit::Value{{"ret", "0"}, {"total_asset", "10"}, {"item_asset", items}}.dump()));

  manager.updateAccountAsset();
  ASSERT_TRUE(waitFor(AccountAssetDidUpdate_Notification));
  const kit::Value dates = *defaults().dictionaryForKey(kNewIncomeDateKey);
  const kit::Value marks = *defaults().dictionaryForKey(kNewIncomeIndicatorKey);
  const std::string today = normalDateString(kit::Date::now());
  for (const auto& c : cases) {
    EXPECT_EQ(dates.value(c.itemId, std::string("<none>")), c.expectedDate.value_or(today)) << c.itemId;
    EXPECT_EQ(marks.contains(c.itemId), c.expectedMark) << c.itemId;
    // Every holding in the answer gets an entry holding its realtime flag, so the map's size
    // equals the case count.
    ASSERT_TRUE(manager.notRealTimeTaDic().count(c.itemId)) << c.itemId;
    EXPECT_EQ(manager.notRealTimeTaDic().at(c.itemId), c.realTime) << c.itemId;
  }
  // Holdings that are gone keep their entries.
  EXPECT_EQ(dates["gone"], "2015-01-01");
  EXPECT_EQ(marks["gone"], true);
  EXPECT_EQ(manager.notRealTimeTaDic().size(), cases.size());
  EXPECT_EQ(manager.accountAsset()->assetItemArray->size(), cases.size());
}

TEST_F(AccountManagerTest, AnAssetFailureKeepsTheHeldSummary) {
  // An HTTP 500 with an empty body is a plain failure, not an expiry.
  service.on("GET", kAssetPath, Answer{500, {}, ""});
  manager.updateAccountAsset();
  ASSERT_TRUE(waitFor(AccountAssetDidUpdateFail_Notification));
  // No asset was held before this call, and the failure stores none.
  EXPECT_FALSE(manager.holdsAccountAsset());
  EXPECT_EQ(count(UserDidLogout_Notification), 0u);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// An asset refresh started for a session that has ended (an order's answer taken up after the user
// left, say) asks nothing, not even the yields that would go out without a ticket: the next user's
// session is not the one it belongs to.
TEST_F(AccountManagerTest, AnAssetRefreshOfAnEndedSessionAsksNothing) {
  // Marks the first session, then logs out and logs in 880003. The old mark then refers to a
  // session that has ended.
  holdSession();
  const SessionMark first = currentSessionMark();
  manager.logoutAccount();
  holdCurrentAccount("880003", std::string("ticket-3"));
  manager.koruManagerDidLoginSucceed(hub, loginModel("880003", std::string("ticket-3")));
  ASSERT_TRUE(manager.hasLogin());
  // Lets the answers started by the new login settle. clearRequests then leaves only what the
  // stale refresh might send.
  ASSERT_TRUE(testsupport::answersHandled(tester));
  service.clearRequests();
  const size_t failures = count(AccountAssetDidUpdateFail_Notification);
  {
    // Inside this scope, calls run as part of the first session. The refresh therefore belongs to
    // the ended session, even though 880003 is logged in.
    const SessionScope ofTheFirst(first);
    manager.updateAccountAsset();
  }
  ASSERT_TRUE(testsupport::answersHandled(tester));
  // Neither the yield request nor the asset request goes out, and no asset failure is announced to
  // the user now logged in.
  EXPECT_TRUE(received("GET", "/app/0/mall/0/get_yield/0").empty());
  EXPECT_TRUE(received("GET", kAssetPath).empty());
  EXPECT_EQ(count(AccountAssetDidUpdateFail_Notification), failures) << "nothing said to the next user";
}

TEST_F(AccountManagerTest, TheAvatarComesFromThePortraitPathAndIsKept) {
  holdCurrentAccount("880001", std::string("ticket-1"));
  manager.updateAccountImage();
  ASSERT_TRUE(waitFor(AccountImageDidUpdate_Notification));
  // The picture is fetched from the portrait path named by the uid, once.
  const auto fetched = received("GET", "/sys/portrait/item/880001.jpg");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].scheme, "https");  // never in the clear
  // The picture is stored as a file through storedAvatarFile, not in the header-image setting. The
  // sample portrait is 256 pixels wide.
  EXPECT_TRUE(std::filesystem::exists(AccountManager::storedAvatarFile()));
  EXPECT_FALSE(defaults().objectForKey(kHeaderImageKey)) << "the picture is kept out of the settings";
  EXPECT_EQ(manager.accountImage()->pixelWidth(), 256);

  // A portrait id is one path segment, whatever it holds.
  service.on("POST", "/v2/koru/center/getportrait", Answer::json(R"({"errno":0,"portrait":"../../x?y"})"));
  manager.updateAccountImage();
  // The id is sent percent-encoded, with "/" as %2F and "?" as %3F, so the whole id stays one
  // segment before ".jpg".
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/sys/portrait/item/..%2F..%2Fx%3Fy.jpg").empty(); }));
}

// A picture larger than an avatar may be is refused on the way in: nothing is kept and the
// default stays.
TEST_F(AccountManagerTest, AnAvatarOverTheDownloadCapIsNotKept) {
  // 1300 by 1300 random pixels barely compress, so the PNG is bigger than kAvatarMaxBytes, as the
  // assertion below checks.
  kit::Image noisy(1300, 1300, 1.0);
  std::uint32_t seed = 777;
  for (auto& pixel : noisy.pixels()) {
    // A linear congruential step. Each pixel takes the top 24 bits of the new seed as its colour,
    // and 0xff000000 makes it opaque.
    seed = seed * 1664525u + 1013904223u;
    pixel = 0xff000000u | (seed >> 8);
  }
  const auto png = kit::encodePng(noisy);
  ASSERT_GT(png.size(), static_cast<std::size_t>(AccountManager::kAvatarMaxBytes));
  service.on("GET", "/sys/portrait/item/880001.jpg",
             Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())});
  holdCurrentAccount("880001", std::string("ticket-1"));
  manager.updateAccountImage();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/sys/portrait/item/880001.jpg").empty(); }));
  // Waits until the reply has been handled, then gives one more turn for anything it might queue.
  // Only after that are the absences checked.
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);
  EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
  EXPECT_FALSE(std::filesystem::exists(AccountManager::storedAvatarFile()));
  EXPECT_FALSE(defaults().objectForKey(kHeaderImageKey));
  // The default portrait stays in place, and no update is announced.
  EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
}

// Each other cap on the avatar holds on its own: a fetched picture of more pixels than an avatar may
// have (a small PNG of one colour) is not kept, and a kept file of too many pixels or too many bytes
// is not shown: the default portrait stays, and nothing is announced.
TEST_F(AccountManagerTest, EachOtherCapOfTheAvatarHoldsOnItsOwn) {
  // 4100 by 4000 is 16,400,000 pixels, over kAvatarMaxPixels. A single colour compresses far below
  // kAvatarMaxBytes, so only the pixel cap can refuse it.
  kit::Image solid(4100, 4000, 1.0);
  std::fill(solid.pixels().begin(), solid.pixels().end(), 0xff2060a0u);
  const auto tooManyPixels = kit::encodePng(solid);
  ASSERT_GT(std::uint64_t{4100} * 4000, AccountManager::kAvatarMaxPixels);
  ASSERT_LT(tooManyPixels.size(), static_cast<std::size_t>(AccountManager::kAvatarMaxBytes));
  // A smaller noisy image that is still over the byte cap. Used for the stored-file case.
  kit::Image noisy(1100, 1100, 1.0);
  std::uint32_t seed = 99;
  for (auto& pixel : noisy.pixels()) {
    seed = seed * 1664525u + 1013904223u;
    pixel = 0xff000000u | (seed >> 8);
  }
  const auto tooManyBytes = kit::encodePng(noisy);
  ASSERT_GT(tooManyBytes.size(), static_cast<std::size_t>(AccountManager::kAvatarMaxBytes));

  service.on(
      "GET", "/sys/portrait/item/880001.jpg",
      Answer{200, {{"Content-Type", "image/png"}}, std::string(tooManyPixels.begin(), tooManyPixels.end())});
  holdCurrentAccount("880001", std::string("ticket-1"));
  manager.updateAccountImage();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/sys/portrait/item/880001.jpg").empty(); }));
  // The download must finish all its work before the file is checked. hasWorkInFlight covers the
  // decode and the write.
  ASSERT_TRUE(tester.pumpUntil([&] { return !AccountManager::hasWorkInFlight(); }));
  tester.pump(1);
  EXPECT_FALSE(std::filesystem::exists(AccountManager::storedAvatarFile())) << "fetched: pixels";

  for (const auto& [name, png] :
       {std::pair{"kept: pixels", tooManyPixels}, std::pair{"kept: bytes", tooManyBytes}}) {
    SCOPED_TRACE(name);
    // Each pass drops what the manager holds. The stored file is then read afresh and not answered
    // from memory.
    manager.resetForTesting();
    ASSERT_TRUE(
        kit::writeFileAtomically(AccountManager::storedAvatarFile(),
                                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    manager.accountImage();
    // holdsAccountImage becomes true once the load has finished, even when the result is the
    // default portrait.
    ASSERT_TRUE(tester.pumpUntil([&] { return manager.holdsAccountImage(); }));
    EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
  }
  // None of the refused pictures, fetched or stored, leads to an update notification.
  EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
}

// Holds every decode of the given bytes until released, noting whether it ran on the main thread.
class HeldDecodes {
 public:
  // Installs an observer that is called for every decode. Decodes of other bytes pass through
  // untouched.
  explicit HeldDecodes(std::string watched) : watched_(std::move(watched)) {
    kit::setDecodeObserverForTesting([this](std::string_view data) {
      if (data != watched_) return;
      std::unique_lock<std::mutex> lock(mutex_);
      // Records the thread of each held decode before waiting, so that a test can see the decode
      // has started while it is still held.
      onMainThread_.push_back(kit::isMainThread());
      // Bounded, so that a decode on the main thread fails the test instead of hanging it.
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
    });
  }
  // Releasing before removing the observer lets a decode still waiting finish at once, instead of
  // waiting out its ten seconds.
  ~HeldDecodes() {
    release();
    kit::setDecodeObserverForTesting(nullptr);
  }
  // Sets the flag under the lock and wakes every waiting decode. Later decodes then pass without
  // waiting.
  void release() {
    std::lock_guard<std::mutex> guard(mutex_);
    release_ = true;
    released_.notify_all();
  }
  // Returns a copy taken under the lock, because decode threads may still be appending.
  std::vector<bool> onMainThread() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return onMainThread_;
  }

 private:
  const std::string watched_;
  // mutable so that the const onMainThread can lock it.
  mutable std::mutex mutex_;
  std::condition_variable released_;
  // Once true, it stays true. There is no way to hold decodes again.
  bool release_ = false;
  // One entry per decode of the watched bytes, in the order they began.
  std::vector<bool> onMainThread_;
};

TEST_F(AccountManagerTest, TheStoredAvatarIsDecodedOffTheMainThreadWhileTheScreensGoOn) {
  const auto avatar = kit::readFile(sampleservice::defaultDataDir() / "portrait-880001.jpg");
  ASSERT_TRUE(avatar);
  // The picture is stored as data in the setting. accountImage then decodes it from there.
  defaults().setData(kHeaderImageKey, kit::toBytes(*avatar));
  HeldDecodes decodes(*avatar);
  // The decode is held: the default portrait shows meanwhile and the main queue keeps running.
  EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
  EXPECT_FALSE(manager.holdsAccountImage());
  bool ran = false;
  // A task posted now runs during the pump, which shows the main loop is not blocked by the held
  // decode.
  kit::mainQueue().async([&] { ran = true; });
  tester.pump(1);
  EXPECT_TRUE(ran);
  // Asking again while the first decode is held neither starts a second decode nor announces
  // anything.
  EXPECT_EQ(manager.accountImage()->name(),
            AccountManager::kDefaultPortrait);  // asked again: no second decode
  EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
  decodes.release();
  ASSERT_TRUE(waitFor(AccountImageDidUpdate_Notification));
  EXPECT_EQ(manager.accountImage()->pixelWidth(), 256);
  // Exactly one decode ran, and it was not on the main thread.
  EXPECT_EQ(decodes.onMainThread(), std::vector<bool>{false});

  // The service sends the same picture: kept as it is, not decoded again.
  holdCurrentAccount("880001", std::string("ticket-1"));
  // The image decoded above is kept as held, so it can be compared by pointer after the refresh.
  const auto held = manager.accountImage();
  manager.updateAccountImage();
  // The refresh announces a second update, but the image object is the same one and the decode
  // count is still one.
  ASSERT_TRUE(waitFor(AccountImageDidUpdate_Notification, 2));
  EXPECT_EQ(manager.accountImage().get(), held.get());
  EXPECT_EQ(decodes.onMainThread().size(), 1u);

  // Stored bytes that are no picture leave the default, announced by nothing.
  manager.resetForTesting();
  // After a reset, bytes that are not a picture are stored. The load finishes with the default and
  // sends no third notification.
  defaults().setData(kHeaderImageKey, kit::toBytes("not a picture"));
  manager.accountImage();
  ASSERT_TRUE(tester.pumpUntil([&] { return manager.holdsAccountImage(); }));
  EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
  EXPECT_EQ(count(AccountImageDidUpdate_Notification), 2u);
}

TEST_F(AccountManagerTest, AnAvatarFetchOrDecodeThatEndsAfterTheLogoutLeavesNoTrace) {
  const auto avatar = kit::readFile(sampleservice::defaultDataDir() / "portrait-880001.jpg");
  ASSERT_TRUE(avatar);
  // Its outcome arrives once the held work is let go: the reply waits on the main queue.
  auto settleAfter = [&](const std::function<void()>& letGo) {
    tester.pump();
    const size_t queued = kit::RunLoop::main().pendingTaskCount();
    letGo();
    ASSERT_TRUE(waitForQueuedTasks(queued + 1));
    ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
  };
  // The avatar is asked for; the service holds the exchange at `path` while the user logs out.
  auto fetchHeldAcrossALogout = [&](const char* method, const char* path) {
    // Each scenario logs in 880001 again, because the previous one ended with a logout.
    holdCurrentAccount("880001", std::string("ticket-1"));
    // The service holds the exchange on this path, so the logout happens while the request is
    // still open.
    service.stall(method, path);
    manager.updateAccountImage();
    ASSERT_TRUE(tester.pumpUntil([&] { return !received(method, path).empty(); }));
    const size_t logouts = count(UserDidLogout_Notification);
    manager.logoutAccount();
    // The logout is announced before it returns, one more than before.
    ASSERT_EQ(count(UserDidLogout_Notification), logouts + 1);
    settleAfter([&] { service.releaseStalled(); });
  };
  {
    SCOPED_TRACE("the portrait's name, asked of the passport");
    fetchHeldAcrossALogout("POST", "/v2/koru/center/getportrait");
    // When the portrait's name arrives after the logout, no picture is fetched for it at all.
    EXPECT_TRUE(received("GET", "/sys/portrait/item/880001.jpg").empty()) << "no picture fetched for nobody";
    EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
    EXPECT_FALSE(avatarStored());
    EXPECT_FALSE(manager.holdsAccountImage());
  }
  {
    SCOPED_TRACE("the portrait fetched from the service");
    fetchHeldAcrossALogout("GET", "/sys/portrait/item/880001.jpg");
    EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
    EXPECT_FALSE(avatarStored());
    EXPECT_FALSE(manager.holdsAccountImage());
  }
  {
    SCOPED_TRACE("the stored picture under decode");
    holdCurrentAccount("880001", std::string("ticket-1"));
    // Writes the picture to the cache file that avatarStored checks, so that reading the image
    // starts a decode of it.
    ASSERT_TRUE(kit::writeFileAtomically(kit::AppFolders::caches() / "header_image", *avatar));
    HeldDecodes decodes(*avatar);
    EXPECT_EQ(manager.accountImage()->name(), AccountManager::kDefaultPortrait);
    // The decode has started and is now held on its worker thread.
    ASSERT_TRUE(tester.pumpUntil([&] { return decodes.onMainThread().size() == 1; }));
    manager.logoutAccount();
    // Three logouts so far: one from each earlier scenario and this one.
    ASSERT_EQ(count(UserDidLogout_Notification), 3u);
    settleAfter([&] { decodes.release(); });
    EXPECT_EQ(count(AccountImageDidUpdate_Notification), 0u);
    // A decode that ends after the logout neither stores the picture nor holds it, and announces
    // nothing.
    EXPECT_FALSE(avatarStored());
    EXPECT_FALSE(manager.holdsAccountImage());
  }
}

// The avatar fetch of the first user is answered after the next user logged in, with the first
// user's ticket in a cookie: it is not kept, and the next user's passport calls carry no ticket of
// the first (their own travels in the body).
TEST_F(AccountManagerTest, ALateAvatarAnswerPlantsNoTicketForTheNextUser) {
  const auto avatar = kit::readFile(sampleservice::defaultDataDir() / "portrait-880001.jpg");
  ASSERT_TRUE(avatar);
  constexpr const char* kAvatarPath = "/sys/portrait/item/880001.jpg";
  // The avatar answer also sets the first user's ticket as a cookie. The check below shows that
  // this cookie is never stored.
  service.on("GET", kAvatarPath,
             Answer{200,
                    {{"Content-Type", "image/jpeg"}, {"Set-Cookie", "VRUSS=ticket-1; Path=/; Secure"}},
                    std::string(avatar->begin(), avatar->end())});
  holdCurrentAccount("880001", std::string("ticket-1"));
  service.stall("GET", kAvatarPath);
  // The avatar request for 880001 is held while 880001 logs out and 880003 logs in.
  manager.updateAccountImage();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", kAvatarPath).empty(); }));
  manager.logoutAccount();
  holdCurrentAccount("880003", std::string("sample-session-880003"));
  manager.koruManagerDidLoginSucceed(hub, loginModel("880003", std::string("sample-session-880003")));
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  tester.pump();
  const size_t queued = kit::RunLoop::main().pendingTaskCount();
  service.releaseStalled();
  // The late answer's reply is queued after the new login. It is then run and drained.
  ASSERT_TRUE(waitForQueuedTasks(queued + 1));
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  // No VRUSS cookie holding the first user's ticket is left, on any domain.
  for (const auto& cookie : kit::CookieStorage::shared().allCookies())
    EXPECT_FALSE(cookie.name == "VRUSS" && cookie.value == "ticket-1") << "kept for " << cookie.domain;

  service.clearRequests();
  // Both passport calls made for the new user are sent, then checked for the tickets they carry.
  manager.updateAccountImage();
  manager.uploadAccountImage(std::make_shared<kit::Image>(8, 8));
  ASSERT_TRUE(tester.pumpUntil([&] {
    return !received("POST", "/v2/koru/center/getportrait").empty() &&
           !received("POST", "/v2/koru/center/setportrait").empty();
  }));
  for (const char* path : {"/v2/koru/center/getportrait", "/v2/koru/center/setportrait"}) {
    const auto sent = received("POST", path);
    ASSERT_EQ(sent.size(), 1u) << path;
    // Neither passport call carries a VRUSS cookie. The new session's ticket travels in the
    // request body instead.
    EXPECT_EQ(tickets(sent[0]), std::vector<std::string>{}) << path;
    EXPECT_NE(sent[0].body.find("sample-session-880003"), std::string::npos) << path;
  }
  // The calls started above settle before the test ends.
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
}

// An upload that fails after its user left tells nobody: the next screens would show its failure
// to whoever is there now.
TEST_F(AccountManagerTest, AnAvatarUploadThatFailsAfterTheLogoutSaysNothing) {
  constexpr const char* kUploadPath = "/v2/koru/center/setportrait";
  size_t failures = 0;
  // Counts upload failures as they are announced.
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      AccountImageDidFailUpload_Notification, [&](const kit::Notification&) { ++failures; });
  // A refusal from the passport, with errno 5, and an unreadable 500 answer. Both must behave the
  // same way.
  const struct {
    const char* name;
    Answer answer;
  } cases[] = {{"refused", Answer::json(R"({"errno":"5","errmsg":"失败"})")},
               {"unreadable", Answer{500, {}, ""}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdCurrentAccount("880001", std::string("ticket-1"));
    service.clearRequests();
    service.on("POST", kUploadPath, c.answer);
    // While the user is there, the failure is told.
    failures = 0;
    manager.uploadAccountImage(std::make_shared<kit::Image>(8, 8));
    ASSERT_TRUE(tester.pumpUntil([&] { return failures == 1; }));
    // The second upload is held at the service until after the logout.
    service.stall("POST", kUploadPath);
    manager.uploadAccountImage(std::make_shared<kit::Image>(8, 8));
    ASSERT_TRUE(tester.pumpUntil([&] { return received("POST", kUploadPath).size() == 2; }));
    manager.logoutAccount();
    tester.pump();
    const size_t queued = kit::RunLoop::main().pendingTaskCount();
    service.releaseStalled();
    // Waits until the held answer's reply is queued, then handles it. Its failure must not add to
    // the count.
    ASSERT_TRUE(waitForQueuedTasks(queued + 1));
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    EXPECT_EQ(failures, 1u);
    // Neither upload stored a picture.
    EXPECT_FALSE(avatarStored());
  }
}

TEST_F(AccountManagerTest, TheThreeAccountRequestsAnswerTheirCaller) {
  // The constraints request does not carry the user itself, so a session must be held for it.
  holdSession();  // the risk level and the ID card act for the logged-in user
  service.on("GET", "/app/user/query_constraints",
             Answer::json(R"({"ret":"0","is_risk_level_valid":"1","is_age_valid":"1","has_risk_record":"1","risk_level":"4"})"));
  std::shared_ptr<AccountConstraintModel> constraint;
  // The item id "1001" is checked. A risk_level of "4" in the answer becomes displayRisk 4, and
  // is_risk_level_valid "1" becomes a valid risk level.
  manager.checkAccountConstraintsId("1001", [&](const std::optional<kit::Error>& error, auto model) {
    EXPECT_FALSE(error);
    constraint = model;
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return constraint != nullptr; }));
  EXPECT_TRUE(constraint->vaildRiskLevel);
  EXPECT_EQ(constraint->displayRisk, 4);

  // The same 50000 that logs out on the refresh paths only comes back here as the error's code.
  service.on("POST", "/_u/app/user/update_risk_level", Answer::json(R"({"ret":"50000","ret_msg":"会话失效"})"));
  std::optional<kit::Error> riskError;
  manager.updateRiskLevel("42", [&](const std::optional<kit::Error>& error, auto) { riskError = error; });
  ASSERT_TRUE(tester.pumpUntil([&] { return riskError.has_value(); }));
  EXPECT_EQ(riskError->code, 50000);
  EXPECT_EQ(count(UserDidLogout_Notification), 0u);  // no session handling on this road
  EXPECT_EQ(root->presentedViewController(), nullptr);

  service.on("POST", "/_u/app/auth/id_auth_apply", Answer::json(R"({"ret":"0","apply":"ok"})"));
  std::optional<kit::Value> answer;
  // The two image ids are sent as front_img_id and back_img_id in the form body. The parsed answer
  // is passed to the callback as it came.
  manager.uploadIdCardWithFrontId("f1", "b2", [&](const std::optional<kit::Error>& error, auto result) {
    EXPECT_FALSE(error);
    answer = result;
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return answer.has_value(); }));
  EXPECT_EQ((*answer)["apply"], "ok");
  const auto sent = received("POST", "/_u/app/auth/id_auth_apply");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find("front_img_id=f1"), std::string::npos);
  EXPECT_NE(sent[0].body.find("back_img_id=b2"), std::string::npos);
}

}  // namespace
