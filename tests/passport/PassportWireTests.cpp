/*
 * Checks that the passport client reaches its services only over HTTPS. Every endpoint address and
 * every host base in each environment's interface table must start with https. A live fillUname
 * call against the sample service must go out over https, must fail rather than follow a 307 to
 * plain http, and must send no request when the CA file cannot validate the server. The fixture's
 * members are built in declaration order, so the device resets the hub before the server sets its
 * app id, template and key.
 */
#include <gtest/gtest.h>

#include "PassportTestSupport.h"
#include "kit/dispatch/Dispatch.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORULoginService.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportHosts.h"
#include "sample-service/SampleService.h"

using namespace koru;
using sampleservice::Answer;

namespace {

// The service's answer when the user name was filled in.
constexpr const char* kFilled =
    R"({"errno":110000,"uid":"42","uname":"zhang","vruss":"V2","ptoken":"P","displayname":"z"})";

}  // namespace

// Environments 1, 2 and 3 each get a fresh table, and SCOPED_TRACE tags any failure with the
// environment number.
TEST(PassportWire, NativeServicesAndPagesAreHttpsInEveryEnvironment) {
  for (long environment : {1L, 2L, 3L}) {
    SCOPED_TRACE(environment);
    KORUInterfaceFactory table(environment);
    // Each field is an optional string, so the ASSERT_TRUE below stops on an unset address before
    // it is dereferenced.
    const std::vector<std::optional<std::string>> addresses{
        table.oauth_url,        table.qrcodeLoginApp2PcUrl, table.qrcodeLoginPc2AppUrl, table.smsGetLoginUrl,
        table.deviceIdRegUrl,   table.deviceIdForceRegUrl,  table.deviceIdLoginUrl,     table.deviceIdInfoUrl,
        table.dynamicPassUrl,   table.uploadPortraitUrl,    table.getPortraitUrl,       table.fillUnameUrl,
        table.bindTelephoneUrl, table.reloginUrl,           table.fillAccountDomain,    table.fillaccount_url,
        table.sinaSSOLoginUrl,
    };
    for (const auto& address : addresses) {
      ASSERT_TRUE(address);
      EXPECT_EQ(address->rfind("https://", 0), 0u) << *address;
    }
    for (PassportHostKind kind : {PassportHostKind::passport, PassportHostKind::wap,
                                  PassportHostKind::deviceId, PassportHostKind::passportSsl}) {
      // The same prefix check for the base URL that passportBaseURL builds for each host kind in
      // this environment.
      EXPECT_EQ(passportBaseURL(kind, environment).rfind("https://", 0), 0u);
    }
  }
  // The paths stay as they were.
  EXPECT_EQ(KORUInterfaceFactory(1).reloginUrl, "https://passport.varno.example/v2/koru/login");
  EXPECT_EQ(KORUInterfaceFactory(2).deviceIdLoginUrl,
            "https://devid.rd.varno.example:8080/zeraz/device/login");

  // The URL factory reads the shared hub, so a device is made first to reset the hub's
  // configuration before environment 1 is set on it.
  passporttest::PassportDevice device;
  KORUMainManager::sharedManager().setEnvironmentType(1);
  EXPECT_EQ(KORUURLFactory::factory().getUrlStringByPath("/passport/login"),
            "https://wappass.varno.example/passport/login");
}

// Members are built top to bottom: the device resets hub and factory, then the server sets the
// host and CA variables and the hub's app id, template and key, and the login service comes last.
class PassportWireTest : public ::testing::Test {
 protected:
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  sampleservice::SampleService& service = server.service;
  KORULoginService login;

  // done records that either callback ran, completed tells which one ran, and reply keeps what
  // that callback was given.
  struct Outcome {
    bool done = false;
    bool completed = false;
    kit::Value reply;
  };
  // The returned callback writes into outcome by reference, so outcome must outlive the request;
  // completed is fixed at creation to tell the success path from the failure path.
  KORULoginService::Callback finish(Outcome& outcome, bool completed) {
    return [&outcome, completed](const kit::Value& reply) { outcome = {true, completed, reply}; };
  }
  // Each call returns a new model with a uid and three token fields, so one step cannot change
  // what the next one sends.
  std::shared_ptr<KORULoginModel> model() {
    auto m = std::make_shared<KORULoginModel>();
    m->uid = "42";
    m->vruss = "V-secret";
    m->ptoken = "P-secret";
    m->stoken = "S-secret";
    return m;
  }
};

TEST_F(PassportWireTest, ServicesGoOverValidatedHttpsAndNeverFollowARedirectToPlainHttp) {
  // Without a running service every later step could only wait and fail, so the test stops here
  // and prints the service's error.
  ASSERT_TRUE(server.started()) << service.lastError();
  service.on("POST", "/v2/koru/center/filluname", Answer::json(kFilled));
  Outcome direct;
  // fillUname only reports whether the request was sent; the outcome arrives later through the
  // main run loop.
  ASSERT_TRUE(login.fillUname("zhang", model(), finish(direct, true), finish(direct, false)));
  // ASSERT_TRUE around runUntil makes a reply that never comes fail the test instead of checking
  // an empty outcome.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return direct.done; }));
  EXPECT_TRUE(direct.completed) << direct.reply.dump();
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].scheme, "https");

  // The tokens never leave over plain http, not even on the service's own say-so.
  service.clearRequests();
  // The 307 points at the service's plain-http side with the same path.
  service.on("POST", "/v2/koru/center/filluname",
             Answer{307, {{"Location", service.httpBase() + "/v2/koru/center/filluname"}}, ""});
  Outcome redirected;
  ASSERT_TRUE(login.fillUname("zhang", model(), finish(redirected, true), finish(redirected, false)));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return redirected.done; }));
  EXPECT_FALSE(redirected.completed);
  // Every recorded request, including any request that followed the redirect, must have come in
  // over https.
  for (const auto& request : service.requests()) EXPECT_EQ(request.scheme, "https") << request.path;

  // A server whose certificate is not trusted gets nothing but the handshake.
  testsupport::ScopedEnvironment untrusted("KESTROVA_CA_FILE", "/nonexistent/ca.pem");
  // The scoped variable above points the CA file at a path that does not exist for the rest of the
  // test, replacing the server's CA.
  service.clearRequests();
  service.on("POST", "/v2/koru/center/filluname", Answer::json(kFilled));
  Outcome refused;
  ASSERT_TRUE(login.fillUname("zhang", model(), finish(refused, true), finish(refused, false)));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return refused.done; }));
  EXPECT_FALSE(refused.completed);
  // No request reached any handler, because the connection ends before HTTP.
  EXPECT_TRUE(service.requests().empty());
}
