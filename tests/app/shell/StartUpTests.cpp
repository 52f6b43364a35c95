// The app as `kestrova` starts it, with nothing installed by the test before or after the launch:
// every seam, lookup, factory, recorder and platform module must be the app's own, the navigator
// must have a screen for every name, the platform must verify its key, upload statistics and bind
// its channel on the sample service, the region tables must be seeded from the package, and no
// picture the launch asks for may be missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "addresses/regions/KTProvincePickerViewController.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/AddressRequests.h"
#include "api/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/AppStatus.h"
#include "app/OrbitraStatisticsRecorder.h"
#include "app/UserCenterController.h"
#include "app/account/SessionTestSupport.h"
#include "base/Navigator.h"
#include "base/Seams.h"
#include "base/StatisticsRecorder.h"
#include "cards/CardProductLookup.h"
#include "cards/KTBindCardViewController.h"
#include "feedback/FeedbackSettings.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/Regex.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/security/Keychain.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PickerView.h"
#include "passport/PassportSettings.h"
#include "platform/Orbitra.h"
#include "platform/modules/deeplink/DLDataClient.h"
#include "platform/modules/push/OrbitraPush.h"
#include "platform/modules/statistics/OrbitraStatistics.h"
#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/utilities/Gzip.h"
#include "platform/utilities/OrbitraSettings.h"
#include "products/FinanceManager.h"
#include "products/KTHomeViewController.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountManager.h"
#include "session/CoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "social/VRSocialSettings.h"
#include "social/bridges/OrbitraAuthorization.h"
#include "social/bridges/OrbitraShare.h"
#include "support/LockHolder.h"

namespace {

using kestrova::AppDelegate;
using kestrova::AppStatus;

class StartUpTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    // The session fixture's own window is not the app's: the app brings its own.
    window->setRootViewController(nullptr);
    // The platform's services are played by the sample service, as in `kestrova`.
    const std::string https = "127.0.0.1:" + std::to_string(service.httpsPort());
    const std::string http = "127.0.0.1:" + std::to_string(service.httpPort());
    for (const char* name : {"KESTROVA_PLATFORM_HOST", "KESTROVA_PUSH_HOST", "KESTROVA_PASSPORT_HTTPS_HOST",
                             "KESTROVA_PASSPORT_DEVICE_HOST"})
      hosts_.emplace_back(std::make_unique<testsupport::ScopedEnvironment>(name, https));
    for (const char* name : {"KESTROVA_STATS_HOST", "KESTROVA_PUSHLOG_HOST", "KESTROVA_PUSH_FEEDBACK_HOST",
                             "KESTROVA_DEEPLINK_HOST", "KESTROVA_PASSPORT_LOG_HOST"})
      hosts_.emplace_back(std::make_unique<testsupport::ScopedEnvironment>(name, http));
    orbitra::Orbitra::resetForTesting();
    kit::clearMissingImages();
  }
  void TearDown() override {
    if (delegate) settle();
    kit::Application::shared().setDelegate(nullptr);
    kit::Application::shared().reset();
    kestrova::setStatisticsRecorder(nullptr);
    kit::setImageResolver({});
    kestrova::KTBindCardViewController::setRegionChooser(nullptr);
    kestrova::setCardProductLookup(nullptr);
    kestrova::FinanceManager::sharedManager().resetForTesting();
    orbitra::Orbitra::resetForTesting();
    sessiontest::SessionTest::TearDown();
  }

  // Exactly what `kestrova` does to start the app.
  void launch() {
    if (delegate) settle();
    kit::Application::shared().reset();
    kit::UserDefaults::resetStandard();
    delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    screen = std::make_unique<kit::ScreenTester>(delegate->window());
    screen->pump();
  }
  // The app's own pattern lock, when it is presented over the app.
  kestrova::DrawPatternLockViewController* lockPresented() const {
    auto* nav = dynamic_cast<kit::NavigationController*>(delegate->navigationController()->presentedViewController());
    return nav && !nav->viewControllers().empty()
               ? dynamic_cast<kestrova::DrawPatternLockViewController*>(nav->viewControllers().front().get())
               : nullptr;
  }
  void settle() {
    ASSERT_TRUE(tester.pumpUntil(
        [&] { return !delegate->launchImageRequestInFlight() && !delegate->updateCheckInFlight(); }));
  }
  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }
  // A clean launch first, so every store exists before one is held; then the keychain's wait is
  // shortened, so a held keychain answers "busy" soon. Answers the wait limit to put back.
  std::chrono::milliseconds launchThenShortenKeychainWait() {
    launch();
    settle();
    auto& keychain = kit::Keychain::shared();
    const auto saved = keychain.waitLimit();
    keychain.setWaitLimit(std::chrono::milliseconds(300));
    return saved;
  }
  // A user logged in with a pattern, and launched once (see launchThenShortenKeychainWait).
  std::chrono::milliseconds launchLoggedInWithAPattern() {
    EXPECT_TRUE(kestrova::AccountCoreDataHelper::addAccount("880001"));
    EXPECT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
    holdSession();
    defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
    defaults().setBool(kestrova::kPatternSwitchKey, true);
    defaults().synchronize();
    return launchThenShortenKeychainWait();
  }
  size_t treeRows() { return kestrova::ProvinceCityCoreDataHelper::executeCoreData({}).size(); }
  size_t listRows() { return kestrova::ProvincesCoreDataHelper::getProvincesFromCoreData().size(); }

  std::shared_ptr<AppDelegate> delegate;
  std::unique_ptr<kit::ScreenTester> screen;

 private:
  std::vector<std::unique_ptr<testsupport::ScopedEnvironment>> hosts_;
};

TEST_F(StartUpTest, EverySeamLookupAndModuleIsTheAppsOwn) {
  launch();

  // The root: the home screen in the frame. The menu's screens come from the navigator (below).
  auto* home = dynamic_cast<kestrova::KTHomeViewController*>(
      delegate->frameController()->centerViewController().get());
  EXPECT_TRUE(home) << "the centre screen is the home screen";

  // Every seam a folder declares for the app to fill is filled.
  const auto seams = kestrova::seamStates();
  EXPECT_GE(seams.size(), 7u);
  for (const auto& seam : seams)
    EXPECT_TRUE(seam.installed) << seam.name << " is never installed at start-up";

  // A request refused for want of its session offers the login through the session owner.
  EXPECT_TRUE(kestrova::KestrovaRequest::hasSessionRefusalHandler());

  // Recorders and lookups.
  EXPECT_TRUE(std::dynamic_pointer_cast<kestrova::OrbitraStatisticsRecorder>(kestrova::statisticsRecorder()));
  auto picture = kit::imageNamed("icon_about");
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->isPlaceholder()) << "named pictures come from the package";
  EXPECT_GT(picture->size().width, 0);

  auto product = std::make_shared<kestrova::ProductItem>();
  product->itemId = "startup-bank";
  product->productName = "银行理财";
  product->productType = 3;
  kestrova::FinanceManager::sharedManager().setFinanceDic(
      kestrova::ProductDictionary{{"startup-bank", product}});
  auto found = kestrova::cardProductFor("startup-bank");
  ASSERT_TRUE(found) << "the card screens look products up in the loaded catalogue";
  EXPECT_EQ(found->productName, "银行理财");

  // A first run seeds the division tree: the address records name an area code's levels.
  kestrova::KTGetUserContactsRequest request;
  const auto list = request.parseAddressArrayWithDict(
      kit::Value::parse(R"({"delivery_address_list":[{"address_id":1,"area_code":"130104"}]})"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->province, "河北省");
  EXPECT_EQ(list[0]->city, "石家庄市");

  // The platform's modules, each of its own class.
  EXPECT_TRUE(std::dynamic_pointer_cast<orbitra::OrbitraPush>(orbitra::Orbitra::getPush()));
  EXPECT_TRUE(orbitra::Orbitra::getStatistics());
  EXPECT_TRUE(std::dynamic_pointer_cast<orbitra::OrbitraShare>(orbitra::Orbitra::getShare()));
  EXPECT_TRUE(std::dynamic_pointer_cast<orbitra::OrbitraAuthorization>(orbitra::Orbitra::getAuthorization()));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<orbitra::OrbitraDeepLink>(orbitra::Orbitra::getModule("OrbitraDeepLink")));
}

// A peer closing its socket (an answer the app gave up on) ends a write, never the app: the launch
// ignores SIGPIPE, and the crash capture it turns on does not take it over.
TEST_F(StartUpTest, TheLaunchIgnoresABrokenPipe) {
  struct sigaction before {};
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dflt, &before);
  launch();
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  EXPECT_TRUE(orbitra::VarnoMobStatExceptionHandler::isRegistered());
  raise(SIGPIPE);  // lives on
  sigaction(SIGPIPE, &before, nullptr);
}

// Asks the navigator for one screen of each name, with what an opener would give.
template <size_t... I>
std::vector<std::string> namesWithoutScreen(kestrova::Navigator& navigator, std::index_sequence<I...>) {
  std::vector<std::string> missing;
  auto ask = [&](kestrova::ScreenRequest request) {
    if (!navigator.screen(request)) missing.push_back(kestrova::screenName(request));
  };
  (ask(kestrova::ScreenRequest(std::in_place_index<I>)), ...);
  return missing;
}

TEST_F(StartUpTest, TheAppsNavigatorHasAScreenForEveryName) {
  launch();
  auto navigator = kestrova::installedNavigator();
  ASSERT_TRUE(navigator);
  EXPECT_EQ(namesWithoutScreen(*navigator,
                               std::make_index_sequence<std::variant_size_v<kestrova::ScreenRequest>>()),
            std::vector<std::string>{});
}

TEST_F(StartUpTest, ThePlatformVerifiesItsKeyUploadsStatisticsAndBindsItsChannel) {
  launch();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/rest/2.0/platform/verify").empty(); }))
      << "the packaged key is verified with no setting given";
  const auto verify = received("POST", "/rest/2.0/platform/verify").front();
  const auto key = verify.header("ak").value_or("");
  EXPECT_EQ(key.size(), 24u);
  EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); })) << key;
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/app.gif").empty(); }))
      << "statistics start once the key is accepted and send at once";
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/rest/2.0/channel/channel").empty(); }))
      << "the device token binds the push channel";
  const auto bind = received("POST", "/rest/2.0/channel/channel").front();
  EXPECT_NE(bind.body.find("method=bind"), std::string::npos);
}

TEST_F(StartUpTest, AnEventLoggedThroughTheAppsRecorderGoesUpWithTheNextUpload) {
  launch();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/app.gif").empty(); }))
      << "statistics start once the key is accepted and send at once";
  auto recorder = kestrova::statisticsRecorder();
  ASSERT_TRUE(recorder);
  recorder->logEvent("t_start_up_probe", std::string("probe-7"));
  tester.pump();
  // The next upload (the app's hourly one, brought forward).
  auto statistics = orbitra::Orbitra::getStatistics();
  ASSERT_TRUE(statistics);
  statistics->engine()->logManager()->sendLog();
  // The events the uploads received so far carried. An earlier upload may still land meanwhile:
  // what is waited for is the one with the event, not just one more upload.
  auto uploadedEvents = [&] {
    std::vector<std::string> events;
    for (const auto& upload : received("POST", "/app.gif")) {
      const auto bytes = orbitra::gzipInflate(upload.body);
      EXPECT_TRUE(bytes);
      if (!bytes) continue;
      const auto body = kit::Value::parse(kit::toString(*bytes), nullptr, false);
      if (!body.is_object() || !body.contains("ev")) continue;
      for (const auto& event : body["ev"]) {
        if (event.is_object()) events.push_back(event.value("i", "") + " " + event.value("l", ""));
      }
    }
    return events;
  };
  EXPECT_TRUE(tester.pumpUntil([&] {
    const auto events = uploadedEvents();
    return std::find(events.begin(), events.end(), "t_start_up_probe probe-7") != events.end();
  })) << ::testing::PrintToString(uploadedEvents());
}

TEST_F(StartUpTest, TheEnvironmentStillNamesThePlatformKey) {
  testsupport::ScopedEnvironment key("KESTROVA_PLATFORM_API_KEY", "EnvironmentKey0123456789");
  launch();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/rest/2.0/platform/verify").empty(); }));
  EXPECT_EQ(received("POST", "/rest/2.0/platform/verify").front().header("ak"), "EnvironmentKey0123456789");
}

TEST_F(StartUpTest, EveryKeyIdAndTokenTheServicesNeedHasAPackagedDefault) {
  // Nothing from the environment: what the package ships is what the app sends.
  std::vector<std::unique_ptr<testsupport::ScopedEnvironment>> unset;
  for (const char* name :
       {"KESTROVA_PLATFORM_API_KEY", "KESTROVA_STATS_REPORT_ID", "KESTROVA_PUSH_API_KEY",
        "KESTROVA_PUSH_VCODE_SUFFIX", "KESTROVA_FEEDBACK_TOKEN", "KESTROVA_FEEDBACK_USER_NAME",
        "KESTROVA_SOCIAL_MAP_AK", "KESTROVA_PASSPORT_APPKEY", "KESTROVA_PASSPORT_DEVICE_ID_KEY",
        "KESTROVA_PASSPORT_TPL", "KESTROVA_PASSPORT_PACKAGE_SIGN", "KESTROVA_PAY_RSA_MODULUS"})
    unset.emplace_back(std::make_unique<testsupport::ScopedEnvironment>(name, ""));
  launch();
  struct Case {
    const char* name;
    std::string value;
    const char* shape;
  };
  const Case cases[] = {
      {"platform key", orbitra::OrbitraSettings::apiKey(), "[A-Za-z0-9]{24}"},
      {"statistics report id", orbitra::OrbitraSettings::statisticsReportId(), "[0-9a-f]{10}"},
      {"push channel key", orbitra::OrbitraSettings::pushApiKey(), ".+"},
      {"push verification suffix", orbitra::OrbitraSettings::pushVcodeSuffix(), "[a-z]{4}"},
      {"feedback token", feedback::FeedbackSettings::accessToken(), "[0-9a-f]{32}"},
      {"feedback user name", feedback::FeedbackSettings::defaultUserName(), "[0-9]{9}"},
      {"map key", social::VRSocialSettings::mapAccessKey(), "QFa7c3e9b1f5d20864ca1e3b7f9d0c2e"},
      {"passport app key", koru::PassportSettings::appKey(), ".+"},
      {"passport device-id key", koru::PassportSettings::deviceIdKey(), ".+"},
      {"passport template", kestrova::AppSettings::passportTpl(), ".+"},
      {"passport package signature", kestrova::AppSettings::passportPackageSign(), ".+"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(kit::regexMatchesWhole(c.shape, c.value)) << c.name << ": \"" << c.value << "\"";
  }
}

TEST_F(StartUpTest, TheBindFormsCityRowsOpenTheRegionTablesPicker) {
  // A same-version launch, its launch screens over: the tables are there from an earlier run.
  ASSERT_TRUE(kestrova::ProvincesCoreDataHelper::initProvincesCoreData());
  defaults().setBool(kestrova::kProvincesInitKey, true);
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  defaults().synchronize();
  launch();
  settle();
  screen->pump(2.0);
  settle();
  screen->pump(1.0);
  auto form = kestrova::KTBindCardViewController::create();
  delegate->navigationController()->pushViewController(form, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return form->bindCardInfo() != nullptr; }));
  screen->pump(1);
  screen->tap("开户行所在地");
  screen->pump(0.35);
  auto wheels = screen->findOne(kit::find::byClass<kit::PickerView>());
  auto sheet = std::static_pointer_cast<kit::View>(wheels->superview()->shared_from_this());
  EXPECT_EQ(screen->count(kit::find::text("北京市").within(sheet)), 2u) << "province and city wheels";
  EXPECT_TRUE(screen->isShown(kit::find::text("河北省").within(sheet)));
  screen->tap(*screen->findAll(kit::find::text("河北省").within(sheet)).front());
  screen->tap(kit::find::text("完成").within(sheet));
  screen->pump(1);
  EXPECT_TRUE(screen->isShown("河北省 石家庄市"));
  EXPECT_EQ(screen->count(kit::find::byClass<kit::PickerView>()), 0u) << "the picker goes after a choice";
}

TEST_F(StartUpTest, TheLaunchSeedsThePackagedRegionTablesByLaunchState) {
  // First run: both tables.
  launch();
  EXPECT_EQ(delegate->appStatus(), AppStatus::kFirstRun);
  EXPECT_GT(treeRows(), 3000u);
  EXPECT_EQ(listRows(), 31u);
  EXPECT_TRUE(defaults().boolForKey(kestrova::kProvincesInitKey));

  // Same version with the list loaded: nothing is touched.
  kestrova::ProvinceCityCoreDataHelper::clearCoreData();
  kestrova::ProvincesCoreDataHelper::deleteProvincesCoreData();
  launch();
  EXPECT_EQ(delegate->appStatus(), AppStatus::kSameVersion);
  EXPECT_EQ(treeRows(), 0u);
  EXPECT_EQ(listRows(), 0u);

  // Same version after a failed load: the list only, and the flag set.
  defaults().setBool(kestrova::kProvincesInitKey, false);
  launch();
  EXPECT_EQ(treeRows(), 0u);
  EXPECT_EQ(listRows(), 31u);
  EXPECT_TRUE(defaults().boolForKey(kestrova::kProvincesInitKey));

  // A new version: both again.
  defaults().setString("user_default_version_key", "1.0.0");
  launch();
  EXPECT_EQ(delegate->appStatus(), AppStatus::kVersionChanged);
  EXPECT_GT(treeRows(), 3000u);
}

TEST_F(StartUpTest, AFirstLaunchShowsTheAnimationThenTheGuideWithEveryPictureFound) {
  launch();
  // The animation's background and its current frame are drawn from the package.
  auto shown = [&](const std::string& prefix) {
    for (const auto& view : screen->findAll(kit::find::byClass<kit::ImageView>())) {
      const auto& image = static_cast<kit::ImageView*>(view.get())->image();
      if (image && image->name().rfind(prefix, 0) == 0 && !image->isPlaceholder() && image->size().width > 0)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(shown("bg_.png"));
  screen->pump(0.5);
  EXPECT_TRUE(shown("final_000"));
  settle();
  screen->pump(2.0);
  settle();
  screen->pump(1.0);
  ASSERT_TRUE(delegate->igvc()) << "the guide follows the animation on a first run";
  EXPECT_TRUE(kit::missingImages().empty()) << "not packaged: " << kit::missingImages().front();
}

TEST_F(StartUpTest, ASameVersionLaunchAsksForTheRealPatternLock) {
  holdSession();  // the user logged in on an earlier run
  ASSERT_TRUE(kestrova::AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  defaults().setBool(kestrova::kPatternSwitchKey, true);
  defaults().synchronize();
  launch();
  settle();
  screen->pump(2.0);
  settle();
  screen->pump(2.5);
  auto* nav =
      dynamic_cast<kit::NavigationController*>(delegate->navigationController()->presentedViewController());
  ASSERT_TRUE(nav && !nav->viewControllers().empty()) << "a lock screen is presented";
  auto* lock = dynamic_cast<kestrova::DrawPatternLockViewController*>(nav->viewControllers().front().get());
  ASSERT_TRUE(lock) << "the app's own pattern lock";
  EXPECT_EQ(lock->drawMode(), kestrova::DrawPatternLockViewController::kDrawModeCheck);
}

// The launch takes who is logged in from the app's own record of the session, before the stores: a
// later run's login that never reached the keychain (another process held it until the app ended)
// leaves the record naming that account while the stores still name the earlier one. That launch
// takes up nobody, shows no lock, and the stores follow; the record file is there from the first
// launch on.
TEST_F(StartUpTest, TheLaunchTakesUpTheAccountTheSessionRecordNamesOrNobody) {
  holdSession();  // 880001 logged in on an earlier run, with a pattern
  ASSERT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  defaults().synchronize();
  auto& account = kestrova::AccountManager::currentAccountManager();
  auto lockShown = [&] { return lockPresented() != nullptr; };
  launch();
  settle();
  screen->pump(4.5);
  EXPECT_TRUE(account.hasLogin());
  EXPECT_TRUE(lockShown()) << "880001's own lock";
  EXPECT_TRUE(std::filesystem::exists(kestrova::SessionRecord::path()));

  kestrova::SessionRecord::update([](kestrova::SessionRecord& record) {
    record.uid = "880003";
    record.patternOn = false;
  });
  kestrova::SessionRecord::forgetHeld();
  launch();
  settle();
  screen->pump(4.5);
  EXPECT_FALSE(account.hasLogin());
  EXPECT_FALSE(kestrova::cannotTellWhoIsLoggedIn());
  EXPECT_FALSE(lockShown());
  EXPECT_TRUE(screen->isShown("马上开启金融之旅")) << screen->dump();
  EXPECT_EQ(hub.loginShareService().readCurrentLoginModel(), nullptr) << "the stores follow";
  const auto record = kestrova::SessionRecord::load();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->uid, std::nullopt);
  EXPECT_FALSE(record->hasUnwritten());
}

// A logged-in relaunch while another process holds the keychain: who is logged in cannot be told, so
// no account shows; once the keychain answers, the session it holds is taken up and every screen
// shows it, as after a login.
TEST_F(StartUpTest, ALaunchThatCannotTellWhoIsLoggedInShowsTheUserOnceTheKeychainAnswers) {
  holdSession();
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  defaults().synchronize();
  const auto savedLimit = launchThenShortenKeychainWait();
  auto& keychain = kit::Keychain::shared();
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  auto& account = kestrova::AccountManager::currentAccountManager();
  {
    testsupport::LockHolder holder(keychain.folder() / kit::Keychain::kFileName,
                                   testsupport::LockHolder::Kind::sqlite);
    launch();
    settle();
    screen->pump(2.0);
    settle();
    screen->pump(2.5);
    EXPECT_TRUE(kestrova::cannotTellWhoIsLoggedIn());
    EXPECT_FALSE(account.hasLogin());
    EXPECT_TRUE(screen->isShown("马上开启金融之旅")) << screen->dump();
  }
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  screen->pump(kestrova::AccountManager::kUntoldRetrySeconds);
  settle();
  screen->pump(1.0);
  EXPECT_FALSE(kestrova::cannotTellWhoIsLoggedIn());
  EXPECT_TRUE(account.hasLogin());
  EXPECT_FALSE(screen->isShown("马上开启金融之旅")) << screen->dump();
  keychain.setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
}

// A logged-in relaunch with a pattern while another process holds one of the app's four stores and
// does not let go (a hung process): the keychain, the settings, the statistics store, or the object
// store's opening lock. The launch waits for the held store at most once (on the main thread no
// longer than the main thread's wait, shortened here), not again while it is held, and shows its
// screens: the frame with home, and the pattern lock over it (a store that cannot tell whether
// there is a pattern does not let the account in unchecked).
TEST_F(StartUpTest, ARelaunchWithAStoreHeldElsewhereWaitsForItOnceAndShowsItsScreens) {
  const auto savedLimit = launchLoggedInWithAPattern();
  auto& keychain = kit::Keychain::shared();
  using Kind = testsupport::LockHolder::Kind;
  struct Case {
    std::string name;
    std::function<std::filesystem::path()> file;
    Kind kind;
    // Whether the launch itself reads the store (the statistics are written later, on a queue of
    // their own: the launch must only not wait for them).
    bool readAtLaunch = true;
  };
  const Case cases[] = {
      {"keychain", [] { return kit::Keychain::shared().folder() / kit::Keychain::kFileName; }, Kind::sqlite},
      {"settings", [] { return kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()); },
       Kind::flock},
      {"statistics store",
       [] { return kit::UserDefaults::lockPath(orbitra::VarnoMobStatLogManager::statisticsStorePath()); },
       Kind::flock, false},
      {"object store opening",
       [] { return std::filesystem::path(kestrova::CoreDataHelper::storePath().string() + ".opening"); },
       Kind::flock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();  // opened anew, as by a new process
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    {
      testsupport::LockHolder holder(c.file(), c.kind);
      launch();
      auto lockShown = [&] { return lockPresented() != nullptr; };
      // Past the launch animation, on the clock.
      settle();
      screen->pump(2.0);
      settle();
      screen->pump(2.5);
      EXPECT_TRUE(tester.pumpUntil(lockShown)) << "the pattern lock";
      EXPECT_TRUE(dynamic_cast<kestrova::KTHomeViewController*>(
          delegate->frameController()->centerViewController().get()))
          << "home under it";
      // A wait off the main thread (the statistics are written on a queue of their own) ends on
      // the clock the pumping moves.
      bool met = false;
      for (int step = 0; step < 100 && !met; ++step) {
        screen->pump(0.1);
        met = tester.pumpUntil([] { return kit::BusyStores::waitsRunOut() >= 1; },
                               std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(met || !c.readAtLaunch) << "the launch never met the held store";
      settle();
      EXPECT_LE(kit::BusyStores::waitsRunOut(), 2) << "the launch waited for the held store again";
      EXPECT_TRUE(holder.release());
    }
  }
  keychain.setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
}

// A logged-in relaunch while other processes hold all four of the app's stores at once (the keychain,
// the settings, the statistics store and the object store's opening lock) and do not let go: the
// launch's waits share one bound, so one wait in all runs out before the launch returns, not one for
// each store, and the app goes on without the stores' answers: the frame with home, the pattern lock
// over it.
TEST_F(StartUpTest, ALaunchWithEveryStoreHeldWaitsOneBoundInAll) {
  const auto savedLimit = launchLoggedInWithAPattern();
  settle();
  kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();  // opened anew, as by a new process
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  using Kind = testsupport::LockHolder::Kind;
  {
    testsupport::LockHolder keychain(kit::Keychain::shared().folder() / kit::Keychain::kFileName,
                                     Kind::sqlite);
    testsupport::LockHolder settings(kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
                                     Kind::flock);
    testsupport::LockHolder statistics(
        kit::UserDefaults::lockPath(orbitra::VarnoMobStatLogManager::statisticsStorePath()), Kind::flock);
    testsupport::LockHolder store(
        std::filesystem::path(kestrova::CoreDataHelper::storePath().string() + ".opening"), Kind::flock);
    launch();
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1) << "the launch waited for more than one held store";
    settle();
    screen->pump(2.0);
    settle();
    screen->pump(2.5);
    EXPECT_TRUE(tester.pumpUntil([&] { return lockPresented() != nullptr; })) << "the pattern lock";
    EXPECT_TRUE(dynamic_cast<kestrova::KTHomeViewController*>(
        delegate->frameController()->centerViewController().get()))
        << "home under it";
    for (auto* holder : {&keychain, &settings, &statistics, &store}) EXPECT_TRUE(holder->release());
  }
  kit::Keychain::shared().setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
}

// A logged-in relaunch while other processes hold the keychain, the settings and the object store's
// opening lock, with the launch picture the first launch fetched and without it: the pattern lock
// the launch screens go on to (after the animation, or after the picture) is part of the launch, and
// waits within the launch's one bound, not a bound of its own once the launch screens have gone.
TEST_F(StartUpTest, TheLockAfterTheLaunchScreensWaitsWithinTheLaunchsOneBound) {
  const std::string base = "http://127.0.0.1:" + std::to_string(service.httpPort());
  service.on("GET", "/content/resource/mobile/launch_ios.cfg",
             sampleservice::Answer::json(kit::Value{
                 {"l_url", base + "/launch.png"},
                 {"s_url", base + "/launch.png"},
                 {"expired", "2099-12-31"},
                 {"timestamp", "20150301"},
                 {"flag", "1"},
                 {"time", 3}}.dump()));
  const auto png = kit::encodePng(kit::Image::filled(kit::Color::hex(0xf02216), kit::Size{32, 56}));
  service.on(
      "GET", "/launch.png",
      sampleservice::Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())});
  const auto savedLimit = launchLoggedInWithAPattern();
  settle();
  screen->pump(2.0);  // the picture is asked for once the launch animation ends
  settle();
  ASSERT_TRUE(defaults().boolForKey(kestrova::kLaunchImageDisplayFlagKey))
      << "the first launch kept a picture";
  using Kind = testsupport::LockHolder::Kind;
  for (const bool picture : {true, false}) {
    SCOPED_TRACE(picture ? "with the launch picture" : "without a launch picture");
    settle();
    ASSERT_TRUE(defaults().setBool(kestrova::kLaunchImageDisplayFlagKey, picture));
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();  // opened anew, as by a new process
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    testsupport::LockHolder keychain(kit::Keychain::shared().folder() / kit::Keychain::kFileName,
                                     Kind::sqlite);
    testsupport::LockHolder settings(kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
                                     Kind::flock);
    testsupport::LockHolder store(
        std::filesystem::path(kestrova::CoreDataHelper::storePath().string() + ".opening"), Kind::flock);
    launch();
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    settle();
    screen->pump(2.0);
    settle();
    EXPECT_EQ(delegate->launchImageView() != nullptr, picture);
    screen->pump(2.5);
    EXPECT_FALSE(delegate->launchImageView());
    EXPECT_TRUE(tester.pumpUntil([&] { return lockPresented() != nullptr; })) << "the pattern lock";
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1)
        << "the lock after the launch screens waited a bound of its own";
    for (auto* holder : {&keychain, &settings, &store}) EXPECT_TRUE(holder->release());
  }
  kit::Keychain::shared().setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
}

// A logged-in relaunch while another process holds only the statistics store: starting the
// statistics' session (which resets the count of its uploads) waits for nothing on the main thread.
TEST_F(StartUpTest, ARelaunchWithTheStatisticsStoreHeldWaitsForNothing) {
  const auto savedLimit = launchLoggedInWithAPattern();
  settle();
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", "/app.gif").empty(); }))
      << "the first run's statistics have sent";
  orbitra::Orbitra::resetForTesting();  // the platform starts anew, as in a new process
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  {
    const auto lock = kit::UserDefaults::lockPath(orbitra::VarnoMobStatLogManager::statisticsStorePath());
    testsupport::LockHolder statistics(lock, testsupport::LockHolder::Kind::flock);
    launch();
    // The statistics' session starts once the platform's key is accepted.
    ASSERT_TRUE(tester.pumpUntil([] {
      const auto statistics = orbitra::Orbitra::getStatistics();
      return statistics && statistics->initDone();
    }));
    // A wait for the store that ran out marks it busy. The main thread's runs out at once (its bound
    // is shortened here); the log's queue may wait for it too, but for far longer than this takes.
    EXPECT_FALSE(kit::BusyStores::isBusy(lock.string()))
        << "the main thread waited for the held statistics store";
    EXPECT_TRUE(statistics.release());
  }
  settle();
  kit::Keychain::shared().setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
}

}  // namespace
