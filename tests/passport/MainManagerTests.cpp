/*
 * Exercises the shared passport manager through a recording delegate. The tests build login and
 * other page addresses from its settings, filter a preset phone number, keep a list of login
 * options and read the cache switch. They also store and clear accounts on login and logout, and
 * share accounts between two simulated apps. The manager is a singleton that every test reaches
 * through `hub`, and SetUp gives it the same tpl and a fresh delegate each time. Each delegate
 * callback is recorded as a `Call`, so a test can check both the order of notifications and the
 * account each one carried.
 */
#include <gtest/gtest.h>

#include "PassportTestSupport.h"
#include "kit/foundation/UserDefaults.h"
#include "passport/KORUDeviceLoginMap.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportHosts.h"

using namespace koru;

namespace {

// One delegate notification: the operation name, and the model's uid, or nullopt when the delegate
// was handed a null model.
struct Call {
  std::string operation;
  std::optional<std::string> uid;
};

// Appends every callback to `calls` in arrival order; the six overrides differ only in the
// operation name they record.
class RecordingDelegate : public KORUMainManagerDelegate {
 public:
  std::vector<Call> calls;
  void record(const char* operation, const std::shared_ptr<KORULoginModel>& model) {
    calls.push_back({operation, model ? model->uid : std::nullopt});
  }
  void koruManagerDidLoginSucceed(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("login", m);
  }
  void koruManagerDidLoginFail(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("fail", m);
  }
  void koruManagerDidFillUnameSucceed(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("uname", m);
  }
  void koruManagerDidRegistVerified(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("reg", m);
  }
  void koruManagerDidOauthLoginSucceed(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("oauth", m);
  }
  void koruManagerDidLogOut(KORUMainManager&, std::shared_ptr<KORULoginModel> m) override {
    record("logout", m);
  }
};

// Builds a complete account: a ticket and ptoken derived from the uid (uid "42" gives "V42" and
// "P42") and a display name that is present but empty; FailedAndIncompleteLogins shows that
// removing the name makes the login fail.
std::shared_ptr<KORULoginModel> account(const std::string& uid) {
  auto model = std::make_shared<KORULoginModel>();
  model->uid = uid;
  model->vruss = "V" + uid;
  model->ptoken = "P" + uid;
  model->displayname = "";
  return model;
}

// Flattens a model list to its uids in list order; a model without a uid shows up as "".
std::vector<std::string> uidsOf(const KORUMainManager::LoginModels& models) {
  std::vector<std::string> out;
  for (const auto& model : models) out.push_back(model->uid.value_or(""));
  return out;
}

using Uids = std::vector<std::string>;

// The size check comes first so the unsigned subtraction below cannot wrap when `tail` is longer
// than `text`.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class MainManagerTest : public ::testing::Test {
 protected:
  // Declared before `hub`, so the simulated device exists before the singleton is first reached
  // and before SetUp runs.
  passporttest::PassportDevice device;
  KORUMainManager& hub = KORUMainManager::sharedManager();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  // Base of every page address: the wap host for environment 1, which the URL assertions below
  // prefix to their paths.
  std::string wap = "https://" + passportHost(PassportHostKind::wap, 1);

  void SetUp() override {
    // Every address checked below carries tpl=kestrova from this call.
    hub.setTpl("kestrova");
    hub.setDelegate(delegate);
  }
};

}  // namespace

TEST_F(MainManagerTest, LoginAddressWithTheAppsConfiguration) {
  hub.setLoginShareMode(1);
  hub.setWebNavigationBarHidden(true);
  // With the navigation bar hidden the address carries adapter=1; mode 1 adds no
  // login_share_strategy parameter.
  EXPECT_EQ(hub.mainLoginUrl(),
            wap +
                "/passport/login?clientfrom=native&client=ios&tpl=kestrova&regLink=0&adapter=1"
                "&loginInitType=0#login");
  hub.setWebNavigationBarHidden(false);
  hub.setShowRegLink(true);
  hub.setShowIPlayout(true);
  hub.setLoginOptionHidden(true);
  hub.setShowFastRegLink(true);
  // The space is sent as '+' and the non-ASCII bytes are percent-encoded, while the connect URL
  // below goes into the query as given.
  hub.setFastRegText("快 注册");
  hub.setConnect(true);
  hub.setConnectURL("http://c/x?y=1");
  hub.setShowLoginLink(true);
  hub.setShowSMSLoginLink(true);
  hub.setLoginShareMode(2);
  // Switching each flag on adds its parameter; adapter becomes 2 once the bar is shown, and share
  // mode 2 adds login_share_strategy=silent.
  EXPECT_EQ(hub.mainLoginUrl(),
            wap +
                "/passport/login?clientfrom=native&client=ios&tpl=kestrova&regLink=1&lPlayout=1"
                "&otherLoginStyle=1&lPFastRegLink=1&login_share_strategy=silent"
                "&fastRegText=%E5%BF%AB+%E6%B3%A8%E5%86%8C&connect=1&connectURL=http://c/x?y=1"
                "&adapter=2&loginInitType=0&loginLink=1&smsLoginLink=1#login");
  hub.setLoginShareMode(3);
  // Mode 3 asks for the choice strategy instead.
  EXPECT_NE(hub.smsLoginUrl().find("&login_share_strategy=choice"), std::string::npos);
  // The SMS page differs from the main one only by loginInitType=1 and the #sms_login fragment.
  EXPECT_TRUE(endsWith(hub.smsLoginUrl(), "&loginInitType=1&loginLink=1&smsLoginLink=1#sms_login"));
}

TEST_F(MainManagerTest, OtherAddresses) {
  hub.setWebNavigationBarHidden(true);
  // The registration address carries no tpl parameter.
  EXPECT_EQ(hub.mainRegistUrl(), wap + "/passport/login?clientfrom=native&client=ios&adapter=1#reg");
  EXPECT_EQ(hub.forgetPwdUrl(),
            wap + "/passport/getpass?clientfrom=native&client=ios&banner=1&adapter=3&tpl=kestrova");
  hub.setForgetPwdSkinUrl("http://skin");
  // The skin address is appended raw, not percent-encoded.
  EXPECT_TRUE(endsWith(hub.forgetPwdUrl(), "&skin=http://skin"));
  EXPECT_EQ(hub.bindMobileUrl(),
            wap +
                "/wp/bindwidget-bindmobile?clientfrom=native&client=ios&tpl=kestrova&regLink=0"
                "&adapter=1");
  EXPECT_EQ(hub.normalizeAccountUrl(), wap +
                                           "/v2/?bindingaccount?clientfrom=native&client=ios&tpl=kestrova"
                                           "&regLink=0&adapter=1&showtype=phone&device=wap&adapter=apps");
  // The token's space becomes '+', both URLs are fully percent-encoded, and the nullopt argument
  // adds no parameter.
  EXPECT_EQ(hub.enforceBindingURLWithToken("t k", std::nullopt, "http://ad", "http://back/?a=1"),
            wap +
                "/wp/unitewidget?clientfrom=native&client=ios&tpl=kestrova&regLink=0&adapter=3"
                "&adhref=http%3A%2F%2Fad&token=t+k&u=http%3A%2F%2Fback%2F%3Fa%3D1");
  hub.setShareBindMode(2);
  // Share-bind mode 2 ends the address with act=explicit and returns to the main site, while mode
  // 7 below gives act=implicit.
  EXPECT_TRUE(endsWith(hub.sinaLoginUrl(), "&type=2&tpl=kestrova&u=http%3A%2F%2F" +
                                               passportHost(PassportHostKind::mainSite, 1) +
                                               "&act=explicit"));
  hub.setShareBindMode(7);
  EXPECT_TRUE(endsWith(hub.qqLoginUrl(), "&act=implicit"));
  EXPECT_NE(hub.qqLoginUrl().find("/phoenix/account/startlogin?display=native&type=15"), std::string::npos);
  hub.setEnvironmentType(9);
  // Environment 9 leaves the host empty in the factory's addresses, and the SSO address is then
  // nullopt.
  EXPECT_EQ(KORUURLFactory::factory().getUrlStringByPath("/passport/login"), "https:///passport/login");
  EXPECT_FALSE(hub.sinaSSOLoginUrl());
}

TEST_F(MainManagerTest, PresetPhoneNumber) {
  struct Case {
    std::string number;
    bool handedOut;
  } cases[] = {{" 13800138000 ", true}, {"23800138000", false}, {"138001380001", false},
               {"13800", false},        {"1|80013", true},      {"14712345", true}};
  for (const auto& c : cases) {
    hub.setInputPlaceholderPhoneNumber(c.number);
    // A refused number reads back as nullopt rather than keeping the previous accepted one.
    EXPECT_EQ(hub.inputPlaceholderPhoneNumber(), c.handedOut ? std::optional(c.number) : std::nullopt)
        << c.number;
  }
  hub.setInputPlaceholderPhoneNumber(std::nullopt);
  EXPECT_FALSE(hub.inputPlaceholderPhoneNumber());
}

TEST_F(MainManagerTest, OptionsAndCacheSwitch) {
  hub.addLoginOption(5);
  hub.addLoginOption(0);
  hub.addLoginOption(8);
  // Three additions yield only two names, so one of the codes is ignored by the list.
  EXPECT_EQ(hub.optionList(), (std::vector<std::string>{"device_login", "tsina"}));
  hub.clearLoginOptions();
  EXPECT_TRUE(hub.optionList().empty());

  auto& defaults = kit::UserDefaults::standard();
  // With no stored status the cache counts as enabled.
  EXPECT_TRUE(hub.cacheEnabled());
  defaults.setDictionary(KORUMainManager::kCacheStatusKey, {{"cache", {{"enabled", false}}}});
  EXPECT_FALSE(hub.cacheEnabled());
  defaults.setDictionary(KORUMainManager::kCacheStatusKey, {{"cache", {{"enabled", true}}}});
  EXPECT_TRUE(hub.cacheEnabled());
  // A stored status whose cache object lacks "enabled" counts as disabled, unlike having no status
  // at all.
  defaults.setDictionary(KORUMainManager::kCacheStatusKey, {{"cache", kit::Value::object()}});
  EXPECT_FALSE(hub.cacheEnabled());
}

TEST_F(MainManagerTest, LoginAndLogoutPersistAndClear) {
  hub.setLoginShareMode(1);
  // The account is first registered as a device login, so the test can check below that the login
  // no longer yields it from the device map.
  KORUDeviceLoginMap::registerLoginModel(*account("42"));
  hub.loginWithLoginModel(account("42"));
  // The same uid logged in twice gives two delegate calls but only one local and one shared entry.
  hub.loginWithLoginModel(account("42"));
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[0].operation, "login");
  EXPECT_EQ(hub.currentLoginModel()->uid, "42");
  EXPECT_EQ(uidsOf(hub.localLoginModelList()), (Uids{"42"}));
  auto& store = KORULoginShareService::sharedInstance();
  EXPECT_EQ(store.readAllSharedLoginModels()->size(), 1u);
  EXPECT_FALSE(KORUDeviceLoginMap::modelFromDeviceLogin(*account("42")));
  // Mode 1 was set above, so no silent-login copy exists.
  EXPECT_FALSE(store.readSilenceLoginModel());  // only silent mode writes it

  EXPECT_TRUE(hub.loginService().logout(hub.currentLoginModel()));
  EXPECT_EQ(delegate->calls.back().operation, "logout");
  EXPECT_EQ(delegate->calls.back().uid, "42");
  EXPECT_FALSE(hub.currentLoginModel());
  EXPECT_TRUE(hub.localLoginModelList().empty());
  EXPECT_TRUE(store.readAllSharedLoginModels()->empty());
  // Logout leaves the select-share flag set in user defaults.
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(KORULoginShareService::kSelectShareModelOnKey));
  // A null model is refused with false.
  EXPECT_FALSE(hub.loginService().logout(nullptr));
}

TEST_F(MainManagerTest, FailedAndIncompleteLogins) {
  auto noName = account("7");
  noName->displayname.reset();
  // A model whose display name is absent, not merely empty, is reported as a failure carrying its
  // uid.
  hub.loginWithLoginModel(noName);
  // A failure notification with no model reaches the delegate with a null model.
  kit::NotificationCenter::defaultCenter().post(kLoginFailNotification);
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[0].operation, "fail");
  EXPECT_EQ(delegate->calls[0].uid, "7");
  EXPECT_EQ(delegate->calls[1].operation, "fail");
  EXPECT_FALSE(delegate->calls[1].uid);
  EXPECT_FALSE(hub.currentLoginModel());

  // A model without a session ticket is reported but leaves no stored account behind.
  auto noTicket = std::make_shared<KORUTOLoginModel>();
  noTicket->uid = "8";
  // The notification carries a model with only a uid and no session ticket.
  kit::NotificationCenter::defaultCenter().post(kLoginSucceedNotification, noTicket);
  EXPECT_EQ(delegate->calls.back().operation, "login");
  EXPECT_FALSE(hub.currentLoginModel());
  EXPECT_TRUE(hub.localLoginModelList().empty());
}

TEST_F(MainManagerTest, ShareModeZeroTouchesNoSharedCopy) {
  hub.setLoginShareMode(0);
  hub.loginWithLoginModel(account("3"));
  // In mode 0 the login leaves both the manager's shared list and the share service's store empty
  // (nullopt).
  EXPECT_FALSE(hub.sharedLoginModelList());
  EXPECT_FALSE(KORULoginShareService::sharedInstance().readAllSharedLoginModels());
  EXPECT_TRUE(endsWith(hub.mainLoginUrl(), "#login"));
  // Logging out in mode 0 does not create a shared store either.
  hub.loginService().logout(account("3"));
  EXPECT_FALSE(KORULoginShareService::sharedInstance().readAllSharedLoginModels());
}

TEST_F(MainManagerTest, TwoAppsShareAccountsAndSilentTakeoverStopsAfterLogout) {
  // App alpha logs in two accounts with sharing on.
  hub.setLoginShareMode(2);
  hub.loginWithLoginModel(account("100"));
  hub.loginWithLoginModel(account("200"));
  // The silent-login copy holds the most recent login.
  EXPECT_EQ(KORULoginShareService::sharedInstance().readSilenceLoginModel()->uid, "200");

  // App beta, freshly installed on the same device, in choice mode: the accounts are offered.
  device.switchApp("com.varno.beta");
  hub.setLoginShareMode(1);
  EXPECT_TRUE(endsWith(hub.mainLoginUrl(), "#canshare_accounts"));
  // Shared accounts are offered newest first.
  EXPECT_EQ(uidsOf(*hub.sharedLoginModelList()), (Uids{"200", "100"}));
  EXPECT_FALSE(hub.currentLoginModel());

  // In silent mode the newest shared account becomes beta's without a login page.
  hub.setLoginShareMode(2);
  // Merely reading the current account in silent mode performs the takeover.
  EXPECT_EQ(hub.currentLoginModel()->uid, "200");
  EXPECT_EQ(uidsOf(hub.localLoginModelList()), (Uids{"200"}));
  EXPECT_TRUE(endsWith(hub.mainLoginUrl(), "#canshare_accounts"));  // 100 is still on offer
  // The two calls are alpha's own logins.
  EXPECT_TRUE(delegate->calls.size() == 2u);                        // the takeover calls no delegate

  // After a logout nothing is taken over any more, neither on reading nor on return to the foreground.
  hub.loginService().logout(hub.currentLoginModel());
  EXPECT_FALSE(hub.currentLoginModel());
  kit::NotificationCenter::defaultCenter().post(KORULoginShareService::kWillEnterForegroundNotification);
  EXPECT_FALSE(hub.currentLoginModel());
  EXPECT_EQ(delegate->calls.back().operation, "logout");

  // Alpha still sees its own account; the logout in beta removed 200 from the shared copy.
  device.switchApp("com.varno.alpha");
  // Each app keeps its own current account, so alpha's 200 survives beta's logout even though the
  // shared copy lost it.
  EXPECT_EQ(hub.currentLoginModel()->uid, "200");
  auto shared = *KORULoginShareService::sharedInstance().readAllSharedLoginModels();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0]->uid, "100");
}

TEST_F(MainManagerTest, ForegroundLoginTakesTheNewestSharedAccount) {
  // The login happens in mode 1, and the silent mode set afterwards for gamma is what allows the
  // takeover.
  hub.setLoginShareMode(1);
  hub.loginWithLoginModel(account("300"));
  device.switchApp("com.varno.gamma");
  hub.setLoginShareMode(2);
  // The foreground check reads the current account first, which takes the account over itself.
  kit::NotificationCenter::defaultCenter().post(KORULoginShareService::kWillEnterForegroundNotification);
  EXPECT_EQ(hub.currentLoginModel()->uid, "300");
  // The foreground takeover adds no delegate call.
  EXPECT_EQ(delegate->calls.size(), 1u);  // only alpha's own login
}
