/*
 * Tests the behavior-log statistics manager against the sample push service. Records added with
 * addAction are kept in memory and in a file. They are uploaded as a stats= form body holding
 * percent-escaped Base64 of compressed JSON, whose first two bytes are a marker in place of the
 * gzip signature. The very first record uploads at once and sets a trigger key; after that, the
 * twentieth pending record starts an upload. Failed uploads keep their records for the next
 * launch, and a long outage keeps only the newest kMaxRecords.
 */
#include <gtest/gtest.h>

#include "PushTestSupport.h"
#include "kit/security/Base64.h"
#include "platform/utilities/OrbitraImpl.h"

using orbitra::ApiBehavior;
using orbitra::VPushStatisticsManager;
using platformtest::PushWorld;

namespace {

// A full record with a request, a response and a response time one second after the request.
ApiBehavior record(const std::string& request, std::int64_t at = 1425549600) {
  ApiBehavior behavior;
  behavior.actionName = "010701";
  behavior.timestamp = at;
  behavior.resTimestamp = at + 1;
  behavior.requestParam = request;
  behavior.responseParam = R"({"channel_id":"c1"})";
  return behavior;
}

// True once the manager has no upload in flight, false if runUntil gives up first.
bool uploadDone(const std::shared_ptr<VPushStatisticsManager>& manager) {
  return kit::RunLoop::main().runUntil([&] { return !manager->isUploading(); });
}

// The JSON payload inside a "stats=" body, and the two bytes that stood for the gzip signature.
struct Decoded {
  std::string marker;
  kit::Value payload;
};

// Checks that the text after the stats= prefix holds no raw +, / or =, which Base64 output would
// contain unescaped. Then it percent-decodes and Base64-decodes that text.
Decoded decodeBody(const std::string& body) {
  EXPECT_EQ(body.rfind("stats=", 0), 0u);
  const std::string escaped = body.substr(6);
  EXPECT_EQ(escaped.find_first_of("+/="), std::string::npos);
  auto bytes = kit::base64Decode(platformtest::percentDecode(escaped));
  // With fewer than two bytes there is no marker to read, and the empty Decoded makes the caller's
  // checks fail.
  if (!bytes || bytes->size() < 2) return {};
  Decoded decoded;
  // The first two bytes are kept as the marker, then overwritten with the gzip signature 1f 8b so
  // that the inflater accepts the rest.
  decoded.marker = std::string(bytes->begin(), bytes->begin() + 2);
  (*bytes)[0] = 0x1f;
  (*bytes)[1] = 0x8b;
  decoded.payload = platformtest::PlatformWorld::inflateJSON(kit::toString(*bytes));
  return decoded;
}

}  // namespace

TEST(BehaviorLog, TheFirstRecordUploadsAStatsBodyThatDecodesBackToThePayload) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  // The platform key is set here so the test can check that it never appears in the payload.
  orbitra::Orbitra::initWithApiKey("platform-key-000000000001");
  auto manager = VPushStatisticsManager::sharedInstance();

  // On a fresh device this first record uploads at once; its apikey value must be masked.
  VPushStatisticsManager::addAction(record("method=bind&apikey=secret-value&v=2"));
  ASSERT_TRUE(uploadDone(manager));

  const auto requests = push.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/pushlog");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  const Decoded decoded = decodeBody(requests[0].body);
  EXPECT_EQ(decoded.marker, "\x4b\x56");
  const kit::Value& payload = decoded.payload;
  ASSERT_TRUE(payload.is_object()) << requests[0].body;
  EXPECT_EQ(payload["version"], "1.0");
  EXPECT_EQ(payload["common"]["user_device"]["os_name"], "ios");
  EXPECT_EQ(payload["common"]["user_network"]["access_type"], "wifi");
  const kit::Value& app = payload["application_info"][0];
  EXPECT_EQ(app["app_package_name"], "com.varno.finance");
  EXPECT_EQ(app["app_orbitra_version"], "1.0.0");
  // No user id was set, so the key is absent rather than empty.
  EXPECT_FALSE(app.contains("user_id"));
  ASSERT_EQ(app["orbitra_action"].size(), 1u);
  const kit::Value& action = app["orbitra_action"][0];
  EXPECT_EQ(action["action_name"], "010701");
  // Timestamps are sent as strings.
  EXPECT_EQ(action["timestamp"], "1425549600");
  EXPECT_EQ(action["restimestamp"], "1425549601");
  EXPECT_EQ(action["response_param"], R"({"channel_id":"c1"})");
  // No key reaches the collector: neither the record's nor the platform's.
  EXPECT_EQ(payload.dump().find("secret-value"), std::string::npos);
  EXPECT_EQ(payload.dump().find("platform-key-000000000001"), std::string::npos);

  // The first upload sets the trigger key, so later records wait for a batch.
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey(VPushStatisticsManager::kFirstTriggerKey), "trigger");
  // A successful upload clears both the list and the file.
  EXPECT_TRUE(manager->actions().empty());
  EXPECT_EQ(manager->readVPLogData(), kit::Value::array());
}

TEST(BehaviorLog, AFailedUploadKeepsTheRecordsInTheListAndTheFile) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  push.service().on("POST", "/pushlog", sampleservice::Answer{500, {}, "down"});
  auto manager = VPushStatisticsManager::sharedInstance();
  VPushStatisticsManager::addAction(record("method=unbind"));
  ASSERT_TRUE(uploadDone(manager));
  EXPECT_EQ(push.service().requests().size(), 1u);
  ASSERT_EQ(manager->actions().size(), 1u);
  // After the 500 answer the record stays in memory and on disk.
  ASSERT_EQ(manager->readVPLogData()->size(), 1u);

  // A new manager (the next launch) reads them back from the file.
  VPushStatisticsManager::resetShared();
  auto relaunched = VPushStatisticsManager::sharedInstance();
  ASSERT_EQ(relaunched->actions().size(), 1u);
  // The reloaded record keeps its request text.
  EXPECT_EQ(relaunched->actions()[0]["request_param"], "method=unbind");
}

TEST(BehaviorLog, AnUploadAnsweredAfterItsManagerWasDroppedLeavesTheFileToTheNextOne) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  push.service().stall("POST", "/pushlog");
  auto manager = VPushStatisticsManager::sharedInstance();
  VPushStatisticsManager::addAction(record("n=1"));  // the very first record uploads at once
  ASSERT_TRUE(manager->isUploading());
  // waitForRequest makes sure the stalled upload has reached the service before the manager is
  // dropped.
  ASSERT_TRUE(push.service().waitForRequest(1).has_value());

  // The next launch takes the file over while the old upload is on the wire.
  std::weak_ptr<VPushStatisticsManager> dropped = manager;
  // resetShared drops the shared reference and reset drops the test's own. Only the upload's hold
  // remains, which the weak pointer tracks.
  VPushStatisticsManager::resetShared();
  manager.reset();
  auto relaunched = VPushStatisticsManager::sharedInstance();
  // The new manager reads n=1 from the file and appends n=2.
  VPushStatisticsManager::addAction(record("n=2"));
  ASSERT_EQ(relaunched->readVPLogData()->size(), 2u);

  push.service().releaseStalled();
  // The upload holds its manager only while it runs; once it lets go, its answer has been handed on.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return dropped.expired(); }));
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(relaunched->isUploading());
  ASSERT_EQ(relaunched->actions().size(), 2u);
  // The late answer for n=1 did not remove anything from the new manager: both records stay in its
  // list and its file, with n=2 last.
  ASSERT_EQ(relaunched->readVPLogData()->size(), 2u);
  EXPECT_EQ((*relaunched->readVPLogData())[1]["request_param"], "n=2");
}

TEST(BehaviorLog, AfterTheFirstUploadTheTwentiethPendingRecordStartsTheNext) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  // Setting the trigger key marks the first upload as done, so batching applies from the first
  // record.
  kit::UserDefaults::standard().setString(VPushStatisticsManager::kFirstTriggerKey, "trigger");
  auto manager = VPushStatisticsManager::sharedInstance();
  for (int i = 0; i < 19; ++i) VPushStatisticsManager::addAction(record("n=" + std::to_string(i)));
  // Nineteen pending records do not start an upload.
  EXPECT_FALSE(manager->isUploading());
  EXPECT_EQ(manager->readVPLogData()->size(), 19u);

  VPushStatisticsManager::addAction(record("n=19"));
  // The twentieth record starts the upload before addAction returns.
  EXPECT_TRUE(manager->isUploading());
  // A record added while the upload is in flight stays for the next one.
  VPushStatisticsManager::addAction(record("n=20"));
  ASSERT_TRUE(uploadDone(manager));

  const auto requests = push.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The upload carried exactly the twenty records that were pending when it began.
  const kit::Value actions = decodeBody(requests[0].body).payload["application_info"][0]["orbitra_action"];
  ASSERT_EQ(actions.size(), 20u);
  EXPECT_EQ(actions[19]["request_param"], "n=19");
  // n=20 arrived after the upload began, so it stays in memory and in the file.
  ASSERT_EQ(manager->actions().size(), 1u);
  EXPECT_EQ(manager->actions()[0]["request_param"], "n=20");
  EXPECT_EQ(manager->readVPLogData()->size(), 1u);
}

TEST(BehaviorLog, RecordsKeepOnlyTheirKnownKeys) {
  ApiBehavior empty;
  const kit::Value dictionary = empty.toDictionary();
  // An empty record keeps only the two timestamps, each written as the string 0; the empty text
  // fields are left out.
  EXPECT_EQ(dictionary, kit::Value({{"timestamp", "0"}, {"restimestamp", "0"}}));
  // Known keys are read, numeric text is parsed into timestamp, and unknown keys such as other are
  // dropped.
  const ApiBehavior read(kit::Value(
      {{"action_name", "010903"}, {"timestamp", "12"}, {"err_code", "3"}, {"err_str", "x"}, {"other", 1}}));
  EXPECT_EQ(read.actionName, "010903");
  EXPECT_EQ(read.timestamp, 12);
  EXPECT_EQ(read.toDictionary().contains("other"), false);
  EXPECT_EQ(read.toDictionary()["err_str"], "x");
}

TEST(BehaviorLog, CredentialsAreMaskedInFormsAndJSON) {
  // Values of apikey and access_token in a form become ***, and so does a token value in JSON.
  EXPECT_EQ(orbitra::redactCredentials("method=bind&apikey=k1&v=2"), "method=bind&apikey=***&v=2");
  EXPECT_EQ(orbitra::redactCredentials("a=1&access_token=t"), "a=1&access_token=***");
  EXPECT_EQ(orbitra::redactCredentials(R"({"token":"abc","x":1})"), R"({"token":"***","x":1})");
  // Keys match only whole, so device_token and tokens stay unmasked.
  EXPECT_EQ(orbitra::redactCredentials("device_token=ff&tokens=1"), "device_token=ff&tokens=1");
}

TEST(BehaviorLog, EscapingLeavesNoFormCharacters) {
  // +, / and = are escaped, so that Base64 text can go into a form body.
  EXPECT_EQ(VPushStatisticsManager::encodeURL("a+b/c=="), "a%2Bb%2Fc%3D%3D");
  // Space becomes %20, and ~ and ` are escaped as well.
  EXPECT_EQ(VPushStatisticsManager::encodeURL("x y~`"), "x%20y%7E%60");
}

TEST(BehaviorLog, MachineIdsNameTheirModels) {
  const std::pair<const char*, const char*> cases[] = {
      {"iPhone1,2", "iPhone 3G"},       {"iPhone3,3", "iPhone 4"},
      {"iPhone7,2", "Unknown iPhone"},  {"iPad3,6", "iPad 3G"},
      {"iPod4,1", "iPod touch 4G"},     {"AppleTV3,2", "Apple TV 3G"},
      {"x86_64", "Unknown iOS device"}, {"iFPGA", "iFPGA"}};
  // Known machine ids map to model names. An unlisted iPhone id gets a generic iPhone name, x86_64
  // gets a generic device name, and iFPGA maps to itself.
  for (const auto& [machine, name] : cases)
    EXPECT_EQ(VPushStatisticsManager::platformString(machine), name) << machine;
}

// A small record, so that the long run stays quick.
static ApiBehavior tiny(const std::string& request) {
  // No response and zero timestamps keep the file small across 1500 records.
  ApiBehavior behavior;
  behavior.actionName = "010806";
  behavior.requestParam = request;
  return behavior;
}

TEST(BehaviorLog, ACollectorDownForLongKeepsOnlyTheNewestThousandRecords) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  // Every upload is answered 503, so records pile up.
  push.service().on("POST", "/pushlog", sampleservice::Answer{503, {}, "down"});
  auto manager = VPushStatisticsManager::sharedInstance();
  for (int i = 0; i < 1500; ++i) {
    VPushStatisticsManager::addAction(tiny("n=" + std::to_string(i)));
    // Let each failed upload end, so that the next due one starts.
    if (i % 100 == 99) {
      ASSERT_TRUE(uploadDone(manager));
    }
  }
  ASSERT_TRUE(uploadDone(manager));
  // Many uploads were tried, and each one failed.
  EXPECT_GT(push.service().requests().size(), 10u);
  auto actions = manager->actions();
  // 1500 records went in and kMaxRecords (1000, as sent[999] below shows) were kept, so n=0 to
  // n=499 were dropped and n=500 leads.
  ASSERT_EQ(actions.size(), VPushStatisticsManager::kMaxRecords);
  EXPECT_EQ(actions.front()["request_param"], "n=500");
  EXPECT_EQ(actions.back()["request_param"], "n=1499");
  ASSERT_EQ(manager->readVPLogData()->size(), VPushStatisticsManager::kMaxRecords);
  EXPECT_EQ((*manager->readVPLogData())[0]["request_param"], "n=500");

  // The collector comes back while records keep arriving: what the upload carried leaves, the
  // newer records stay, and records dropped meanwhile are not counted twice.
  push.service().clearRequests();
  push.service().on("POST", "/pushlog", sampleservice::Answer{200, {}, "ok"});
  push.service().stall("POST", "/pushlog");
  // n=1500 takes the list past the cap and drops n=500, so the stalled upload carries n=501 to
  // n=1500.
  VPushStatisticsManager::addAction(record("n=1500"));
  ASSERT_TRUE(manager->isUploading());
  ASSERT_TRUE(push.service().waitForRequest(1).has_value());
  // Ten more records arrive while the upload is held. The cap drops n=501 to n=510, which the
  // upload already carries.
  for (int i = 1501; i < 1511; ++i) VPushStatisticsManager::addAction(tiny("n=" + std::to_string(i)));
  push.service().releaseStalled();
  ASSERT_TRUE(uploadDone(manager));
  const auto requests = push.service().requests();
  ASSERT_GE(requests.size(), 1u);
  const kit::Value sent = decodeBody(requests[0].body).payload["application_info"][0]["orbitra_action"];
  ASSERT_EQ(sent.size(), VPushStatisticsManager::kMaxRecords);
  EXPECT_EQ(sent[0]["request_param"], "n=501");
  EXPECT_EQ(sent[999]["request_param"], "n=1500");
  actions = manager->actions();
  // Ten of the 1000 carried records were already dropped by the cap. Removing only the other 990
  // leaves exactly the ten newer records, n=1501 to n=1510.
  ASSERT_EQ(actions.size(), 10u);
  EXPECT_EQ(actions.front()["request_param"], "n=1501");
  EXPECT_EQ(manager->readVPLogData()->size(), 10u);
}
