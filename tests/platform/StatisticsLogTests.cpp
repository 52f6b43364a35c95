#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "PlatformTestSupport.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"
#include "support/LockHolder.h"

using orbitra::VarnoMobStatLogManager;
using orbitra::VarnoMobStatSettings;
using platformtest::PlatformWorld;
using sampleservice::Answer;

namespace {

// The page views and events each of two writer processes adds.
constexpr int kLogWriterRecords = 20;

// 2015-03-05 10:00:00 UTC in ms.
constexpr double kTenOClock = 1425549600000.0;

kit::Value event(const std::string& id, const std::string& label, double t) {
  return {{"i", id}, {"l", label}, {"c", 1}, {"t", t}, {"d", 0}, {"s", "0|"}};
}

kit::Value session(const std::string& id, const std::string& padding = "") {
  return {{"s", 1.0},
          {"e", 2.0},
          {"i", id},
          {"p", kit::Value::array({{{"n", padding}, {"d", 1}, {"ps", 0}}})},
          {"c", 0}};
}

struct LogFixture {
  PlatformWorld world;
  kit::UserDefaults defaults{world.dir() / "stat-defaults.json"};
  std::shared_ptr<VarnoMobStatSettings> settings = std::make_shared<VarnoMobStatSettings>();
  std::shared_ptr<VarnoMobStatLogManager> manager =
      std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001");
  // Queued work still refers to the defaults: let it finish first.
  ~LogFixture() { manager->flush(); }
};

}  // namespace

TEST(StatisticsLog, StartsBlankAndMergesEventsPerHourBucket) {
  LogFixture f;
  EXPECT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
  f.manager->syncPutEvent(event("h_pull_refresh", "", kTenOClock));
  f.manager->syncPutEvent(event("h_pull_refresh", "", kTenOClock + 5000));
  f.manager->syncPutEvent(event("h_pull_refresh", "x", kTenOClock + 6000));
  f.manager->syncPutEvent(event("h_pull_refresh", "", kTenOClock + 1200000));
  // 10:40 rounds to the 11 o'clock bucket.
  f.manager->syncPutEvent(event("h_pull_refresh", "", kTenOClock + 2400000));

  const kit::Value events = f.manager->currentLog()["ev"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["c"], 3);
  EXPECT_EQ(events[0]["s"], "0|5000|1200000|");
  EXPECT_EQ(events[0]["t"], kTenOClock);
  EXPECT_EQ(events[1]["l"], "x");
  EXPECT_EQ(events[1]["c"], 1);
  EXPECT_EQ(events[2]["t"], kTenOClock + 2400000);
}

TEST(StatisticsLog, ASessionStoredTwiceKeepsTheLaterAtTheEnd) {
  LogFixture f;
  f.manager->syncPutSession(session("100"));
  f.manager->syncPutSession(session("200"));
  kit::Value later = session("100");
  later["e"] = 9.0;
  f.manager->putSession(later);
  f.manager->flush();
  const kit::Value sessions = f.manager->currentLog()["pr"];
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0]["i"], "200");
  EXPECT_EQ(sessions[1], later);
}

TEST(StatisticsLog, AFullLogMovesToTheOldListWithoutTheIncomingSession) {
  LogFixture f;
  kit::Value log = VarnoMobStatLogManager::createBlankLog();
  log["pr"].push_back(session("500"));
  log["ev"].push_back(event("big", std::string(204000 - log.dump().size() - 60, 'x'), kTenOClock));
  f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, log);
  const std::size_t before = f.manager->logSize();
  ASSERT_GT(before, 203800u);
  ASSERT_LT(before, 204800u);

  const kit::Value incoming = session("500", std::string(850, 'p'));
  f.manager->syncPutSession(incoming);

  const kit::Value old = f.manager->oldLogs();
  ASSERT_EQ(old.size(), 1u);
  EXPECT_TRUE(old[0]["pr"].empty());
  EXPECT_EQ(old[0]["ev"].size(), 1u);
  EXPECT_EQ(f.manager->currentLog()["pr"], kit::Value::array({incoming}));
  EXPECT_TRUE(f.manager->currentLog()["ev"].empty());
}

TEST(StatisticsLog, CrashListDropsTheOldestOnlyWhenMoreThanOneOverflows) {
  LogFixture f;
  f.manager->putException({{"t", 1.0}, {"c", std::string(6000, 'a')}});
  EXPECT_EQ(f.manager->currentLog()["ex"].size(), 1u);  // a single large record stays
  f.manager->putException({{"t", 2.0}, {"c", "short"}});
  const kit::Value crashes = f.manager->currentLog()["ex"];
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0]["c"], "short");
}

TEST(StatisticsLog, UploadSendsTheHeaderAndRecordsAndClearsOnSuccess) {
  LogFixture f;
  ASSERT_TRUE(f.world.started());
  f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  f.settings->setShortAppVersion("2.3.0");
  f.manager->setAppId("0a1b2c3d4e");
  f.manager->setSessionStartSource([] { return 1425546000000.0; });
  std::atomic<int> notified{0};
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      VarnoMobStatLogManager::kSuccessSendNotification, [&](const kit::Notification&) { ++notified; });
  f.manager->syncPutSession(session("42"));
  f.manager->syncPutEvent(event("a_click_login", "", kTenOClock));
  f.manager->putException({{"t", 3.0}, {"c", "Hi \n"}});
  const kit::Value sentLog = f.manager->currentLog();

  f.manager->sendLog();
  f.manager->flush();
  kit::NotificationCenter::defaultCenter().removeObserver(token);

  const auto requests = f.world.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].scheme, "http");
  EXPECT_EQ(requests[0].path, "/app.gif");
  kit::Value body = PlatformWorld::inflateJSON(requests[0].body);
  ASSERT_TRUE(body.is_object());
  const kit::Value header = body["he"];
  body.erase("he");
  EXPECT_EQ(body, sentLog);
  EXPECT_EQ(header["k"], "0a1b2c3d4e");
  EXPECT_EQ(header["i"], "DEVICE-0001");
  EXPECT_EQ(header["c"], "AppStore");
  EXPECT_EQ(header["n"], "2.3.0");
  EXPECT_EQ(header["o"], "iOS");
  EXPECT_EQ(header["v"], "3.1");
  EXPECT_EQ(header["a"], 0);
  EXPECT_EQ(header["w"], 640);
  EXPECT_EQ(header["h"], 1136);
  EXPECT_EQ(header["op"], "");
  EXPECT_EQ(header["l"], "wifi");
  EXPECT_EQ(header["d"], header["wl"]);
  EXPECT_EQ(header["sq"], 0);
  EXPECT_EQ(header["ss"], 1425546000000.0);
  EXPECT_EQ(header["t"], 1425546420000.0);
  for (const char* key : {"m", "s", "gl", "cl"}) EXPECT_TRUE(header[key].is_string()) << key;

  EXPECT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
  EXPECT_EQ(notified.load(), 1);
  EXPECT_EQ(f.defaults.integerForKey(VarnoMobStatLogManager::kIndexPerSessionKey), 1);
  EXPECT_EQ(f.manager->lastSendTimestamp(), 1425546420000.0);
}

TEST(StatisticsLog, FailedUploadsKeepTheirLogs) {
  LogFixture f;
  ASSERT_TRUE(f.world.started());
  // The old log marked "second" and, at first, the current log are refused.
  std::atomic<bool> acceptCurrent{false};
  f.world.service().on("POST", "/app.gif", [&](const sampleservice::RecordedRequest& request) {
    const kit::Value body = PlatformWorld::inflateJSON(request.body);
    const std::string marker = body["ev"].empty() ? "current" : body["ev"][0]["i"].get<std::string>();
    if (marker == "second" || (marker == "current" && !acceptCurrent)) return Answer{204, {}, ""};
    return Answer{200, {}, ""};
  });
  kit::Value old = kit::Value::array();
  for (const char* marker : {"first", "second", "third"}) {
    kit::Value log = VarnoMobStatLogManager::createBlankLog();
    log["ev"].push_back(event(marker, "", kTenOClock));
    old.push_back(log);
  }
  f.defaults.setArray(VarnoMobStatLogManager::kOldLogKey, old);
  f.manager->syncPutSession(session("7"));
  const kit::Value current = f.manager->currentLog();

  f.manager->syncSendAllLog();
  EXPECT_EQ(f.world.service().requests().size(), 4u);
  EXPECT_EQ(f.manager->oldLogs(), kit::Value::array({old[1]}));
  EXPECT_EQ(f.manager->currentLog(), current);
  EXPECT_EQ(f.defaults.integerForKey(VarnoMobStatLogManager::kIndexPerSessionKey), 2);

  acceptCurrent = true;
  f.manager->syncSendAllLog();
  EXPECT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
  EXPECT_EQ(f.manager->oldLogs(), kit::Value::array({old[1]}));
}

namespace {

// Every record of the log's lists, in the old logs and the current one, by list.
std::map<std::string, std::vector<kit::Value>> recordsIn(const kit::Value& logs) {
  std::map<std::string, std::vector<kit::Value>> records;
  for (const auto& log : logs)
    for (const char* list : {"ev", "ex", "pr"})
      for (const auto& record : log[list]) records[list].push_back(record);
  return records;
}

std::map<std::string, std::vector<kit::Value>> storedRecords(const VarnoMobStatLogManager& manager) {
  kit::Value logs = manager.oldLogs();
  logs.push_back(manager.currentLog());
  return recordsIn(logs);
}

}  // namespace

// Another writer of the same log changes what is being sent while the upload is on its way: it merges
// an event into a sent one, adds a page view to a sent session and adds a record of its own, and may
// fill the log so that it retires. Once the upload succeeds, what was sent leaves and what was added
// since stays for the next upload, which sends nothing twice.
TEST(StatisticsLog, AnUploadTakesOutWhatItSentAndKeepsWhatAnotherWriterAddedMeanwhile) {
  struct Case {
    std::string name;
    bool retires;  // the other writer's page view fills the log
  };
  for (const Case& c : {Case{"the log stays", false}, Case{"the log fills and retires meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    LogFixture f;
    ASSERT_TRUE(f.world.started());
    f.manager->syncAddToSession(session("42", "first"));
    f.manager->syncPutEvent(event("a_click_login", "", kTenOClock));
    f.manager->putException({{"t", 3.0}, {"c", "crash"}});
    // The other writer: a store and a manager of its own on the same file.
    kit::UserDefaults otherStore(f.world.dir() / "stat-defaults.json");
    auto other = std::make_shared<VarnoMobStatLogManager>(
        otherStore, f.settings, "DEVICE-0002",
        c.retires ? f.manager->logSize() + 20 : VarnoMobStatLogManager::kLogSizeCap);
    std::vector<kit::Value> bodies;
    f.world.service().on("POST", "/app.gif", [&](const sampleservice::RecordedRequest& request) {
      kit::Value body = PlatformWorld::inflateJSON(request.body);
      body.erase("he");
      bodies.push_back(body);
      if (bodies.size() == 1) {
        other->syncPutEvent(event("a_click_login", "", kTenOClock + 5000));
        other->syncAddToSession(session("42", "second"));
        other->syncPutEvent(event("h_click_dynamic", "", kTenOClock));
      }
      return Answer{200, {}, ""};
    });
    f.manager->syncSendAllLog();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(recordsIn(kit::Value::array({bodies[0]}))["ev"],
              std::vector<kit::Value>{event("a_click_login", "", kTenOClock)});

    // Left: the merged event's second occurrence (its count and offset), the page view added to the
    // session, the other writer's own event; the crash record went.
    kit::Value merged = event("a_click_login", "", kTenOClock);
    merged["s"] = "5000|";
    kit::Value added = session("42", "second");
    std::map<std::string, std::vector<kit::Value>> expected = {
        {"ev", {merged, event("h_click_dynamic", "", kTenOClock)}}, {"pr", {added}}};
    auto left = storedRecords(*f.manager);
    std::sort(left["ev"].begin(), left["ev"].end());
    EXPECT_EQ(left["ev"], expected["ev"]);
    EXPECT_EQ(left["pr"], expected["pr"]);
    EXPECT_TRUE(left["ex"].empty());
    EXPECT_EQ(f.manager->oldLogs().size(), c.retires ? 1u : 0u);

    // The next upload sends just that, and the log is empty after it.
    f.manager->syncSendAllLog();
    ASSERT_GE(bodies.size(), 2u);
    auto sentAgain = recordsIn(kit::Value(kit::Value::array_t(bodies.begin() + 1, bodies.end())));
    std::sort(sentAgain["ev"].begin(), sentAgain["ev"].end());
    EXPECT_EQ(sentAgain["ev"], expected["ev"]);
    EXPECT_EQ(sentAgain["pr"], expected["pr"]);
    EXPECT_TRUE(sentAgain["ex"].empty());
    EXPECT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
    EXPECT_TRUE(f.manager->oldLogs().empty());
    other->flush();
  }
}

// Records made while another process holds the statistics store are kept: the log shows them at once,
// and they reach the file once the store frees, with no further call.
TEST(StatisticsLog, RecordsMadeWhileTheStoreIsBusyAreWrittenOnceItFrees) {
  LogFixture f;
  const auto file = f.world.dir() / "stat-defaults.json";
  f.manager->syncPutEvent(event("before", "", kTenOClock));
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  kit::Value expected;
  {
    testsupport::LockHolder holder(kit::UserDefaults::lockPath(file), testsupport::LockHolder::Kind::flock);
    f.manager->syncAddToSession(session("7", "page"));
    f.manager->syncPutEvent(event("during", "", kTenOClock));
    f.manager->putException({{"t", 3.0}, {"c", "crash"}});
    expected = f.manager->currentLog();
    EXPECT_EQ(expected["pr"].size(), 1u);
    EXPECT_EQ(expected["ev"].size(), 2u);
    EXPECT_EQ(expected["ex"].size(), 1u);
    EXPECT_EQ(kit::UserDefaults(file).dictionaryForKey(VarnoMobStatLogManager::kLogKey)->at("ev").size(), 1u);
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    EXPECT_TRUE(holder.release());
  }
  f.world.time().clock().advance(std::chrono::seconds(kit::UserDefaults::kRetrySeconds));
  EXPECT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return kit::UserDefaults(file).dictionaryForKey(VarnoMobStatLogManager::kLogKey) == expected; }));
  kit::BusyStores::resetForTesting();
}

// A manager made over a store that has its log already (as at every launch but the first) has nothing
// to write, and waits for nothing while another process holds the store; a store with no log yet is
// given a blank one.
TEST(StatisticsLog, AManagerOfAStoreWithItsLogWaitsForNothingWhileAnotherProcessHoldsIt) {
  LogFixture f;
  const auto file = f.world.dir() / "stat-defaults.json";
  f.manager->syncPutEvent(event("before", "", kTenOClock));
  const kit::Value log = f.manager->currentLog();
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  {
    testsupport::LockHolder holder(kit::UserDefaults::lockPath(file), testsupport::LockHolder::Kind::flock);
    kit::UserDefaults store(file);
    auto next = std::make_shared<VarnoMobStatLogManager>(store, f.settings, "DEVICE-0001");
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 0) << "the manager waited for the held store";
    EXPECT_EQ(next->currentLog(), log);
    EXPECT_TRUE(store.synchronize()) << "the manager left a change to write";
    next->flush();
    EXPECT_TRUE(holder.release());
  }
  kit::BusyStores::resetForTesting();

  const auto freshFile = f.world.dir() / "fresh-stat-defaults.json";
  kit::UserDefaults fresh(freshFile);
  auto made = std::make_shared<VarnoMobStatLogManager>(fresh, f.settings, "DEVICE-0001");
  EXPECT_EQ(kit::UserDefaults(freshFile).dictionaryForKey(VarnoMobStatLogManager::kLogKey),
            VarnoMobStatLogManager::createBlankLog());
  made->flush();
}

TEST(StatisticsLog, WifiOnlyUploadWithoutWifiSendsNothingButMovesTheTimestamp) {
  LogFixture f;
  ASSERT_TRUE(f.world.started());
  f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  f.settings->setLogSendWifiOnly(true);
  kit::Reachability::forceFlags(
      std::optional<uint32_t>(kit::Reachability::kReachable | kit::Reachability::kTransientConnection));
  EXPECT_EQ(f.manager->lastSendTimestamp(), -1);
  f.manager->syncPutEvent(event("e", "", kTenOClock));
  f.manager->syncSendAllLog();
  EXPECT_TRUE(f.world.service().requests().empty());
  EXPECT_EQ(f.manager->lastSendTimestamp(), 1425546420000.0);
  EXPECT_EQ(f.manager->currentLog()["ev"].size(), 1u);
}

// One event many times in an hour: its merged entries' lists of offsets stay short, and every
// occurrence is counted.
TEST(StatisticsLog, AnEventRepeatedAllHourKeepsItsOffsetListsBounded) {
  LogFixture f;
  // Every five seconds from ten to twenty to eleven: offsets of up to seven digits.
  constexpr int kTimes = 600;
  for (int i = 0; i < kTimes; ++i)
    f.manager->syncPutEvent(event("h_pull_refresh", "", kTenOClock + i * 5000.0));
  const kit::Value events = f.manager->currentLog()["ev"];
  ASSERT_GT(events.size(), 1u);
  std::int64_t counted = 0;
  for (const auto& entry : events) {
    EXPECT_LE(entry["s"].get<std::string>().size(), VarnoMobStatLogManager::kMaxEventOffsetsLength);
    counted += entry["c"].get<std::int64_t>();
  }
  EXPECT_EQ(counted, kTimes);
}

// Run only in a fresh process (the test below): one writer of the log, through a manager of its
// own on the shared store. It starts once the start file exists, so the two writers overlap.
TEST(StatisticsLog, DISABLED_WriterChild) {
  const char* path = std::getenv("STAT_LOG_STORE");
  const char* name = std::getenv("STAT_LOG_WRITER");
  const char* start = std::getenv("STAT_LOG_START");
  if (!path || !name || !start) GTEST_SKIP();
  alarm(60);  // a writer that hangs ends with SIGALRM
  kit::UserDefaults defaults(path);
  auto manager = std::make_shared<VarnoMobStatLogManager>(defaults, std::make_shared<VarnoMobStatSettings>(),
                                                          std::string("DEVICE-") + name);
  while (!std::filesystem::exists(start)) std::this_thread::yield();
  for (int i = 0; i < kLogWriterRecords; ++i) {
    kit::Value views = session(std::string("session-") + name);
    views["p"][0]["n"] = name + std::to_string(i);
    manager->syncAddToSession(views);
    manager->syncPutEventWithDurationTime(event(name + std::to_string(i), "", kTenOClock + i));
  }
  _exit(0);
}

// Two processes add to one log at once, each through a manager of its own on the same store: every
// page view and every event of both is kept (in the current log, or in an old one when it filled).
// The writers are fresh processes, not forks of this one, whose other threads may hold locks.
TEST(StatisticsLog, TwoProcessesAddingAtOnceLoseNothing) {
  PlatformWorld world;
  const auto path = world.dir() / "stat-defaults.json";
  const auto start = world.dir() / "start";
  constexpr int kEach = kLogWriterRecords;
  std::vector<pid_t> writers;
  for (const std::string name : {"A", "B"}) {
    const pid_t writer = platformtest::spawnChildTest(
        "StatisticsLog.DISABLED_WriterChild",
        {"STAT_LOG_STORE=" + path.string(), "STAT_LOG_WRITER=" + name, "STAT_LOG_START=" + start.string()});
    ASSERT_GT(writer, 0);
    writers.push_back(writer);
  }
  std::ofstream(start) << "go";
  for (pid_t writer : writers) EXPECT_TRUE(platformtest::endedWell(platformtest::waitForChild(writer)));

  kit::UserDefaults after(path);
  kit::Value logs = after.arrayForKey(VarnoMobStatLogManager::kOldLogKey).value_or(kit::Value::array());
  ASSERT_LT(logs.size(), VarnoMobStatLogManager::kMaxOldLogs) << "none was dropped for want of room";
  logs.push_back(*after.dictionaryForKey(VarnoMobStatLogManager::kLogKey));
  std::map<std::string, int> pages, events;
  for (const auto& log : logs) {
    for (const auto& record : log["pr"])
      for (const auto& page : record["p"]) ++pages[page["n"].get<std::string>()];
    for (const auto& record : log["ev"]) ++events[record["i"].get<std::string>()];
  }
  for (const std::string name : {"A", "B"}) {
    for (int i = 0; i < kEach; ++i) {
      const std::string id = name + std::to_string(i);
      EXPECT_EQ(pages[id], 1) << "page view " << id;
      EXPECT_EQ(events[id], 1) << "event " << id;
    }
  }
}
