/*
 * Exercises the statistics engine end to end on a manual clock: sessions that resume or restart
 * after backgrounding, the upload strategies, page views and events reaching the log, clamped
 * settings, the module's verification gate, and bounded storage under many page views. Each
 * fixture wires one store, settings, a log manager, an engine and its controller, with the stub
 * service answering every upload with 200. The controller hands work to the manager's queue, so
 * tests flush the manager before reading the log or the store. Session ids and times are
 * milliseconds on the manual clock, whose start gives the first id, 1425546420000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "PlatformTestSupport.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/NotificationCenter.h"
#include "platform/Orbitra.h"
#include "platform/modules/statistics/OrbitraStatistics.h"
#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatController.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"
#include "support/LockHolder.h"

using orbitra::Orbitra;
using orbitra::OrbitraStatistics;
using orbitra::VarnoMobStat;
using orbitra::VarnoMobStatController;
using orbitra::VarnoMobStatLogManager;
using orbitra::VarnoMobStatSettings;
using platformtest::PlatformWorld;
using sampleservice::Answer;

namespace {

// Members are built in declaration order, so the store exists before the manager that writes to
// it, and the manager before the engine that is handed it.
struct EngineFixture {
  PlatformWorld world;
  kit::UserDefaults defaults{world.dir() / "stat-defaults.json"};
  std::shared_ptr<VarnoMobStatSettings> settings = std::make_shared<VarnoMobStatSettings>();
  std::shared_ptr<VarnoMobStatLogManager> manager =
      std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001");
  std::shared_ptr<VarnoMobStat> engine = std::make_shared<VarnoMobStat>(settings, manager);
  std::shared_ptr<VarnoMobStatController> controller = engine->controller();

  // Every upload succeeds, so a send empties the log it sent.
  EngineFixture() { world.service().on("POST", "/app.gif", Answer{200, {}, ""}); }
  // Queued work still refers to the defaults: let it finish first.
  ~EngineFixture() { manager->flush(); }

  testsupport::ManualTime& time() { return world.time(); }

  // Posting alone only queues the controller's writes; the flush makes them land before the caller
  // looks at the log.
  void post(const char* name) {
    kit::NotificationCenter::defaultCenter().post(name);
    manager->flush();
  }
  void background() { post(VarnoMobStatController::kDidEnterBackgroundNotification); }
  void foreground() { post(VarnoMobStatController::kWillEnterForegroundNotification); }
};

}  // namespace

TEST(StatisticsSessions, AReturnWithinTheResumeIntervalKeepsTheSession) {
  EngineFixture f;
  // A 60 s interval: a return after 59 s falls inside it, and one after 60 s does not.
  f.engine->setSessionResumeInterval(60);
  f.engine->setLogStrategy(0);
  f.engine->startWithAppId("0a1b2c3d4e");
  // With strategy 0, the start itself uploads, so the first request is counted before any
  // backgrounding.
  ASSERT_TRUE(f.world.service().waitForRequest(1));  // strategy 0 sends at start
  f.manager->flush();
  const std::string first = f.controller->session()->Id();
  EXPECT_EQ(first, "1425546420000");

  f.time().fastForward(10);
  f.background();
  f.time().fastForward(59);
  f.foreground();
  EXPECT_EQ(f.controller->session()->Id(), first);
  // A resumed session uploads nothing: the count is still the one request from the start.
  EXPECT_EQ(f.world.service().requests().size(), 1u);

  f.time().fastForward(5);
  f.background();
  const kit::Value stored = f.manager->currentLog()["pr"];
  ASSERT_EQ(stored.size(), 1u);  // the same session, stored again
  // Trace: 10 s, then 59 s away, then 5 s, so the session stored at this background ends at 10 +
  // 59 + 5 = 74 s after the start, or +74000 ms.
  EXPECT_EQ(stored[0]["e"], 1425546420000.0 + 74000);
  f.time().fastForward(60);
  f.foreground();
  EXPECT_NE(f.controller->session()->Id(), first);
  // The new session starts at 74 + 60 = 134 s, or +134000 ms.
  EXPECT_EQ(f.controller->session()->sStart(), 1425546420000.0 + 134000);
  // Strategy 0 uploads when a return starts a new session.
  ASSERT_TRUE(f.world.service().waitForRequest(2));
}

TEST(StatisticsSessions, ASessionWhoseRecordWasUploadedContinues) {
  EngineFixture f;
  f.engine->setSessionResumeInterval(60);
  // Strategy -1 never uploads on its own, so only the explicit send below empties the log.
  f.engine->setLogStrategy(-1);
  f.engine->startWithAppId("0a1b2c3d4e");
  const std::string first = f.controller->session()->Id();
  f.background();
  f.manager->syncSendAllLog();
  ASSERT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
  f.time().fastForward(600);
  f.foreground();
  // Ten minutes away is far past the 60 s interval, yet the session whose record went out with the
  // upload keeps its id.
  EXPECT_EQ(f.controller->session()->Id(), first);
}

// A session starts on the main thread (at every launch among others) while another process holds the
// statistics store: the main thread waits for nothing. A count of uploads already at 0 is not
// written at all; one to reset is written off the main thread, once the store frees.
TEST(StatisticsSessions, ASessionStartWaitsForNoHeldStoreAndWritesOnlyACountToReset) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> countBefore;
  };
  // Only the case with a count of 3 expects a write; the missing count and the count at 0 must
  // leave the file untouched.
  const Case cases[] = {{"no count yet", std::nullopt}, {"a count at 0", 0}, {"a count of 3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    const auto file = f.defaults.path();
    if (c.countBefore) {
      ASSERT_TRUE(f.defaults.setInteger(VarnoMobStatLogManager::kIndexPerSessionKey, *c.countBefore));
    }
    const kit::Value before = kit::UserDefaults(file).dictionaryRepresentation();
    // A 50 ms wait lets any wait on a held store run out quickly, and waitsRunOut counts how many
    // did.
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    {
      // Taking the store's flock lock makes the store look held by another process until release.
      testsupport::LockHolder holder(kit::UserDefaults::lockPath(file), testsupport::LockHolder::Kind::flock);
      f.controller->startSession();
      EXPECT_EQ(kit::BusyStores::waitsRunOut(), 0) << "the main thread waited for the held store";
      // While the lock is held, the file must show no change from the session start.
      EXPECT_EQ(kit::UserDefaults(file).dictionaryRepresentation(), before);
      EXPECT_TRUE(holder.release());
    }
    // After release, the flush lets a queued write of the reset count land without any wait
    // running out.
    f.manager->flush();
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 0);
    kit::Value after = before;
    // value_or(0) treats a missing count like 0, so in both of those cases the expected file
    // equals the file before.
    if (c.countBefore.value_or(0) != 0) after[VarnoMobStatLogManager::kIndexPerSessionKey] = 0;
    EXPECT_EQ(kit::UserDefaults(file).dictionaryRepresentation(), after);
    kit::BusyStores::resetForTesting();
  }
}

TEST(StatisticsSessions, PageViewsAndEventsGoIntoTheLog) {
  EngineFixture f;
  f.engine->setLogStrategy(-1);
  f.engine->startWithAppId("0a1b2c3d4e");
  f.time().fastForward(2);
  // The page starts 2 s after launch, so its ps is 2000; it ends at 5 s, giving d = 3000.
  f.engine->pageviewStartWithName("KTHomeViewController");
  f.time().fastForward(3);
  // Only the open page's name ends it; a different name leaves the page open.
  f.engine->pageviewEndWithName("OtherViewController");  // not the open one: ignored
  EXPECT_TRUE(f.controller->currentPageView().has_value());
  f.engine->pageviewEndWithName("KTHomeViewController");
  f.engine->logEvent("h_click_center", "");
  f.time().fastForward(5);
  // The second click is 5 s after the first, so both merge into one entry with c = 2 and offsets
  // "0|5000|".
  f.engine->logEvent("h_click_center", "");
  // An event with an empty id is dropped, leaving three entries.
  f.engine->logEvent("", "dropped");
  f.engine->eventStart("f_open_pay", "p1");
  f.time().fastForward(1.5);
  // Start and end 1.5 s apart give d = 1500 and a single offset "0".
  f.engine->eventEnd("f_open_pay", "p1");
  f.engine->logEventWithDurationTime("video", "v", 700);
  f.manager->flush();

  const kit::Value log = f.manager->currentLog();
  ASSERT_EQ(log["pr"].size(), 1u);
  EXPECT_EQ(log["pr"][0]["p"],
            kit::Value::array({{{"n", "KTHomeViewController"}, {"d", 3000}, {"ps", 2000}}}));
  EXPECT_EQ(log["pr"][0]["e"], 1425546420000.0 + 5000);
  const kit::Value events = log["ev"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["i"], "h_click_center");
  EXPECT_EQ(events[0]["l"], "");
  EXPECT_EQ(events[0]["c"], 2);
  EXPECT_EQ(events[0]["s"], "0|5000|");
  EXPECT_EQ(events[1]["d"], 1500);
  EXPECT_EQ(events[1]["s"], "0");
  EXPECT_EQ(events[2]["d"], 700);
  // Ending the timed event removes it from the controller's pending list.
  EXPECT_TRUE(f.controller->eventArray().empty());
}

TEST(StatisticsSessions, BackgroundEndsTheOpenPageViewWithTheSession) {
  EngineFixture f;
  f.engine->setLogStrategy(-1);
  f.engine->startWithAppId("0a1b2c3d4e");
  f.engine->pageviewStartWithName("KTBuyViewController");
  f.time().fastForward(4);
  // Backgrounding at 4 s closes the open page with d = 4000, stores the session, and records its
  // id under the in-progress key.
  f.background();
  EXPECT_FALSE(f.controller->currentPageView().has_value());
  const kit::Value sessions = f.manager->currentLog()["pr"];
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["p"][0]["d"], 4000);
  EXPECT_EQ(f.defaults.stringForKey(VarnoMobStatLogManager::kInprogressSessionKey), "1425546420000");
}

TEST(StatisticsSessions, StrategyTwoSendsAtStartAndThenOnItsTimer) {
  struct Case {
    int hours;
    double intervalSeconds;
  };
  // Hours of 0 and 1 both give a one-hour timer, and 30 gives a day, which is 86400 s.
  for (const Case& c : {Case{0, 3600}, Case{1, 3600}, Case{30, 86400}}) {
    SCOPED_TRACE(c.hours);
    EngineFixture f;
    f.engine->setLogStrategy(2);
    f.engine->setLogSendInterval(c.hours);
    f.engine->startWithAppId("0a1b2c3d4e");
    f.manager->flush();
    EXPECT_EQ(f.world.service().requests().size(), 1u);
    ASSERT_TRUE(f.controller->timerSendStats());
    EXPECT_EQ(f.controller->timerSendStats()->interval(), kit::secondsF(c.intervalSeconds));
    // Moving the clock by one interval fires the timer once, giving a second request.
    f.time().fastForward(c.intervalSeconds);
    f.manager->flush();
    EXPECT_EQ(f.world.service().requests().size(), 2u);
  }
}

TEST(StatisticsSessions, StrategyOneSendsOnlyOnceADay) {
  EngineFixture f;
  f.engine->setLogStrategy(1);
  // The last send was 86399 s ago, one second short of a day, so strategy 1 sends nothing at this
  // start.
  f.manager->setLastSendTimestamp(1425546420000.0 - 86399000);
  f.engine->startWithAppId("0a1b2c3d4e");
  f.manager->flush();
  EXPECT_TRUE(f.world.service().requests().empty());
}

TEST(StatisticsSessions, SettingsClampTheResumeInterval) {
  VarnoMobStatSettings settings;
  EXPECT_EQ(settings.sessionResumeInterval(), 30);
  // The default is 30; values are held within 0 to 600, so 900 keeps 600 and -5 keeps 0.
  for (auto [given, kept] : {std::pair{900, 600}, {-5, 0}, {0, 0}, {1, 1}, {600, 600}}) {
    settings.setSessionResumeInterval(given);
    EXPECT_EQ(settings.sessionResumeInterval(), kept) << given;
  }
}

TEST(StatisticsModule, VerificationGatesTheStartAndWhatIsRecorded) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  // The verify call answers error_code 0, which the module takes as a successful verification.
  world.service().on("POST", "/rest/2.0/platform/verify",
                     Answer::json(R"({"error_code":0,"request_id":"r"})"));
  world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  Orbitra::initWithApiKey("k3g3D1pk9wmi9297356361sv");
  auto statistics = Orbitra::getStatistics();
  ASSERT_TRUE(statistics);
  statistics->setEnableExceptionLog(false);
  statistics->setLogStrategy(2);
  statistics->setLogSendInterval(1);
  statistics->setLogSendWifiOnly(true);
  statistics->setSessionResumeInterval(900);
  statistics->setShortAppVersion("2.3.0");
  EXPECT_EQ(statistics->sessionResumeInterval(), 600);
  statistics->startWithReportId("0a1b2c3d4e");
  EXPECT_EQ(statistics->reportKey(), "0a1b2c3d4e");
  // Before verification the event is dropped, and the page view started here is not open
  // afterwards either.
  statistics->logEvent("h_click_center");  // before verification: dropped
  statistics->pageviewStartWithName("KTHomeViewController");

  // Runs the main loop until the verify answer has been handled and the engine has started.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return statistics->initDone(); }));
  // Once started, the module's reportKey reads empty.
  EXPECT_EQ(statistics->reportKey(), "");
  auto engine = statistics->engine();
  EXPECT_TRUE(engine->controller()->started());
  EXPECT_FALSE(engine->controller()->currentPageView().has_value());

  statistics->logEvent("h_click_center");
  statistics->logEvent("f_open_pay", "p-7");
  engine->logManager()->flush();
  const kit::Value events = engine->logManager()->currentLog()["ev"];
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["i"], "h_click_center");
  EXPECT_EQ(events[0]["l"], "");
  EXPECT_EQ(events[1]["l"], "p-7");

  // A second verification notice does not start the engine again.
  statistics->observeValueForKeyPath(OrbitraStatistics::kVerifyKeyPath);
  // The id still equals the first start time, so the session was not restarted.
  EXPECT_EQ(engine->controller()->session()->Id(), "1425546420000");
}

TEST(StatisticsModule, WithoutVerificationNothingIsRecorded) {
  PlatformWorld world;
  auto settings = std::make_shared<VarnoMobStatSettings>();
  kit::UserDefaults defaults(world.dir() / "d.json");
  auto manager = std::make_shared<VarnoMobStatLogManager>(defaults, settings, "D");
  // No verify answer ever arrives, and a key path other than the verify one is ignored, so nothing
  // starts and the log stays blank.
  OrbitraStatistics statistics(std::make_shared<VarnoMobStat>(settings, manager));
  statistics.startWithReportId("0a1b2c3d4e");
  statistics.logEvent("a_click_login", "x");
  statistics.pageviewStartWithName("KTHomeViewController");
  statistics.observeValueForKeyPath("somethingElse");
  manager->flush();
  EXPECT_FALSE(statistics.initDone());
  EXPECT_FALSE(statistics.engine()->controller()->session());
  EXPECT_EQ(manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
}

// Thousands of page views in one session on the manual clock: the session in memory holds none of
// them once handed to the log, every log stays under its cap, the full logs kept for upload are
// bounded, and what an upload took never comes back.
TEST(StatisticsSessions, ThousandsOfPageViewsKeepTheSessionAndTheStoreBounded) {
  PlatformWorld world;
  world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  kit::UserDefaults defaults{world.dir() / "stat-defaults.json"};
  auto settings = std::make_shared<VarnoMobStatSettings>();
  // A 4096-byte cap makes the log fill and move to the old list many times over 1200 page views.
  constexpr std::size_t kCap = 4096;
  auto manager = std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001", kCap);
  auto engine = std::make_shared<VarnoMobStat>(settings, manager);
  auto controller = engine->controller();
  engine->setLogStrategy(-1);  // uploads only when asked below
  engine->startWithAppId("0a1b2c3d4e");
  constexpr int kViews = 1200;
  constexpr int kUploadAfter = 400;
  std::size_t largestSession = 0;
  for (int i = 0; i < kViews; ++i) {
    const std::string name = "Screen" + std::to_string(i);
    engine->pageviewStartWithName(name);
    world.time().fastForward(1);
    engine->pageviewEndWithName(name);
    // With the session already handed to the log, at most the open page should remain in memory.
    largestSession = std::max(largestSession, controller->session()->pageViews().size());
    if (i + 1 == kUploadAfter) {
      // Uploads once after 400 views; every page view up to then must leave the store for good.
      manager->sendLog();
      manager->flush();
      ASSERT_GE(world.service().requests().size(), 1u);
      EXPECT_TRUE(manager->oldLogs().empty());
    }
  }
  manager->flush();
  EXPECT_LE(largestSession, 1u) << "the session keeps every page view in memory";

  const kit::Value old = manager->oldLogs();
  EXPECT_LE(old.size(), VarnoMobStatLogManager::kMaxOldLogs);
  std::vector<kit::Value> logs(old.begin(), old.end());
  logs.push_back(manager->currentLog());
  std::vector<int> seen;
  for (const auto& log : logs) {
    // Each log must stay within the cap plus 200 bytes.
    EXPECT_LT(log.dump().size(), kCap + 200);
    for (const auto& session : log["pr"]) {
      EXPECT_EQ(session["i"], controller->session()->Id());
      // substr(6) strips the six-letter "Screen" prefix, leaving the page's index.
      for (const auto& page : session["p"]) seen.push_back(std::stoi(page["n"].get<std::string>().substr(6)));
    }
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kViews - 1);
  EXPECT_GE(seen.front(), kUploadAfter) << "an uploaded page view came back";
  // Indexes must run without gaps or repeats from at least 400 up to 1199, proving none was lost,
  // stored twice, or brought back after upload.
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1) << "lost or repeated";
}
