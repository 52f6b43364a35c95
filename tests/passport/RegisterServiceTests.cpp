// The SMS registration question against the sample service.
#include <gtest/gtest.h>

#include "kit/dispatch/Dispatch.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUMainManager.h"
#include "passport/KORURegisterService.h"
#include "passport/KORUStrings.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"

namespace {

using koru::KORURegisterService;
using sampleservice::Answer;

// The fixture builds the device, then the server, so the hub already holds app id 1, template
// kestrova and the signing key when a request is built.
class RegisterServiceTest : public ::testing::Test {
 protected:
  // Checking in SetUp stops each test before it sends anything if the service could not start.
  void SetUp() override { ASSERT_TRUE(server.started()) << service.lastError(); }
  // Cancelling at the end drops the callbacks of requests that are still open, so none of them can
  // fire into an Outcome of a finished test.
  void TearDown() override { register_->cancelAllRequest(); }

  struct Outcome {
    int completions = 0;
    int errors = 0;
    kit::Value reply;
  };
  // Sends one SMS registration with the given text. Success bumps completions and an error bumps
  // errors, and either one stores the reply. outcome is captured by reference and must outlive the
  // request.
  void ask(const std::string& text, Outcome& outcome) {
    register_->registerAtOnceWithSMSContent(
        text,
        [&outcome](const kit::Value& reply) {
          ++outcome.completions;
          outcome.reply = reply;
        },
        [&outcome](const kit::Value& reply) {
          ++outcome.errors;
          outcome.reply = reply;
        });
  }

  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  sampleservice::SampleService& service = server.service;
  koru::KORUMainManager& hub = koru::KORUMainManager::sharedManager();
  std::shared_ptr<KORURegisterService> register_ = std::make_shared<KORURegisterService>();
};

TEST_F(RegisterServiceTest, SignsTheEncodedBodyAndRoutesByErrno) {
  struct Case {
    Answer answer;
    bool completed;
    kit::Value reply;
  };
  // A string errno other than 0 goes to the error callback. A reply with no errno or with errno 0
  // completes. An empty 200 body fails with a null reply.
  const std::vector<Case> cases = {
      {Answer::json(R"({"errno":"2","errmsg":"wait"})"), false, {{"errno", "2"}, {"errmsg", "wait"}}},
      {Answer::json(R"({"uid":"5","vruss":"s"})"), true, {{"uid", "5"}, {"vruss", "s"}}},
      {Answer::json(R"({"errno":0,"uid":"5"})"), true, {{"errno", 0}, {"uid", "5"}}},
      {Answer{200, {}, ""}, false, nullptr},
  };
  for (const auto& c : cases) {
    service.on("POST", "/v2/koru/smsgetlogin", c.answer);
    Outcome outcome;
    ask("注册,kestrova", outcome);
    // Waits for whichever callback comes first.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return outcome.completions + outcome.errors > 0; }));
    EXPECT_EQ(outcome.completions, c.completed ? 1 : 0) << c.answer.body;
    EXPECT_EQ(outcome.reply, c.reply) << c.answer.body;
  }
  // Fields are in alphabetical order and the SMS text is URL-encoded, so its comma becomes %2C.
  const std::string body = "appid=1&sms=" + koru::urlEncode("注册,kestrova") + "&tpl=kestrova";
  EXPECT_NE(body.find("%2C"), std::string::npos);
  // The sig is the MD5 of the body with the app key appended as sign_key. Only the last request is
  // checked, but every case sends the same text.
  EXPECT_EQ(service.requests().back().body,
            body + "&sig=" + koru::md5Encrypt(body + "&sign_key=0123456789abcdef0123456789abcdef"));
  // All four answered requests have left the open list.
  EXPECT_EQ(register_->openRequestCount(), 0u);
}

TEST_F(RegisterServiceTest, OpenQuestionsKeepTheirOwnCallbacksAndCancelDropsThem) {
  // stall holds requests to this path unanswered until releaseStalled.
  service.stall("POST", "/v2/koru/smsgetlogin");
  Outcome first, second;
  ask("a", first);
  ask("b", second);
  // Waits until at least one question has reached the service; both must already count as open.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !service.requests().empty(); }));
  EXPECT_EQ(register_->openRequestCount(), 2u);
  // cancelRequest empties the open list while both questions are still pending.
  register_->cancelRequest();
  EXPECT_EQ(register_->openRequestCount(), 0u);
  // Releasing the held requests lets their answers arrive, and the cancelled questions must ignore
  // them.
  service.releaseStalled();

  service.on("POST", "/v2/koru/smsgetlogin", Answer::json(R"({"errno":0,"uid":"5"})"));
  Outcome third;
  ask("c", third);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return third.completions > 0; }));
  // Draining the main loop gives any late callback of the first two questions a chance to run
  // before the check.
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(first.completions + first.errors + second.completions + second.errors, 0);
  EXPECT_EQ(third.completions, 1);
}

TEST_F(RegisterServiceTest, TransportFailureCarriesANumericErrno) {
  // With the service stopped the connection fails before any HTTP answer.
  service.stop();
  Outcome outcome;
  ask("a", outcome);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return outcome.errors > 0; }));
  ASSERT_TRUE(outcome.reply.is_object());
  // For a transport failure the error reply carries errno as a number rather than a string.
  EXPECT_TRUE(outcome.reply["errno"].is_number());
  EXPECT_TRUE(outcome.reply.contains("errmsg"));
  // registerService gives the same value each time it is asked.
  EXPECT_EQ(hub.registerService(), hub.registerService());
}

}  // namespace
