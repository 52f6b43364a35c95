/*
 * Tests the push module's channel calls against the sample service: binding, tag changes and
 * unbinding. It checks the form bodies, signatures and paths they send, and how answers and
 * failures reach the callbacks. Each test hands the facade a key, takes the push module and sets
 * up the channel, then turns the main run loop until the awaited callback fires. Requests to
 * "/pushlog" are behaviour-log uploads made alongside, and are filtered out when channel requests
 * are counted. Callbacks write into an Outcome on the test's stack, so each test waits for its
 * answers before that Outcome goes away.
 */
#include <gtest/gtest.h>

#include "PushTestSupport.h"
#include "kit/security/Digest.h"

using orbitra::OrbitraPush;
using orbitra::OrbitraPushImpl;
using orbitra::OrbitraPushUtility;
using platformtest::formFields;
using platformtest::PushWorld;
using sampleservice::Answer;

namespace {

const char* kChannelPath = "/rest/2.0/channel/channel";

// Bytes i*7+1, that is 1, 8, 15 up to 218: 32 bytes, which become 64 hex characters once stored.
kit::Bytes token32() {
  kit::Bytes token;
  for (int i = 0; i < 32; ++i) token.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return token;
}

// The push module is a downcast of what the facade returns; setupChannel is given an empty
// settings object.
std::shared_ptr<OrbitraPush> startPush() {
  orbitra::Orbitra::initWithApiKey("platform-key-000000000001");
  auto push = std::dynamic_pointer_cast<OrbitraPush>(orbitra::Orbitra::getPush());
  OrbitraPush::setupChannel(kit::Value::object());
  return push;
}

// The channel requests the service received (the behaviour-log uploads left out).
std::vector<sampleservice::RecordedRequest> channelRequests(sampleservice::SampleService& service) {
  std::vector<sampleservice::RecordedRequest> out;
  for (auto& request : service.requests())
    if (request.path != "/pushlog") out.push_back(request);
  return out;
}

// Holds what the callbacks report: bind count and ids, unbind count, tag results, and the last
// failure as method, code and message.
struct Outcome {
  int binds = 0;
  std::string appId, userId, channelId;
  int unbinds = 0;
  std::optional<std::pair<int, std::vector<std::string>>> tags;
  std::optional<std::tuple<std::string, int, std::string>> failure;
};

// Captures outcome by reference, so outcome must outlive every request whose failure it may
// receive.
OrbitraPush::FailureResult failureInto(Outcome& outcome) {
  return [&outcome](const std::string& method, int code, const std::string& message) {
    outcome.failure = std::make_tuple(method, code, message);
  };
}

// Turns the main loop until done() holds or 60 seconds pass; returns false on timeout.
bool settle(std::function<bool()> done) {
  return kit::RunLoop::main().runUntil(std::move(done), std::chrono::seconds(60));
}

}  // namespace

TEST(PushChannel, DeviceTokenThenBindSignsTheBodyKeepsTheChannelAndSwitchesThePath) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  world.service().on("POST", kChannelPath,
                     Answer::json(R"({"request_id":"r1","response_params":)"
                                  R"({"appid":"a1","user_id":"u1","channel_id":"c1"}})"));
  auto push = startPush();
  ASSERT_TRUE(push);

  Outcome outcome;
  // No token yet in a first run: nothing is sent until the system delivers one.
  push->bindChannel(
      [&](const std::string& appId, const std::string& userId, const std::string& channelId) {
        ++outcome.binds;
        outcome.appId = appId;
        outcome.userId = userId;
        outcome.channelId = channelId;
      },
      failureInto(outcome));
  // The bind is queued until a device token arrives.
  EXPECT_TRUE(OrbitraPushImpl::isBindPending());
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(channelRequests(world.service()).empty());

  // Registering the token stores it as hex and releases the queued bind.
  OrbitraPush::registerDeviceToken(token32());
  EXPECT_EQ(OrbitraPushUtility::getVPushConfigAttr("device_token")->size(), 64u);
  ASSERT_TRUE(settle([&] { return outcome.binds == 1; }));
  EXPECT_EQ(outcome.appId, "a1");
  EXPECT_EQ(outcome.userId, "u1");
  EXPECT_EQ(outcome.channelId, "c1");

  auto requests = channelRequests(world.service());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].scheme, "https");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The form starts with method, device_type and device_name in this order; the other fields are
  // read by name.
  EXPECT_EQ(requests[0].body.rfind("method=bind&device_type=4&device_name=", 0), 0u);
  auto fields = formFields(requests[0].body);
  EXPECT_EQ(fields["apikey"], PushWorld::kPushKey);
  EXPECT_EQ(fields.count("access_token"), 0u);
  EXPECT_EQ(fields["device_token"], kit::hexString(token32()));
  EXPECT_EQ(fields["device_name"], OrbitraPushUtility::deviceName());
  EXPECT_EQ(fields["bind_name"], OrbitraPushUtility::deviceName());
  EXPECT_EQ(fields["is_product"], "2");
  EXPECT_EQ(fields["v"], "2");
  EXPECT_EQ(fields["sdk_version"], "2");
  // vcode is the MD5 hex of the sent timestamp followed by kSuffix, so the check uses whatever
  // timestamp the request carried.
  EXPECT_EQ(fields["vcode"], kit::md5Hex(fields["timestamp"] + PushWorld::kSuffix));
  EXPECT_FALSE(fields["device_id"].empty());

  EXPECT_EQ(OrbitraPush::getChannelId(), "c1");
  EXPECT_EQ(OrbitraPush::getUserId(), "u1");
  EXPECT_EQ(OrbitraPush::getAppId(), "a1");
  // After a successful bind, the token that was sent is kept as device_token_old.
  EXPECT_EQ(OrbitraPushUtility::getVPushConfigAttr("device_token_old"), kit::hexString(token32()));

  // The bind left a behaviour record without the key (the first one, uploaded at once).
  auto manager = orbitra::VPushStatisticsManager::sharedInstance();
  // The second request is the behaviour-log upload. Waiting until the manager stops uploading
  // makes the request list complete before it is scanned.
  ASSERT_TRUE(world.service().waitForRequest(2).has_value());
  ASSERT_TRUE(settle([&] { return !manager->isUploading(); }));
  for (const auto& request : world.service().requests())
    EXPECT_EQ(request.path == "/pushlog" ? request.body.find("push-app-key") : std::string::npos,
              std::string::npos);

  // Once bound, requests go to the channel's own path; tags travel as one JSON array.
  world.service().on("POST", "/rest/2.0/channel/c1",
                     Answer::json(R"({"request_id":"r2","response_params":{"success_amount":1,)"
                                  R"("details":[{"tag":"vip","result":0},{"tag":"a \"b\"","result":3}]}})"));
  // The answer gives "vip" result 0 and the quoted tag result 3, so success_amount is 1 and only
  // the quoted tag is reported as failed.
  push->setTags(
      {"vip", "a \"b\""},
      [&](int amount, const std::vector<std::string>& failed) {
        outcome.tags = {amount, failed};
      },
      failureInto(outcome));
  ASSERT_TRUE(settle([&] { return outcome.tags.has_value(); }));
  EXPECT_EQ(outcome.tags->first, 1);
  EXPECT_EQ(outcome.tags->second, std::vector<std::string>{"a \"b\""});
  requests = channelRequests(world.service());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/rest/2.0/channel/c1");
  fields = formFields(requests[1].body);
  EXPECT_EQ(fields["method"], "settags");
  // The quotes inside the tag are escaped in the JSON array text.
  EXPECT_EQ(fields["tags"], R"(["vip","a \"b\""])");

  // Unbinding forgets the channel, and the path goes back to "channel".
  push->unbindChannel([&] { ++outcome.unbinds; }, failureInto(outcome));
  ASSERT_TRUE(settle([&] { return outcome.unbinds == 1; }));
  EXPECT_FALSE(OrbitraPush::getChannelId());
  EXPECT_FALSE(OrbitraPush::getAppId());
  outcome.tags.reset();
  outcome.failure.reset();
  // delTags runs after the unbind, so it goes to the generic path and meets the bind answer
  // registered there; either callback ends the wait.
  push->delTags(
      {"vip"},
      [&](int amount, const std::vector<std::string>&) {
        outcome.tags = {amount, {}};
      },
      failureInto(outcome));
  // The answer reaches the outcome before the test looks (and before `outcome` goes).
  ASSERT_TRUE(settle([&] { return outcome.tags.has_value() || outcome.failure.has_value(); }));
  requests = channelRequests(world.service());
  // The requests are bind, settags, unbind to c1, then deltags on the generic path.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[2].path, "/rest/2.0/channel/c1");
  EXPECT_EQ(requests[3].path, kChannelPath);
  EXPECT_EQ(formFields(requests[3].body)["method"], "deltags");
  // Behaviour-log uploads still running would outlive the world, so the test lets them finish.
  settle([&] { return !manager->isUploading(); });
}

TEST(PushChannel, ALaterRunBindsWithTheStoredTokenAndTheAccessTokenReplacesTheKey) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  world.service().on("POST", kChannelPath, Answer::json(R"({"response_params":{"channel_id":"c9"}})"));
  auto push = startPush();
  // A device token already stored in the configuration lets the bind go out without
  // registerDeviceToken.
  ASSERT_TRUE(OrbitraPushUtility::setVPushConfigAttr("device_token", "abcdef"));
  OrbitraPush::setAccessToken("channel-access-token");
  // The token is a credential: it stays out of the configuration file.
  EXPECT_FALSE(OrbitraPushUtility::getVPushConfigAttr("access_token"));

  Outcome outcome;
  push->bindChannel([&](const std::string&, const std::string&, const std::string&) { ++outcome.binds; },
                    failureInto(outcome));
  ASSERT_TRUE(settle([&] { return outcome.binds == 1; }));
  const auto fields = formFields(channelRequests(world.service()).at(0).body);
  // With an access token set, the form carries access_token and no apikey.
  EXPECT_EQ(fields.at("access_token"), "channel-access-token");
  EXPECT_EQ(fields.count("apikey"), 0u);
  EXPECT_EQ(fields.at("device_token"), "abcdef");
  EXPECT_EQ(fields.at("is_product"), "2");
  // An answer without error_code is a success; values it lacks stay out.
  EXPECT_EQ(OrbitraPush::getChannelId(), "c9");
  EXPECT_FALSE(OrbitraPush::getAppId());
}

TEST(PushChannel, FailuresReachTheFailureCallback) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  auto push = startPush();
  OrbitraPush::registerDeviceToken(token32());

  struct Case {
    Answer answer;
    int code;
    std::string message;
  };
  // An error_code answer passes its code and message through. A 502 with an HTML body gives 10002
  // and "Network response is null". Both failures are reported for the method "bind".
  const Case cases[] = {
      {Answer::json(R"({"request_id":"r","error_code":30608,"error_msg":"bind relation not found"})"), 30608,
       "bind relation not found"},
      {Answer{502, {}, "<html>bad gateway</html>"}, 10002, "Network response is null"},
  };
  for (const auto& c : cases) {
    world.service().on("POST", kChannelPath, c.answer);
    Outcome outcome;
    push->bindChannel([&](const std::string&, const std::string&, const std::string&) { ++outcome.binds; },
                      failureInto(outcome));
    ASSERT_TRUE(settle([&] { return outcome.failure.has_value(); }));
    EXPECT_EQ(*outcome.failure, std::make_tuple(std::string("bind"), c.code, c.message));
    EXPECT_EQ(outcome.binds, 0);
  }
  // Neither failed bind stored a channel id.
  EXPECT_FALSE(OrbitraPush::getChannelId());
}

TEST(PushChannel, ArgumentErrorsFailAtOnceAndSendNothing) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  auto push = startPush();
  // Each call gets an empty tag or an empty tag list, and names its method in the failure.
  const std::pair<std::function<void(OrbitraPush::FailureResult)>, const char*> cases[] = {
      {[&](auto failure) { push->setTag("", nullptr, failure); }, "set_tag"},
      {[&](auto failure) { push->setTags({}, nullptr, failure); }, "set_tags"},
      {[&](auto failure) { push->delTag("", nullptr, failure); }, "del_tag"},
      {[&](auto failure) { push->delTags({}, nullptr, failure); }, "del_tags"},
  };
  for (const auto& [call, method] : cases) {
    Outcome outcome;
    call(failureInto(outcome));
    // The failure is set during the call itself, before the run loop turns.
    ASSERT_TRUE(outcome.failure.has_value()) << method;
    EXPECT_EQ(*outcome.failure, std::make_tuple(std::string(method), -1, std::string("parameter error")));
  }
  kit::RunLoop::main().fastForward();
  // Even after the loop is drained, nothing has reached the service.
  EXPECT_TRUE(world.service().requests().empty());
}

TEST(PushChannel, WithoutAKeyTheFacadeHasNoPushModule) {
  PushWorld world;
  // With an empty key the facade makes no push module.
  orbitra::Orbitra::initWithApiKey("");
  EXPECT_EQ(orbitra::Orbitra::getPush(), nullptr);
  orbitra::Orbitra::initWithApiKey("k");
  auto first = orbitra::Orbitra::getPush();
  EXPECT_NE(first, nullptr);
  // Later calls and getModule by name return that same instance.
  EXPECT_EQ(orbitra::Orbitra::getPush(), first);
  EXPECT_EQ(orbitra::Orbitra::getModule(std::string("OrbitraPush")), first);
}

TEST(PushChannel, TheKeyMayComeFromTheSettingsInsteadOfTheShippedFile) {
  // This settings text switches DEBUG off, and the key comes from the KESTROVA_PUSH_API_KEY
  // environment variable.
  PushWorld world(R"({"DEBUG": false})");
  ASSERT_TRUE(world.world().started());
  platformtest::ScopedEnvironment key("KESTROVA_PUSH_API_KEY", "key-from-settings");
  world.service().on("POST", kChannelPath, Answer::json(R"({"request_id":"r"})"));
  auto push = startPush();
  int unbinds = 0;
  // A null failure callback is allowed here; only success is awaited.
  push->unbindChannel([&] { ++unbinds; }, nullptr);
  ASSERT_TRUE(settle([&] { return unbinds == 1; }));
  const auto fields = formFields(channelRequests(world.service()).at(0).body);
  EXPECT_EQ(fields.at("method"), "unbind");
  EXPECT_EQ(fields.at("apikey"), "key-from-settings");
  // With DEBUG off no is_product field is sent, while binds in the default world send "2".
  EXPECT_EQ(fields.count("is_product"), 0u);
}

TEST(PushChannel, AnUntrustedServerCertificateFailsTheRequest) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  const std::filesystem::path systemTrust = "/etc/ssl/certs/ca-certificates.crt";
  // The test needs the system trust store file and is skipped where it is absent.
  if (!std::filesystem::exists(systemTrust)) GTEST_SKIP() << "no system trust store";
  // The sample service's own authority is not trusted any more.
  platformtest::ScopedEnvironment trust("KESTROVA_CA_FILE", systemTrust.string());
  world.service().on("POST", kChannelPath, Answer::json(R"({"response_params":{"channel_id":"c1"}})"));
  auto push = startPush();
  OrbitraPush::registerDeviceToken(token32());
  Outcome outcome;
  push->bindChannel([&](const std::string&, const std::string&, const std::string&) { ++outcome.binds; },
                    failureInto(outcome));
  ASSERT_TRUE(settle([&] { return outcome.failure.has_value(); }));
  // A certificate the client does not accept fails the request with 10002, the same code as an
  // unreadable answer.
  EXPECT_EQ(std::get<1>(*outcome.failure), 10002);
  EXPECT_EQ(outcome.binds, 0);
  EXPECT_FALSE(OrbitraPush::getChannelId());
}
