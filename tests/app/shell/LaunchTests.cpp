// The launch sequence on a simulated device: launch states, the return from the background, the
// update check and the launch image, against the sample service on loopback.
#include <gtest/gtest.h>

#include "api/KestrovaRequest.h"
#include "app/AppDelegate.h"
#include "app/AppStatus.h"
#include "app/UpdateCheck.h"
#include "app/account/SessionTestSupport.h"
#include "base/BaseViewController.h"
#include "base/StatisticsRecorder.h"
#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "platform/Orbitra.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountPatternLock.h"
#include "session/DrawPatternLockViewController.h"
#include "social/bridges/OrbitraShare.h"
#include "support/Answers.h"
#include "support/LockHolder.h"

namespace {

using kestrova::AppDelegate;
using kestrova::AppStatus;

class LaunchTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    // The platform starts with its packaged key: its services are played by the sample service.
    const std::string https = "127.0.0.1:" + std::to_string(service.httpsPort());
    const std::string http = "127.0.0.1:" + std::to_string(service.httpPort());
    for (const char* name : {"KESTROVA_PLATFORM_HOST", "KESTROVA_PUSH_HOST"})
      hosts_.emplace_back(std::make_unique<testsupport::ScopedEnvironment>(name, https));
    for (const char* name : {"KESTROVA_STATS_HOST", "KESTROVA_PUSHLOG_HOST", "KESTROVA_PUSH_FEEDBACK_HOST",
                             "KESTROVA_DEEPLINK_HOST"})
      hosts_.emplace_back(std::make_unique<testsupport::ScopedEnvironment>(name, http));
    orbitra::Orbitra::resetForTesting();
    // Records the mode of each pattern lock shown, so a launch can be checked for when and how
    // often it asks.
    lockObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
        kestrova::LockDidAppear_Notification,
        [this](const kit::Notification&) { lockModes.push_back(shownLockMode()); });
  }
  static int shownLockMode() {
    auto window = kit::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto* nav = root ? dynamic_cast<kit::NavigationController*>(root->presentedViewController()) : nullptr;
    auto* lock =
        nav ? dynamic_cast<kestrova::DrawPatternLockViewController*>(nav->topViewController()) : nullptr;
    return lock ? lock->drawMode() : -1;
  }
  void TearDown() override {
    if (delegate) settle();
    kit::Application::shared().setDelegate(nullptr);
    kit::Application::shared().reset();
    kestrova::setStatisticsRecorder(nullptr);
    kit::setImageResolver({});
    orbitra::Orbitra::resetForTesting();
    sessiontest::SessionTest::TearDown();
  }

  // One start of the app on the device; the lock screen records what it was asked for.
  void launch() {
    if (delegate) settle();
    kit::Application::shared().reset();
    kit::UserDefaults::resetStandard();
    delegate = std::make_shared<AppDelegate>();
    // The launch itself is under test: a plain centre, so no catalogue request is on the wire.
    delegate->setCenterScreenFactory([] { return std::make_shared<kestrova::BaseViewController>(); });
    delegate->setRegionTables({[this] {
                                 ++provinceSeeds;
                                 return provincesSaved;
                               },
                               [this] {
                                 ++regionSeeds;
                                 return true;
                               }});
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    screen = std::make_unique<kit::ScreenTester>(delegate->window());
  }
  // Waits for the launch's requests and lets the launch screens run out.
  void settle() {
    ASSERT_TRUE(tester.pumpUntil([&] { return !delegate->launchImageRequestInFlight() && !delegate->updateCheckInFlight(); }));
  }
  void playLaunchScreens() {
    settle();
    tester.pump(2.0);  // animation and its pause
    settle();
    tester.pump(2.5);  // a launch image, when one shows
  }
  // The pattern locks on the app's window, bottom to top.
  std::vector<kestrova::DrawPatternLockViewController*> locksOnAppWindow() const {
    std::vector<kestrova::DrawPatternLockViewController*> locks;
    auto root = delegate->window()->rootViewController();
    for (auto* shown = root ? root->presentedViewController() : nullptr; shown;
         shown = shown->presentedViewController()) {
      auto* nav = dynamic_cast<kit::NavigationController*>(shown);
      if (auto* lock = nav ? dynamic_cast<kestrova::DrawPatternLockViewController*>(nav->topViewController())
                           : nullptr)
        locks.push_back(lock);
    }
    return locks;
  }
  // A finger draws `dots` on the top lock.
  void drawOnLock(const std::vector<int>& dots) {
    const auto locks = locksOnAppWindow();
    ASSERT_FALSE(locks.empty());
    const auto& lockView = locks.back()->lockView();
    std::vector<kit::Point> points;
    for (int n : dots)
      points.push_back(lockView->convertPointTo(lockView->viewWithTag(n)->center(), nullptr));
    delegate->window()->dragThrough(points);
    tester.pump(1);
  }
  // The launch's lock, opened with the stored pattern.
  void openLaunchLock() {
    ASSERT_EQ(locksOnAppWindow().size(), 1u);
    drawOnLock(kStoredPatternDots);
    ASSERT_TRUE(locksOnAppWindow().empty());
  }
  // Clears the requests the service recorded once the app's own work has landed: a refresh still on
  // its way (the one an opened lock or a return starts) would be recorded after the clear.
  void clearRequestsOnceSettled() {
    ASSERT_TRUE(tester.pumpUntil([] { return !kestrova::AccountManager::hasWorkInFlight(); }));
    ASSERT_TRUE(testsupport::answersHandled(tester));
    service.clearRequests();
  }
  // The app goes away for `seconds` and comes back.
  void stayAway(double seconds) {
    auto& app = kit::Application::shared();
    app.resignActive();
    tester.pump(seconds);
    app.becomeActive();
  }
  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }
  static inline const std::vector<int> kStoredPatternDots = {1, 2, 3, 4};
  // The user logged in on an earlier run and drew a pattern.
  void storePattern() {
    holdCurrentAccount("880001", std::string("ticket-1"));
    ASSERT_TRUE(kestrova::AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
  }
  void answerLaunchConfig(const std::string& flag, const std::string& expired, const std::string& stamp) {
    // The 568-point screen takes the tall image; the short one is never served.
    const std::string base = "http://127.0.0.1:" + std::to_string(service.httpPort());
    service.on("GET", "/content/resource/mobile/launch_ios.cfg",
               sampleservice::Answer::json(kit::Value{{"l_url", base + "/launch.png"},
                                                      {"s_url", base + "/launch-short.png"},
                                                      {"expired", expired},
                                                      {"timestamp", stamp}, {"flag", flag}, {"time", 3}}
                                               .dump()));
  }
  void answerLaunchImage(kit::Bytes png = kit::encodePng(kit::Image::filled(kit::Color::hex(0xf02216),
                                                                            kit::Size{32, 56}))) {
    service.on("GET", "/launch.png",
               sampleservice::Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())});
  }

  std::vector<std::unique_ptr<testsupport::ScopedEnvironment>> hosts_;
  std::vector<int> lockModes;
  kit::ObserverToken lockObserver_;
  std::shared_ptr<AppDelegate> delegate;
  std::unique_ptr<kit::ScreenTester> screen;
  bool provincesSaved = true;
  int provinceSeeds = 0;
  int regionSeeds = 0;
};

struct LaunchStateCase {
  std::optional<std::string> storedVersion;
  bool provincesFlag;
  int state;
  int provinceSeeds;
  int regionSeeds;
  bool cachesCleared;
  bool reviewAddressStored;
  bool guide;
};

TEST_F(LaunchTest, TheLaunchStateDecidesSeedingCachesTheStoreAddressAndWhatFollowsTheLaunchScreens) {
  const std::string current = AppStatus::checkCurrentVersion();
  const LaunchStateCase cases[] = {
      {std::nullopt, false, 0, 1, 1, false, true, true},
      {"1.0.0", true, 1, 1, 1, true, false, true},
      {current, true, 2, 0, 0, false, false, false},
      {current, false, 2, 1, 0, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stored version " + c.storedVersion.value_or("(none)"));
    defaults().removeObjectForKey("user_default_version_key");
    if (c.storedVersion) defaults().setString("user_default_version_key", *c.storedVersion);
    defaults().setBool(kestrova::kProvincesInitKey, c.provincesFlag);
    defaults().setString(kestrova::kAccountInfoRequestCacheKey, "{}");
    defaults().removeObjectForKey(kestrova::kJumpUrlKey);
    provinceSeeds = regionSeeds = 0;
    lockModes.clear();
    storePattern();
    launch();
    EXPECT_EQ(delegate->appStatus(), c.state);
    EXPECT_EQ(provinceSeeds, c.provinceSeeds);
    EXPECT_EQ(regionSeeds, c.regionSeeds);
    EXPECT_EQ(!defaults().stringForKey(kestrova::kAccountInfoRequestCacheKey).has_value(), c.cachesCleared);
    if (c.reviewAddressStored) {
      EXPECT_EQ(defaults().stringForKey(kestrova::kJumpUrlKey).value_or("").rfind("itms-apps://", 0), 0u);
    }
    EXPECT_EQ(defaults().doubleForKey(kestrova::kPasswordOutTimeKey), 0.0);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->navigationController());
    EXPECT_FALSE(delegate->igvc());
    EXPECT_TRUE(lockModes.empty()) << "nothing before the launch screens have gone";
    playLaunchScreens();
    EXPECT_EQ(delegate->igvc() != nullptr, c.guide);
    EXPECT_EQ(lockModes, c.guide ? std::vector<int>{} : std::vector<int>{0});
    if (c.guide) {
      // The start button is on the last page.
      delegate->igvc()->scrollView()->setContentOffset(kit::Point{3 * kit::mainScreenSize().width, 0});
      screen->tap(kit::find::text("马上理财"));
      tester.pump(1);
      EXPECT_EQ(delegate->appStatus(), AppStatus::kSameVersion);
      EXPECT_EQ(lockModes, std::vector<int>{0}) << "the lock is asked once the guide has closed";
      EXPECT_FALSE(delegate->igvc());
    }
  }
}

TEST_F(LaunchTest, ProvinceSeedingThatFailsIsTriedAgainAtTheNextSameVersionLaunch) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  provincesSaved = false;
  launch();
  EXPECT_EQ(provinceSeeds, 1);
  EXPECT_FALSE(defaults().boolForKey(kestrova::kProvincesInitKey));
  provincesSaved = true;
  launch();
  EXPECT_EQ(provinceSeeds, 2);
  EXPECT_TRUE(defaults().boolForKey(kestrova::kProvincesInitKey));
  launch();
  EXPECT_EQ(provinceSeeds, 2);
}

TEST_F(LaunchTest, AReturnWithin180SecondsRefreshesTheAccountAndFrom180SecondsAsksForTheLock) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  storePattern();
  launch();
  playLaunchScreens();
  openLaunchLock();
  lockModes.clear();
  auto& app = kit::Application::shared();
  // The first activation after the launch found 0 stored and did nothing.
  EXPECT_TRUE(lockModes.empty());

  holdCurrentAccount("880001", std::string("ticket-1"));
  clearRequestsOnceSettled();
  app.resignActive();
  tester.pump(179);
  app.becomeActive();
  EXPECT_TRUE(lockModes.empty());
  EXPECT_TRUE(tester.pumpUntil([&] { return !received("GET", "/app/user/get_account_info/").empty(); }));

  clearRequestsOnceSettled();
  app.resignActive();
  tester.pump(180);
  app.becomeActive();
  EXPECT_EQ(lockModes, std::vector<int>{0});
  tester.pump(1);
  // A refresh, had the return started one, has reached the service by now.
  ASSERT_TRUE(tester.pumpUntil([] { return !kestrova::AccountManager::hasWorkInFlight(); }));
  EXPECT_TRUE(received("GET", "/app/user/get_account_info/").empty());
}

// Another process holds the settings while the app is away: the time it left is held all the
// same, and the return still asks for the lock.
TEST_F(LaunchTest, AStayAwayWhileTheSettingsAreHeldElsewhereStillAsksForTheLock) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  storePattern();
  launch();
  playLaunchScreens();
  openLaunchLock();
  holdCurrentAccount("880001", std::string("ticket-1"));
  lockModes.clear();
  auto& app = kit::Application::shared();
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  {
    testsupport::LockHolder holder(kit::UserDefaults::lockPath(defaults().path()),
                                   testsupport::LockHolder::Kind::flock);
    app.resignActive();
    tester.pump(300);
    app.becomeActive();
  }
  kit::BusyStores::resetForTesting();
  EXPECT_EQ(lockModes, std::vector<int>{0});
}

// The lock is up at most once: returns while it is up ask for no second one, so the right pattern,
// or the last wrong one, leaves none behind. The launch's lock has no way back.
TEST_F(LaunchTest, ReturnsWhileTheLockIsUpLeaveOneLock) {
  struct Case {
    const char* name;
    bool rightPattern;
  };
  for (const Case c : {Case{"the right pattern", true}, Case{"five wrong ones", false}}) {
    SCOPED_TRACE(c.name);
    defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
    storePattern();
    holdCurrentAccount("880001", std::string("ticket-1"));
    launch();
    playLaunchScreens();
    ASSERT_EQ(locksOnAppWindow().size(), 1u);
    auto* guard = locksOnAppWindow().front();
    EXPECT_EQ(guard->navigationBar()->leftButton(), nullptr) << "the guard has no way back";
    guard->backAction();
    tester.pump(1);
    ASSERT_EQ(locksOnAppWindow().size(), 1u);

    stayAway(300);
    stayAway(300);
    tester.pump(1);
    EXPECT_EQ(locksOnAppWindow().size(), 1u) << "one lock after two returns";
    if (c.rightPattern) {
      drawOnLock(kStoredPatternDots);
    } else {
      for (int miss = 0; miss < 5; ++miss) drawOnLock({9, 8, 7, 4});
      EXPECT_TRUE(screen->isShown(kestrova::AccountPatternLock::kTriesRunOutToast));
    }
    tester.pump(1);
    EXPECT_TRUE(locksOnAppWindow().empty());
    EXPECT_EQ(manager.hasLogin(), c.rightPattern);
  }
}

// The time the app went away is held by the app: the settings' copy changed meanwhile (another
// process over the same data folder writes it) does not shorten the stay.
TEST_F(LaunchTest, ALongStayAsksForTheLockWhateverTheSettingsSayOfIt) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  storePattern();
  holdCurrentAccount("880001", std::string("ticket-1"));
  launch();
  playLaunchScreens();
  openLaunchLock();
  lockModes.clear();
  auto& app = kit::Application::shared();
  app.resignActive();
  tester.pump(300);
  {
    kit::UserDefaults other(defaults().path());
    ASSERT_TRUE(other.setDouble(kestrova::kPasswordOutTimeKey, kit::clock().timeIntervalSince1970()));
  }
  // This app's store reads the file again at its next write.
  ASSERT_TRUE(defaults().setBool("another_setting", true));
  ASSERT_EQ(defaults().doubleForKey(kestrova::kPasswordOutTimeKey), kit::clock().timeIntervalSince1970());
  app.becomeActive();
  EXPECT_EQ(lockModes, std::vector<int>{0});
  EXPECT_EQ(locksOnAppWindow().size(), 1u);
}

TEST_F(LaunchTest, NoActivationRuleDuringAFirstRunUntilTheGuideCloses) {
  storePattern();
  launch();
  playLaunchScreens();
  ASSERT_TRUE(delegate->igvc());
  auto& app = kit::Application::shared();
  app.resignActive();
  tester.pump(600);
  app.becomeActive();
  EXPECT_TRUE(lockModes.empty());
}

TEST(UpdateCheckTest, VersionsCompareByTheirNumericParts) {
  struct Case {
    const char* current;
    const char* server;
    bool offers;
  };
  const Case cases[] = {{"2.3.0", "2.3.0", false}, {"2.3.0", "2.2.9", false}, {"2.3.0", "2.4", true},
                        {"1.10", "1.9", false},    {"1.9", "1.10", true},     {"2.3.0", "", false},
                        {"2.3", "2.3.0", false},   {"2.3.0", "10.0", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(kestrova::UpdateCheck::offersUpdate(c.current, c.server), c.offers) << c.current << " vs " << c.server;
  }
}

TEST(UpdateCheckTest, OnlyHttpsAndStoreAddressesFromTheServiceAreOpened) {
  EXPECT_TRUE(kestrova::UpdateCheck::isOpenableServiceAddress("https://www.kestrova.example/app"));
  EXPECT_TRUE(kestrova::UpdateCheck::isOpenableServiceAddress("itms-apps://itunes.apple.com/app/id1"));
  EXPECT_FALSE(kestrova::UpdateCheck::isOpenableServiceAddress("http://www.kestrova.example/app"));
  EXPECT_FALSE(kestrova::UpdateCheck::isOpenableServiceAddress("file:///etc/passwd"));
  EXPECT_FALSE(kestrova::UpdateCheck::isOpenableServiceAddress("javascript:alert(1)"));
  EXPECT_FALSE(kestrova::UpdateCheck::isOpenableServiceAddress("https://"));
  EXPECT_FALSE(kestrova::UpdateCheck::isOpenableServiceAddress("https://a.example/x y"));
}

TEST_F(LaunchTest, ANewerServerVersionOffersBothButtonsAndUpdateOpensTheStoredTarget) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  service.on("GET", "/content/resource/mobile/ios/update.cfg",
             sampleservice::Answer::json(R"({"version":"99.0","forbiden":"1","jump_url":"https://www.kestrova.example/get"})"));
  launch();
  settle();
  auto alert = delegate->alertViewUpdate();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->numberOfButtons(), 2) << "both buttons, whatever forcing says";
  EXPECT_EQ(defaults().stringForKey(kestrova::kJumpUrlKey), "https://www.kestrova.example/get");
  screen->tap(kit::find::text("立即更新"));
  ASSERT_FALSE(kit::Application::shared().openedURLs().empty());
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "https://www.kestrova.example/get");
}

TEST_F(LaunchTest, AnEmptyJumpAddressStoresTheReviewPageAndAnOlderServerVersionOffersNothing) {
  service.on("GET", "/content/resource/mobile/ios/update.cfg",
             sampleservice::Answer::json(R"({"version":"1.9","forbiden":"0","jump_url":""})"));
  defaults().setString(kestrova::kJumpUrlKey, "https://old.example/");
  launch();
  settle();
  EXPECT_FALSE(delegate->alertViewUpdate());
  EXPECT_EQ(defaults().stringForKey(kestrova::kJumpUrlKey).value_or("").rfind("itms-apps://", 0), 0u);
}

TEST_F(LaunchTest, EachScreenHeightAsksForItsOwnLaunchPicture) {
  const auto png = kit::encodePng(kit::Image::filled(kit::Color::hex(0xf02216), kit::Size{32, 48}));
  service.on("GET", "/launch-short.png",
             sampleservice::Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())});
  answerLaunchImage();
  const struct {
    double height;
    std::string asked, never;
  } cases[] = {{480, "/launch-short.png", "/launch.png"}, {568, "/launch.png", "/launch-short.png"}};
  struct RestoreScreen {
    ~RestoreScreen() { kit::setMainScreenSize(kit::Size{320, 568}); }
  } restore;
  int stamp = 20150301;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    kit::setMainScreenSize(kit::Size{320, c.height});
    defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
    // No picture kept from an earlier launch, and a newer stamp each time: each launch downloads.
    defaults().removeObjectForKey(kestrova::kLaunchImageTimeStampKey);
    defaults().removeObjectForKey(kestrova::kLaunchImageImageKey);
    answerLaunchConfig("1", "2099-12-31", std::to_string(stamp++));
    service.clearRequests();
    launch();
    settle();
    tester.pump(2.0);  // the animation, after which the launch picture is asked for
    settle();
    EXPECT_EQ(delegate->window()->bounds().height(), c.height);
    EXPECT_EQ(received("GET", c.asked).size(), 1u);
    EXPECT_TRUE(received("GET", c.never).empty());
  }
}

TEST_F(LaunchTest, TheLaunchImageIsFetchedThenShownForTwoSecondsFromTheCacheAtTheNextLaunch) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  answerLaunchImage();
  answerLaunchConfig("1", "2099-12-31", "20150301");
  launch();
  settle();
  tester.pump(2.0);
  settle();
  EXPECT_FALSE(delegate->launchImageView()) << "a newly published image shows from the next launch";
  EXPECT_TRUE(std::filesystem::exists(AppDelegate::launchImageFile()));
  EXPECT_FALSE(defaults().objectForKey(kestrova::kLaunchImageImageKey))
      << "the picture is kept out of the settings";
  EXPECT_EQ(defaults().stringForKey(kestrova::kLaunchImageTimeStampKey), "20150301");
  EXPECT_EQ(defaults().doubleForKey(kestrova::kLaunchImageDisplayTimeKey), 2.0);
  EXPECT_EQ(received("GET", "/launch.png").size(), 1u);
  EXPECT_TRUE(received("GET", "/launch-short.png").empty());

  service.clearRequests();
  launch();
  settle();
  tester.pump(2.0);
  ASSERT_TRUE(delegate->launchImageView()) << defaults().boolForKey(kestrova::kLaunchImageDisplayFlagKey) << " "
                                           << defaults().stringForKey(kestrova::kLaunchImageExpiresKey).value_or("-");
  EXPECT_TRUE(received("GET", "/launch.png").empty()) << "the stamp did not grow: no new download";
  tester.pump(1.6);  // shown from 1.77 s (after the animation) for 2 s
  EXPECT_TRUE(delegate->launchImageView());
  tester.pump(0.3);
  EXPECT_FALSE(delegate->launchImageView());
}

// A large published picture: kept in the caches folder at the screen's pixel size, never in the
// settings, so the settings file stays small and a setter's work does not grow with the picture;
// every decode runs off the main thread.
TEST_F(LaunchTest, ALargeLaunchImageStaysOutOfTheSettingsAndIsKeptAtScreenSize) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  kit::Image noisy(1200, 1500, 1.0);
  std::uint32_t seed = 12345;
  for (auto& pixel : noisy.pixels()) {
    seed = seed * 1664525u + 1013904223u;
    pixel = 0xff000000u | (seed >> 8);
  }
  const auto png = kit::encodePng(noisy);
  ASSERT_GT(png.size(), 4u * 1024 * 1024);
  ASSERT_LT(png.size(), static_cast<std::size_t>(AppDelegate::kLaunchImageMaxDownloadBytes));
  answerLaunchImage(png);
  answerLaunchConfig("1", "2099-12-31", "20150301");
  // The decodes of the published picture and of the kept one, by thread.
  std::mutex mutex;
  std::string kept;
  int decodesOnMain = 0;
  int decodesElsewhere = 0;
  const std::string published(png.begin(), png.end());
  kit::setDecodeObserverForTesting([&](std::string_view data) {
    std::lock_guard<std::mutex> guard(mutex);
    if (data != published && (kept.empty() || data != kept)) return;
    ++(kit::isMainThread() ? decodesOnMain : decodesElsewhere);
  });
  launch();
  playLaunchScreens();
  ASSERT_EQ(received("GET", "/launch.png").size(), 1u);
  const auto settings = kit::readFile(defaults().path());
  ASSERT_TRUE(settings);
  EXPECT_LT(settings->size(), 64u * 1024) << "the settings file carries the picture";
  const auto keptImage = kit::loadImageFile(AppDelegate::launchImageFile());
  ASSERT_TRUE(keptImage);
  EXPECT_LE(keptImage->pixelWidth(), 640);
  EXPECT_LE(keptImage->pixelHeight(), 1136);
  {
    std::lock_guard<std::mutex> guard(mutex);
    kept = kit::readFile(AppDelegate::launchImageFile()).value_or("");
  }

  launch();
  settle();
  tester.pump(2.0);
  EXPECT_TRUE(delegate->launchImageView()) << "the kept picture shows at the next launch";
  kit::setDecodeObserverForTesting({});
  EXPECT_EQ(decodesOnMain, 0);
  EXPECT_EQ(decodesElsewhere, 2) << "the download and the kept picture at the next launch";
}

// Each cap on the launch picture holds on its own: a published picture of more pixels than a launch
// picture may have (a small PNG of one colour) or of more bytes than it may take is not kept; a
// kept file swapped for either is not shown.
TEST_F(LaunchTest, EachCapOfTheLaunchPictureHoldsOnItsOwn) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  kit::Image solid(4100, 4000, 1.0);
  std::fill(solid.pixels().begin(), solid.pixels().end(), 0xfff02216u);
  const auto tooManyPixels = kit::encodePng(solid);
  ASSERT_GT(std::uint64_t{4100} * 4000, AppDelegate::kLaunchImageMaxPixels);
  ASSERT_LT(tooManyPixels.size(), 1024u * 1024) << "small: only its pixels are over";
  kit::Image noisy(1700, 1600, 1.0);
  std::uint32_t seed = 4242;
  for (auto& pixel : noisy.pixels()) {
    seed = seed * 1664525u + 1013904223u;
    pixel = 0xff000000u | (seed >> 8);
  }
  const auto tooManyBytes = kit::encodePng(noisy);
  ASSERT_GT(tooManyBytes.size(), static_cast<std::size_t>(AppDelegate::kLaunchImageMaxDownloadBytes));
  ASSERT_LT(tooManyBytes.size(), 10u * 1024 * 1024);
  answerLaunchConfig("1", "2099-12-31", "20150301");

  for (const auto& [name, png] :
       {std::pair{"published: pixels", tooManyPixels}, std::pair{"published: bytes", tooManyBytes}}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(AppDelegate::launchImageFile());
    defaults().removeObjectForKey(kestrova::kLaunchImageTimeStampKey);
    service.clearRequests();
    answerLaunchImage(png);
    launch();
    playLaunchScreens();
    ASSERT_FALSE(received("GET", "/launch.png").empty());
    EXPECT_FALSE(std::filesystem::exists(AppDelegate::launchImageFile())) << "kept";
  }

  // A picture that can be kept is, and shows at the next launch; then its file is swapped.
  answerLaunchImage();
  defaults().removeObjectForKey(kestrova::kLaunchImageTimeStampKey);
  launch();
  playLaunchScreens();
  ASSERT_TRUE(std::filesystem::exists(AppDelegate::launchImageFile()));
  for (const auto& [name, png] :
       {std::pair{"kept: pixels", tooManyPixels}, std::pair{"kept: bytes", tooManyBytes}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(
        kit::writeFileAtomically(AppDelegate::launchImageFile(),
                                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    service.clearRequests();
    launch();
    settle();
    tester.pump(2.0);
    EXPECT_TRUE(received("GET", "/launch.png").empty()) << "the stamp did not grow: the kept file is used";
    EXPECT_FALSE(delegate->launchImageView()) << "shown";
  }
}

TEST_F(LaunchTest, AnExpiredOrSwitchedOffLaunchImageIsNotShown) {
  defaults().setString("user_default_version_key", AppStatus::checkCurrentVersion());
  answerLaunchImage();
  // Each step: one launch fetches the configuration, the next shows what it stored.
  auto nextLaunchShowsImage = [&] {
    launch();
    playLaunchScreens();
    launch();
    settle();
    tester.pump(2.0);
    return delegate->launchImageView() != nullptr;
  };
  answerLaunchConfig("1", "2015-03-04", "1");  // the clock reads 2015-03-05
  EXPECT_FALSE(nextLaunchShowsImage());
  answerLaunchConfig("1", "2015-03-05", "2");  // the last day still counts
  EXPECT_TRUE(nextLaunchShowsImage());
  answerLaunchConfig("0", "2099-12-31", "2");
  EXPECT_FALSE(nextLaunchShowsImage());
}

TEST_F(LaunchTest, ARemoteNotificationWhileActiveShowsItsAlertAndClearsTheBadge) {
  launch();
  settle();
  auto& app = kit::Application::shared();
  app.setApplicationIconBadgeNumber(3);
  app.receiveRemoteNotification(kit::Value::parse(R"({"aps":{"alert":"新产品上线"}})"));
  tester.pump();
  EXPECT_TRUE(screen->isShown("新产品上线"));
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

TEST_F(LaunchTest, StartUpInstallsTheStatisticsRecorder) {
  kestrova::setStatisticsRecorder(nullptr);
  launch();
  EXPECT_TRUE(kestrova::statisticsRecorder());
}

TEST_F(LaunchTest, StartUpRegistersTheShareModule) {
  testsupport::ScopedEnvironment key("KESTROVA_PLATFORM_API_KEY", "launch-test-key");
  launch();
  EXPECT_TRUE(std::dynamic_pointer_cast<orbitra::OrbitraShare>(orbitra::Orbitra::getShare()));
}

}  // namespace
