/*
 * Exercises the platform hub and the facade in front of it, against the sample service that
 * PlatformWorld starts on loopback. The hub builds requests with agent, authorization and key
 * headers. It posts the key verification and reads the reply envelope into an error code and
 * message, and holds the key until a successful verification replaces it. The facade hands keys to
 * the hub and to modules made by registered factories, and statistics ask the hub to verify on
 * each hand-over. A last case checks the network test against forced reachability flags.
 */
#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "kit/security/Base64.h"
#include "platform/Orbitra.h"
#include "platform/modules/statistics/OrbitraStatistics.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"

using orbitra::Orbitra;
using orbitra::OrbitraImpl;
using platformtest::PlatformWorld;
using sampleservice::Answer;

namespace {

constexpr char kVerifyPath[] = "/rest/2.0/platform/verify";
const std::string kKey = "k3y4T3st0nly0123456789ab";

}  // namespace

TEST(OrbitraHub, RequestBuilderSendsTheAgentHeadersAndEscapesTheAddress) {
  PlatformWorld world;
  const std::string longKey(40, 'Z');
  auto request = OrbitraImpl::defaultOrbitraImpl()->createUrlRequest(
      "https://host.example/a b/user?requester=user:x y&z=1", longKey);
  ASSERT_TRUE(request);
  // Only spaces are escaped, as %20; the ':' and '&' of the query pass through as they are.
  EXPECT_EQ(request->url(), "https://host.example/a%20b/user?requester=user:x%20y&z=1");
  EXPECT_DOUBLE_EQ(request->timeout(), 50);
  const kit::HttpHeaders& headers = request->headers();
  // The four headers come in a fixed order, so the test reads them by index.
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Accept-Encoding", "gzip, deflate"}));
  EXPECT_EQ(headers[1].first, "authorization");
  EXPECT_EQ(headers[2], (std::pair<std::string, std::string>{"X-Orbitra-Agent", "platform=ios"}));
  EXPECT_EQ(headers[3], (std::pair<std::string, std::string>{"ak", longKey}));

  // A long key gives a Base64 text of more than 64 characters, still on one line.
  const std::string& authorization = headers[1].second;
  ASSERT_EQ(authorization.rfind("Basic ", 0), 0u);
  EXPECT_GT(authorization.size(), 6u + 64u);
  EXPECT_EQ(authorization.find_first_of("\r\n"), std::string::npos);
  // The Basic credential decodes to "Application:" followed by the key.
  EXPECT_EQ(kit::toString(*kit::base64Decode(authorization.substr(6))), "Application:" + longKey);

  // A missing address, or text that does not parse as a URL, yields no request.
  EXPECT_FALSE(OrbitraImpl::defaultOrbitraImpl()->createUrlRequest(std::nullopt, kKey));
  EXPECT_FALSE(OrbitraImpl::defaultOrbitraImpl()->createUrlRequest("no address at all", kKey));
}

TEST(OrbitraHub, VerificationReadsTheReplyEnvelope) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  ASSERT_TRUE(Orbitra::initWithApiKey(kKey));
  struct Case {
    const char* reply;
    int errorCode;
    std::optional<std::string> message;
  };
  // On success the message is the request_id; on an error it is the error_msg. A reply without
  // error_code counts as 0. A reply that is a JSON array, or not JSON at all, gives -1 and no
  // message.
  const Case cases[] = {
      {R"({"error_code":0,"request_id":"req-1"})", 0, "req-1"},
      {R"({"request_id":"req-2","response_params":{}})", 0, "req-2"},
      {R"({"error_code":110,"error_msg":"Access token invalid"})", 110, "Access token invalid"},
      {R"(["not","an","object"])", -1, std::nullopt},
      {"<html>busy</html>", -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    world.service().on("POST", kVerifyPath, Answer::json(c.reply));
    const auto response = OrbitraImpl::defaultOrbitraImpl()->verifyApiKeyRequest();
    EXPECT_EQ(response.errorCode, c.errorCode);
    EXPECT_EQ(response.message, c.message);
  }
  // front() is the first of the five verifications; each one is sent with the same method, query,
  // body and headers.
  const auto sent = world.service().requests().front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.scheme, "https");
  EXPECT_EQ(sent.query, "method=verifyAk");
  EXPECT_EQ(sent.body, "{}");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("X-Orbitra-Agent"), "platform=ios");
  EXPECT_EQ(sent.header("ak"), kKey);
  EXPECT_EQ(sent.header("authorization"), OrbitraImpl::createAuthorization(kKey));
}

TEST(OrbitraHub, VerificationWithoutAServerReportsTheTransportError) {
  PlatformWorld world;
  // The service is stopped before anything is sent, so the request can only fail in transport.
  Orbitra::initWithApiKey(kKey);
  world.service().stop();
  const auto response = OrbitraImpl::defaultOrbitraImpl()->verifyApiKeyRequest();
  // The test expects the transport code -1004 together with some message text.
  EXPECT_EQ(response.errorCode, -1004);
  EXPECT_TRUE(response.message.has_value());
}

TEST(OrbitraFacade, KeyHandOverAndModulesWithoutAKey) {
  PlatformWorld world;
  // Before any key, the facade refuses an absent one and reports an empty key.
  EXPECT_FALSE(Orbitra::initWithApiKey(std::nullopt));
  EXPECT_EQ(Orbitra::getApiKey(), "");
  EXPECT_TRUE(Orbitra::initWithApiKey(kKey));
  // Until a verification succeeds, verifyApiKey gives back the key that was handed over.
  EXPECT_EQ(OrbitraImpl::defaultOrbitraImpl()->verifyApiKey(), kKey);
  EXPECT_FALSE(Orbitra::initWithApiKey(std::nullopt));
  EXPECT_EQ(Orbitra::getApiKey(), kKey);

  // The facade accepts an empty key, yet while it is in force getPush and getStatistics yield
  // nothing.
  EXPECT_TRUE(Orbitra::initWithApiKey(""));
  EXPECT_EQ(OrbitraImpl::getApiKey(), kKey);  // the hub ignores an empty key
  EXPECT_FALSE(Orbitra::getPush());
  EXPECT_FALSE(Orbitra::getStatistics());

  struct Probe : orbitra::IModule {
    std::string key;
    void setApiKey(const std::string& apiKey) override { key = apiKey; }
  };
  auto probe = std::make_shared<Probe>();
  // The factory passes the key on and returns the shared probe. With the empty key still in force,
  // getPush yields nothing while getModule by name already returns the probe. The next hand-over
  // of kKey makes getPush return it with its key set.
  Orbitra::registerModule("OrbitraPush", [probe](const std::string& apiKey) {
    probe->setApiKey(apiKey);
    return probe;
  });
  EXPECT_FALSE(Orbitra::getPush());
  EXPECT_EQ(Orbitra::getModule("OrbitraPush"), probe);
  EXPECT_FALSE(Orbitra::getModule("NoSuchModule"));
  EXPECT_FALSE(Orbitra::getModule(std::nullopt));
  Orbitra::initWithApiKey(kKey);
  EXPECT_EQ(Orbitra::getPush(), probe);
  EXPECT_EQ(probe->key, kKey);
}

TEST(OrbitraFacade, StatisticsVerifyTheKeyOncePerHandOver) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("POST", kVerifyPath, Answer::json(R"({"error_code":0,"request_id":"r"})"));
  Orbitra::initWithApiKey(kKey);
  // getStatistics makes one instance and returns the same one later. Making it starts an
  // asynchronous verification, so the loop runs until the instance reports verified.
  auto statistics = Orbitra::getStatistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(Orbitra::getStatistics(), statistics);
  auto hub = OrbitraImpl::defaultOrbitraImpl();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return statistics->verified(); }));
  // The hub holds the verification time in whole seconds.
  EXPECT_EQ(hub->verifyApiKey(), "1425546420");
  // One verification so far; the second hand-over followed by getStatistics has to send another.
  EXPECT_EQ(world.service().requests().size(), 1u);

  Orbitra::initWithApiKey(kKey);
  Orbitra::getStatistics();
  ASSERT_TRUE(world.service().waitForRequest(2).has_value());
  EXPECT_EQ(world.service().requests().size(), 2u);
}

TEST(OrbitraFacade, ARefusedKeyLeavesStatisticsOffEvenAfterANewHandOver) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  // An error_code reply refuses the key. Statistics stay unverified and the hub keeps the key
  // itself rather than a time.
  world.service().on("POST", kVerifyPath, Answer::json(R"({"error_code":110,"error_msg":"bad key"})"));
  Orbitra::initWithApiKey(kKey);
  auto statistics = Orbitra::getStatistics();
  ASSERT_TRUE(world.service().waitForRequest(1));
  Orbitra::initWithApiKey(kKey);
  // fastForward drains the run loop, so work started by the second hand-over has finished before
  // the checks.
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(statistics->verified());
  EXPECT_EQ(OrbitraImpl::defaultOrbitraImpl()->verifyApiKey(), kKey);
}

TEST(OrbitraHub, AVerificationAnsweredAfterTheHubWasDroppedTellsNobody) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("POST", kVerifyPath, Answer::json(R"({"error_code":0,"request_id":"r"})"));
  // The reply is held back so the hub can be dropped while its exchange is still in flight.
  world.service().stall("POST", kVerifyPath);
  ASSERT_TRUE(OrbitraImpl::setApiKey(kKey));
  auto hub = OrbitraImpl::defaultOrbitraImpl();
  int told = 0;
  // The observer counts calls; it must stay at 0 because the hub it was added to is gone by the
  // time the answer arrives.
  hub->addVerifyApiKeyObserver([&](const std::string&, const std::optional<std::string>&) { ++told; });
  hub->asyncVerifyApiKey();
  ASSERT_TRUE(world.service().waitForRequest(1).has_value());

  // The weak pointer shows when the exchange releases the last reference to the old hub.
  std::weak_ptr<OrbitraImpl> dropped = hub;
  OrbitraImpl::resetForTesting();
  hub.reset();
  world.service().releaseStalled();
  // The exchange holds the hub only while it runs; once it lets go, its answer has been handed on.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return dropped.expired(); }));
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(told, 0);
  // The fresh default hub made after the reset starts with no verified key.
  EXPECT_EQ(OrbitraImpl::defaultOrbitraImpl()->verifyApiKey(), std::nullopt);
}

TEST(OrbitraHub, RegisteringAUserPostsItsTokenAsRequester) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  Orbitra::initWithApiKey(kKey);
  // The token goes into the query as requester=user:<token>, with an empty JSON body.
  OrbitraImpl::registerUser("tok-42");
  const auto sent = world.service().waitForRequest(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->path, "/rest/2.0/platform/user");
  EXPECT_EQ(sent->query, "requester=user:tok-42");
  EXPECT_EQ(sent->body, "{}");
  EXPECT_EQ(sent->header("ak"), kKey);
}

TEST(OrbitraHub, NetworkCheckNeedsTheReachableFlag) {
  using R = kit::Reachability;
  struct Case {
    std::optional<uint32_t> flags;
    bool available;
  };
  // The network is available only when kReachable is set and, if a connection is required, it is
  // also transient. No flags at all means unavailable.
  const Case cases[] = {
      {std::nullopt, false},
      {0u, false},
      {R::kConnectionRequired, false},
      {R::kTransientConnection, false},
      {R::kReachable, true},
      {R::kReachable | R::kConnectionRequired, false},
      {R::kReachable | R::kConnectionRequired | R::kTransientConnection, true},
  };
  for (const auto& c : cases) {
    R::forceFlags(c.flags);
    // 99 is printed only to tell the no-flags case apart in a failure message.
    EXPECT_EQ(orbitra::CommonUtilitits::isNetworkConnectionAvailable(), c.available) << c.flags.value_or(99);
  }
  // This test has no PlatformWorld to clear the forced flags, so it clears them itself for later
  // tests.
  R::forceFlags(std::nullopt);
}
