// The platform's readers fed as a hostile or careless server would, and its stored records read
// back after an older build or a damaged store left something else there.
#include <gtest/gtest.h>

#include <limits>

#include "PlatformTestSupport.h"
#include "PushTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "platform/modules/push/OrbitraPushMessage.h"
#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatController.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"
#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraImpl.h"

using orbitra::OrbitraImpl;
using orbitra::OrbitraPush;
using orbitra::VarnoMobStatLogManager;
using platformtest::PlatformWorld;
using platformtest::PushWorld;
using sampleservice::Answer;

namespace {

// 60000 opening brackets followed by as many closing ones; the readers must refuse it.
const std::string kDeep = std::string(60000, '[') + std::string(60000, ']');
// 2040-01-01 00:00:00 UTC: past the 32-bit seconds limit.
constexpr std::int64_t k2040 = 2208988800;

TEST(PlatformReplies, KeyVerificationReadsOnlyWholeCodes) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  ASSERT_TRUE(orbitra::Orbitra::initWithApiKey("k3g3D1pk9wmi9297356361sv"));
  struct Case {
    std::string reply;
    int errorCode;
  };
  // Fractions, texts that do not fully parse as numbers, booleans, and values outside the code's
  // range all read as -1. The whole-number text "0" reads as 0.
  const Case cases[] = {
      {kDeep, -1},
      {R"({"error_code":0.5,"request_id":"r"})", -1},
      {R"({"error_code":"0abc","request_id":"r"})", -1},
      {R"({"error_code":true,"request_id":"r"})", -1},
      {R"({"error_code":4294967296,"request_id":"r"})", -1},  // out of range: no code at all
      {R"({"error_code":-1e19,"request_id":"r"})", -1},
      {R"({"error_code":"0","request_id":"r"})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 60));
    world.service().on("POST", "/rest/2.0/platform/verify", Answer::json(c.reply));
    EXPECT_EQ(OrbitraImpl::defaultOrbitraImpl()->verifyApiKeyRequest().errorCode, c.errorCode);
  }
}

TEST(PlatformReplies, JsonReadersRefuseDeepText) {
  EXPECT_FALSE(orbitra::parseJSONObject(kDeep).has_value());
  EXPECT_FALSE(orbitra::parseJSONObject("{\"a\":" + kDeep + "}").has_value());
  // A number too large for 64 bits saturates at the maximum instead of wrapping.
  EXPECT_EQ(orbitra::integerValue(kit::Value({{"n", 1e300}}), "n"), std::numeric_limits<std::int64_t>::max());
  // A missing key reads as 0 here, unlike the -1 that verification gives for unreadable codes.
  EXPECT_EQ(orbitra::errorCodeValue(kit::Value::object(), "error_code"), 0);
}

TEST(PlatformReplies, PushRepliesThatAreDeepOrOddFail) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  orbitra::Orbitra::initWithApiKey("platform-key-000000000001");
  auto push = std::dynamic_pointer_cast<OrbitraPush>(orbitra::Orbitra::getPush());
  ASSERT_TRUE(push);
  OrbitraPush::setupChannel(kit::Value::object());
  kit::Bytes token;
  // Builds 32 distinct bytes (1, 8, 15, …) as the device token that binding needs.
  for (int i = 0; i < 32; ++i) token.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  OrbitraPush::registerDeviceToken(token);
  const std::string replies[] = {
      kDeep,
      R"({"request_id":"r","error_code":0.5,"response_params":{"channel_id":"c","user_id":"u","app_id":"a"}})",
  };
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.substr(0, 60));
    world.service().on("POST", "/rest/2.0/channel/channel", Answer::json(reply));
    int binds = 0;
    bool failed = false;
    push->bindChannel([&](const std::string&, const std::string&, const std::string&) { ++binds; },
                      [&](const std::string&, int code, const std::string&) { failed = code != 0; });
    // Waits until either callback has run, so each reply ends in exactly one outcome.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return failed || binds > 0; }));
    EXPECT_TRUE(failed);
    EXPECT_EQ(binds, 0);
  }
  // No reply was accepted, so no channel id was kept.
  EXPECT_FALSE(OrbitraPush::getChannelId());
}

TEST(PlatformPushTimers, DatesAfter2038StayIn64Bits) {
  PlatformWorld world;
  orbitra::OrbitraPushMessage message;
  message.setMessage(std::string("hello"));
  orbitra::OrbitraTimeTrigger trigger;
  // k2040 is above 2147483647, the 32-bit limit. The 0.75 fraction is dropped from the time text.
  trigger.triggerDate = static_cast<double>(k2040) + 0.75;
  const kit::Value body = orbitra::OrbitraPushMessageBodies::createPushMessage(message, trigger);
  EXPECT_EQ(body["time"], std::to_string(k2040));
  // 1e300 saturates at the 64-bit maximum.
  trigger.triggerDate = 1e300;
  EXPECT_EQ(orbitra::OrbitraPushMessageBodies::createPushMessage(message, trigger)["time"],
            std::to_string(std::numeric_limits<std::int64_t>::max()));

  // A timer the server lists for 2040 reads back as 2040.
  const kit::Value listed = {{"timer_id", "t1"}, {"time", k2040}, {"params", {{"deploy_status", 1e300}}}};
  const auto parsed = OrbitraPush::parseMessage(&listed);
  EXPECT_EQ(parsed.trigger.triggerDate, static_cast<double>(k2040));
  // The oversized deploy status saturates at the 32-bit unsigned maximum.
  EXPECT_EQ(parsed.deployStatus, std::numeric_limits<std::uint32_t>::max());

  // The request's own timestamp in 2040 (UTC, the offset of this machine's zone added).
  world.time().clock().setWallTime(kit::Clock::WallTime(std::chrono::seconds(k2040)));
  const auto stamp = std::stoll(
      orbitra::OrbitraPushMessageBodies::buildPushMessageParams(message, orbitra::PushTarget{})["timestamp"]
          .get<std::string>());
  // One day (86400 seconds) either way covers any zone offset added to the UTC time.
  EXPECT_GT(stamp, k2040 - 86400);
  EXPECT_LT(stamp, k2040 + 86400);
}

struct LogFixture {
  PlatformWorld world;
  // `world` is declared first, so its folder exists before the defaults file is placed there.
  kit::UserDefaults defaults{world.dir() / "stat-defaults.json"};
  std::shared_ptr<orbitra::VarnoMobStatSettings> settings = std::make_shared<orbitra::VarnoMobStatSettings>();
  std::shared_ptr<VarnoMobStatLogManager> manager =
      std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001");
  // Flushes pending log work while `world` still exists; members are destroyed after this body
  // runs.
  ~LogFixture() { manager->flush(); }
};

TEST(PlatformStoredRecords, DamagedOldLogsAreSkippedAndTheRestSent) {
  LogFixture f;
  ASSERT_TRUE(f.world.started());
  f.world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  const kit::Value good = {{"ev", kit::Value::array()}, {"ex", kit::Value::array()}, {"pr", kit::Value::array()}};
  // The text, the number and the empty array are damaged entries; only the last is a usable log.
  ASSERT_TRUE(
      f.defaults.setArray(VarnoMobStatLogManager::kOldLogKey, kit::Value::array({"text", 42, kit::Value::array(), good})));
  f.manager->sendLog();
  f.manager->flush();
  // The good old log and the current one went out; nothing is left waiting.
  EXPECT_EQ(f.world.service().requests().size(), 2u);
  // The old-log key is removed once its usable entry has been sent.
  EXPECT_FALSE(f.defaults.objectForKey(VarnoMobStatLogManager::kOldLogKey).has_value());
}

TEST(PlatformStoredRecords, EventCountsAndTimesSaturate) {
  LogFixture f;
  constexpr double kTen = 1425549600000.0;
  kit::Value log = VarnoMobStatLogManager::createBlankLog();
  // A non-record entry must survive as it is. The "e" record holds a count of 1e300, and the "f"
  // record holds texts where numbers belong.
  log["ev"] = kit::Value::array({"not a record",
                                 {{"i", "e"}, {"l", ""}, {"c", 1e300}, {"t", kTen}, {"s", "0|"}},
                                 {{"i", "f"}, {"l", ""}, {"c", "7"}, {"t", "text"}, {"s", 5}}});
  f.defaults.setDictionary(VarnoMobStatLogManager::kLogKey, log);
  // This event is 1000 after the stored "e" time, so it merges: the count saturates at the 64-bit
  // maximum, and its offset 1000 is appended to "s" as "0|1000|".
  f.manager->syncPutEvent({{"i", "e"}, {"l", ""}, {"c", 1}, {"t", kTen + 1000}, {"d", 0}, {"s", "0|"}});
  // The time 1e300 matches no stored record, so it is added as the fourth event instead of merging
  // into "f".
  f.manager->syncPutEvent({{"i", "f"}, {"l", ""}, {"c", 1}, {"t", 1e300}, {"d", 0}, {"s", "0|"}});
  const kit::Value events = f.manager->currentLog()["ev"];
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "not a record");
  EXPECT_EQ(events[1]["c"], std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(events[1]["s"], "0|1000|");
  // A time far from every stored bucket starts its own record.
  EXPECT_EQ(events[3]["t"], 1e300);
}

TEST(PlatformStoredRecords, ASessionEndStoredAsTextReadsAsLongAgo) {
  PlatformWorld world;
  kit::UserDefaults defaults{world.dir() / "stat-defaults.json"};
  auto settings = std::make_shared<orbitra::VarnoMobStatSettings>();
  auto manager = std::make_shared<VarnoMobStatLogManager>(defaults, settings, "DEVICE-0001");
  auto engine = std::make_shared<orbitra::VarnoMobStat>(settings, manager);
  auto controller = engine->controller();
  world.service().on("POST", "/app.gif", Answer{200, {}, ""});
  // A return within 60 seconds resumes the same session.
  engine->setSessionResumeInterval(60);
  engine->setLogStrategy(3);
  engine->startWithAppId("0a1b2c3d4e");
  manager->flush();
  const std::string first = controller->session()->Id();
  kit::NotificationCenter::defaultCenter().post(orbitra::VarnoMobStatController::kDidEnterBackgroundNotification);
  manager->flush();

  kit::Value log = *defaults.dictionaryForKey(VarnoMobStatLogManager::kLogKey);
  ASSERT_EQ(log["pr"].size(), 1u);
  // The session's end time becomes text. Read back, it counts as long ago, so even 5 seconds later
  // the 60-second resume window has passed.
  log["pr"][0]["e"] = "yesterday";
  defaults.setDictionary(VarnoMobStatLogManager::kLogKey, log);
  world.time().fastForward(5);
  kit::NotificationCenter::defaultCenter().post(orbitra::VarnoMobStatController::kWillEnterForegroundNotification);
  manager->flush();
  // Had the end time been read as recent, the 5-second gap would have resumed the first session.
  EXPECT_NE(controller->session()->Id(), first);
}

}  // namespace
