// Uploads of one statistics log by several senders at once (processes, or managers of their own on
// the same store), and the rules by which an upload takes out what it sent.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatLogSending.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"

using orbitra::VarnoMobStatLogManager;
using orbitra::VarnoMobStatSender;
using orbitra::VarnoMobStatSettings;
using platformtest::PlatformWorld;
using sampleservice::Answer;
namespace statlog = orbitra::statlog;

namespace {

// 2015-03-05 10:00:00 UTC in ms.
constexpr double kTenOClock = 1425549600000.0;
constexpr char kUploaderChild[] = "StatisticsUpload.DISABLED_UploaderChild";

kit::Value event(const std::string& id, double t = kTenOClock) {
  return {{"i", id}, {"l", ""}, {"c", 1}, {"t", t}, {"d", 0}, {"s", "0|"}};
}

kit::Value session(const std::string& id, const std::string& page) {
  return {{"s", 1.0},
          {"e", 2.0},
          {"i", id},
          {"p", kit::Value::array({{{"n", page}, {"d", 1}, {"ps", 0}}})},
          {"c", 0}};
}

// A log of `count` events, "e0", "e1", …
kit::Value logOfEvents(int count) {
  kit::Value log = VarnoMobStatLogManager::createBlankLog();
  for (int i = 0; i < count; ++i) log["ev"].push_back(event("e" + std::to_string(i), kTenOClock + i));
  return log;
}

kit::Value bodyOf(const sampleservice::RecordedRequest& request) {
  kit::Value body = PlatformWorld::inflateJSON(request.body);
  if (body.is_object()) body.erase("he");
  return body;
}

// The logs the collector received, without their headers.
std::vector<kit::Value> bodiesOf(const sampleservice::SampleService& service) {
  std::vector<kit::Value> bodies;
  for (const auto& request : service.requests()) {
    if (request.path == "/app.gif") bodies.push_back(bodyOf(request));
  }
  return bodies;
}

// How many times each record went up in `bodies`, by what it is.
std::map<std::string, int> timesSent(const std::vector<kit::Value>& bodies) {
  std::map<std::string, int> times;
  for (const auto& body : bodies) {
    for (const char* list : statlog::kLists) {
      if (!body.contains(list)) continue;
      for (const auto& record : body[list]) ++times[statlog::identityOf(list, record)];
    }
  }
  return times;
}

void expectEachOnce(const std::map<std::string, int>& times, std::size_t records) {
  EXPECT_EQ(times.size(), records);
  for (const auto& [identity, count] : times) EXPECT_EQ(count, 1) << identity;
}

struct UploadFixture {
  PlatformWorld world;
  std::filesystem::path file = world.dir() / "stat-defaults.json";
  kit::UserDefaults defaults{file};
  std::shared_ptr<VarnoMobStatSettings> settings = std::make_shared<VarnoMobStatSettings>();
  std::shared_ptr<VarnoMobStatLogManager> manager =
      std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001");
  ~UploadFixture() { manager->flush(); }

  // An uploader process on this store; -1 when it cannot be started.
  pid_t startUploader() const {
    return platformtest::spawnChildTest(kUploaderChild, {"STAT_UPLOAD_STORE=" + file.string()});
  }
  // What the store's file holds now.
  kit::Value stored(const char* key) const {
    return kit::UserDefaults(file).objectForKey(key).value_or(nullptr);
  }
  // The collector received `uploads` logs, which held each of the `events` once between them, and
  // nothing is left in the log or claimed.
  void expectEventsSentOnce(std::size_t uploads, std::size_t events) {
    const auto bodies = bodiesOf(world.service());
    ASSERT_EQ(bodies.size(), uploads);
    expectEachOnce(timesSent(bodies), events);
    EXPECT_EQ(stored(VarnoMobStatLogManager::kLogKey), VarnoMobStatLogManager::createBlankLog());
    EXPECT_EQ(stored(VarnoMobStatLogManager::kSendingKey), nullptr);
  }
};

}  // namespace

// Run only in a fresh process (the tests below): one upload of the log, through a manager of its own
// on the shared store.
TEST(StatisticsUpload, DISABLED_UploaderChild) {
  const char* path = std::getenv("STAT_UPLOAD_STORE");
  if (!path) GTEST_SKIP();
  alarm(60);  // an uploader that hangs ends with SIGALRM
  kit::UserDefaults defaults(path);
  auto manager = std::make_shared<VarnoMobStatLogManager>(defaults, std::make_shared<VarnoMobStatSettings>(),
                                                          "DEVICE-CHILD");
  manager->syncSendAllLog();
  _exit(0);
}

// Two processes upload one log at once, the collector holding both uploads until both have arrived
// (so neither has taken anything out when the other reads the log): each event goes up once.
TEST(StatisticsUpload, TwoProcessesUploadingAtOnceSendEachEventOnce) {
  constexpr int kEvents = 200;
  UploadFixture f;
  ASSERT_TRUE(f.world.started());
  ASSERT_TRUE(f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, logOfEvents(kEvents)));
  f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  f.world.service().stall("POST", "/app.gif");
  const pid_t first = f.startUploader();
  const pid_t second = f.startUploader();
  const bool bothArrived = f.world.service().waitForRequest(2).has_value();
  f.world.service().releaseStalled();
  EXPECT_TRUE(platformtest::endedWell(platformtest::waitForChild(first)));
  EXPECT_TRUE(platformtest::endedWell(platformtest::waitForChild(second)));
  ASSERT_TRUE(bothArrived);
  f.expectEventsSentOnce(2, kEvents);
}

// While one upload is on its way, another sender uploads the same log: it sends only what the first
// is not sending. Whether the first upload goes or fails, every record goes up once in the end: what
// a failed upload claimed is left to the next upload, whichever sender makes it.
TEST(StatisticsUpload, AnotherSenderSendsOnlyWhatNoOtherIsSending) {
  struct Case {
    const char* name;
    int firstAnswer;
  };
  for (const Case& c : {Case{"the first upload goes", 200}, Case{"the first upload fails", 500}}) {
    SCOPED_TRACE(c.name);
    UploadFixture f;
    ASSERT_TRUE(f.world.started());
    f.manager->syncAddToSession(session("42", "first"));
    f.manager->syncPutEvent(event("a"));
    f.manager->syncPutEvent(event("b"));
    kit::UserDefaults otherStore(f.file);
    auto other = std::make_shared<VarnoMobStatLogManager>(otherStore, f.settings, "DEVICE-0002");
    std::mutex mutex;
    std::vector<kit::Value> bodies;
    f.world.service().on("POST", "/app.gif", [&](const sampleservice::RecordedRequest& request) {
      std::size_t count = 0;
      {
        std::lock_guard<std::mutex> guard(mutex);
        bodies.push_back(bodyOf(request));
        count = bodies.size();
      }
      if (count > 1) return Answer{200, {}, ""};
      other->syncPutEvent(event("c"));
      other->syncSendAllLog();
      return Answer{c.firstAnswer, {}, ""};
    });

    f.manager->syncSendAllLog();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(timesSent({bodies[1]}),
              (std::map<std::string, int>{{statlog::identityOf("ev", event("c")), 1}}));

    other->syncSendAllLog();
    ASSERT_EQ(bodies.size(), 3u);
    std::vector<kit::Value> delivered = {bodies[1], bodies[2]};
    if (c.firstAnswer == 200) delivered.push_back(bodies[0]);
    expectEachOnce(timesSent(delivered), 4);
    EXPECT_EQ(f.stored(VarnoMobStatLogManager::kLogKey), VarnoMobStatLogManager::createBlankLog());
    EXPECT_EQ(f.stored(VarnoMobStatLogManager::kSendingKey), nullptr);
    other->flush();
  }
}

// A sender dies with its upload on the way: its claim dies with it, and the next upload sends what it
// had claimed.
TEST(StatisticsUpload, WhatASenderThatDiedHadClaimedIsSentByTheNextUpload) {
  constexpr int kEvents = 20;
  UploadFixture f;
  ASSERT_TRUE(f.world.started());
  f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  // This process has uploaded before (it holds a sender's place of its own).
  f.manager->syncSendAllLog();
  ASSERT_TRUE(f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, logOfEvents(kEvents)));
  f.world.service().clearRequests();
  f.world.service().stall("POST", "/app.gif");
  const pid_t uploader = f.startUploader();
  const bool arrived = f.world.service().waitForRequest(1).has_value();
  ::kill(uploader, SIGKILL);
  const int status = platformtest::waitForChild(uploader);
  f.world.service().releaseStalled();
  ASSERT_TRUE(arrived);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_NE(f.stored(VarnoMobStatLogManager::kSendingKey), nullptr) << "the dead sender's claim is left";
  f.world.service().clearRequests();

  f.manager->syncSendAllLog();
  f.expectEventsSentOnce(1, kEvents);
}

// Claims are read from the store: only a live claim of another sender keeps a record back; a claim
// of a sender that is gone, or of no known shape, keeps nothing back.
TEST(StatisticsUpload, OnlyLiveClaimsHoldRecordsBack) {
  const std::string a = statlog::identityOf("ev", event("a"));
  struct Case {
    const char* name;
    std::function<kit::Value(int liveSlot)> claims;
    bool withheld;
  };
  const Case cases[] = {
      {"a live claim",
       [&](int slot) {
         return kit::Value::array({{{"o", slot}, {"r", {a}}}});
       },
       true},
      {"a live claim whose list holds other things too",
       [&](int slot) {
         return kit::Value::array({{{"o", slot}, {"r", {5, true, a}}}});
       },
       true},
      {"a claim of a sender that is gone",
       [&](int) {
         return kit::Value::array({{{"o", 5}, {"r", {a}}}});
       },
       false},
      {"not a list", [](int) { return kit::Value("text"); }, false},
      {"not a claim", [&](int) { return kit::Value::array({a}); }, false},
      {"a slot below the range",
       [&](int) {
         return kit::Value::array({{{"o", -1}, {"r", {a}}}});
       },
       false},
      {"a slot past the range",
       [&](int) {
         return kit::Value::array({{{"o", VarnoMobStatSender::kMaxSenders}, {"r", {a}}}});
       },
       false},
      {"a slot past every integer",
       [&](int) {
         return kit::Value::array({{{"o", std::numeric_limits<std::uint64_t>::max()}, {"r", {a}}}});
       },
       false},
      {"a slot that is not whole",
       [&](int) {
         return kit::Value::array({{{"o", 0.5}, {"r", {a}}}});
       },
       false},
      {"identities that are not a list",
       [&](int slot) {
         return kit::Value::array({{{"o", slot}, {"r", a}}});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadFixture f;
    ASSERT_TRUE(f.world.started());
    f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
    // Another sender of the store, alive.
    auto live = VarnoMobStatSender::make(f.file);
    ASSERT_NE(live, nullptr);
    const int liveSlot = live->claimOf({})["o"].get<int>();
    kit::Value log = VarnoMobStatLogManager::createBlankLog();
    log["ev"] = kit::Value::array({event("a"), event("b")});
    ASSERT_TRUE(f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, log));
    ASSERT_TRUE(f.defaults.setObject(VarnoMobStatLogManager::kSendingKey, c.claims(liveSlot)));

    f.manager->syncSendAllLog();
    const auto times = timesSent(bodiesOf(f.world.service()));
    EXPECT_EQ(times.count(a), c.withheld ? 0u : 1u);
    EXPECT_EQ(times.count(statlog::identityOf("ev", event("b"))), 1u);
    EXPECT_EQ(f.manager->currentLog()["ev"],
              c.withheld ? kit::Value::array({event("a")}) : kit::Value::array());
  }
}

// One upload pass sends an old log holding the start of a session and the current log holding its
// continuation; the old log is refused. Taking out the continuation that went leaves the old log's
// part alone, for the next upload.
TEST(StatisticsUpload, ASessionSplitOverAFailedOldLogKeepsItsOldPart) {
  UploadFixture f;
  ASSERT_TRUE(f.world.started());
  kit::Value old = VarnoMobStatLogManager::createBlankLog();
  old["pr"].push_back(session("42", "first"));
  ASSERT_TRUE(f.defaults.setArray(VarnoMobStatLogManager::kOldLogKey, kit::Value::array({old})));
  f.manager->syncAddToSession(session("42", "second"));
  f.world.service().on("POST", "/app.gif", [](const sampleservice::RecordedRequest& request) {
    const kit::Value body = bodyOf(request);
    const bool first = !body["pr"].empty() && body["pr"][0]["p"][0]["n"] == "first";
    return Answer{first ? 500 : 200, {}, ""};
  });

  f.manager->syncSendAllLog();
  EXPECT_EQ(bodiesOf(f.world.service()).size(), 2u);
  EXPECT_EQ(f.manager->oldLogs(), kit::Value::array({old}));
  EXPECT_EQ(f.manager->currentLog(), VarnoMobStatLogManager::createBlankLog());
}

// A stored count of -5; while its upload is held, another writer sets it to the largest count there
// is. The upload's take-out does no arithmetic on a count that is no count: the record stays whole.
// The uploads counted for the session stop at their limit too.
TEST(StatisticsUpload, ACountChangedToItsLimitWhileItsUploadIsHeldIsLeftWhole) {
  UploadFixture f;
  ASSERT_TRUE(f.world.started());
  kit::Value stored = event("a");
  stored["c"] = -5;
  kit::Value log = VarnoMobStatLogManager::createBlankLog();
  log["ev"].push_back(stored);
  ASSERT_TRUE(f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, log));
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  ASSERT_TRUE(f.defaults.setInteger(VarnoMobStatLogManager::kIndexPerSessionKey, kMax));
  kit::Value changed = stored;
  changed["c"] = kMax;
  kit::UserDefaults otherStore(f.file);
  f.world.service().on("POST", "/app.gif", [&](const sampleservice::RecordedRequest&) {
    otherStore.update([changed](kit::Value& values) {
      values[VarnoMobStatLogManager::kLogKey]["ev"] = kit::Value::array({changed});
    });
    return Answer{200, {}, ""};
  });

  f.manager->syncSendAllLog();
  EXPECT_EQ(f.manager->currentLog()["ev"], kit::Value::array({changed}));
  EXPECT_EQ(f.defaults.integerForKey(VarnoMobStatLogManager::kIndexPerSessionKey), kMax);
}

// What is left of a stored event once the occurrences sent are taken out, for counts of every kind a
// store may hold: only whole counts of at least 1, the stored one the larger, are subtracted.
TEST(StatisticsUpload, TakeOutRulesOnExtremeCounts) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  auto counted = [](kit::Value count, const std::string& offsets) {
    kit::Value record = event("a");
    record["c"] = std::move(count);
    record["s"] = offsets;
    return record;
  };
  struct Case {
    const char* name;
    kit::Value now;
    kit::Value sent;
    std::optional<kit::Value> left;  // none: nothing is left
  };
  const kit::Value now = counted(kMax, "0|5|");
  const Case cases[] = {
      {"two merged since", counted(3, "0|5|9|"), counted(1, "0|"), counted(2, "5|9|")},
      {"the largest count less one", now, counted(1, "0|"), counted(kMax - 1, "5|")},
      {"one less than the largest sent", now, counted(kMax - 1, "0|"), counted(1, "5|")},
      {"unchanged", now, now, std::nullopt},
      {"a negative count sent", now, counted(-5, "0|"), now},
      {"the smallest count sent", now, counted(kMin, "0|"), now},
      {"no count sent", now, counted(0, "0|"), now},
      {"a negative count stored", counted(-5, "0|5|"), counted(1, "0|"), counted(-5, "0|5|")},
      {"a stored count past every signed one", counted(std::numeric_limits<std::uint64_t>::max(), "0|5|"),
       counted(1, "0|"), counted(std::numeric_limits<std::uint64_t>::max(), "0|5|")},
      {"a count that is not whole", counted(2.0, "0|5|"), counted(1, "0|"), counted(2.0, "0|5|")},
      {"a count that is text", counted("2", "0|5|"), counted(1, "0|"), counted("2", "0|5|")},
      {"a count that did not grow", counted(kMax, "0|5|"), counted(kMax, "0|"), now},
      {"offsets that do not begin with those sent", counted(3, "0|7|"), counted(1, "1|"), counted(3, "0|7|")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<kit::Value>& expected = c.left;
    EXPECT_EQ(statlog::leftOf("ev", c.now, c.sent), expected);
    // Taken out of a stored log, the same.
    kit::Value stored = VarnoMobStatLogManager::createBlankLog();
    stored["ev"].push_back(c.now);
    kit::Value sent = VarnoMobStatLogManager::createBlankLog();
    sent["ev"].push_back(c.sent);
    statlog::takeOutSent({&stored}, sent, statlog::Match::identity);
    EXPECT_EQ(stored["ev"], expected ? kit::Value::array({*expected}) : kit::Value::array());
  }
}
