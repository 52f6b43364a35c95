// Device-id registration and login against the sample service, and the native login helpers.
#include <gtest/gtest.h>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "passport/KORUEncryptionHelper.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportTestSupport.h"
#include "passport/TestKeyPair.h"
#include "sample-service/SampleService.h"

namespace {

using koru::KORULoginService;
using koru::KORUMainManager;
using sampleservice::Answer;

// Runs device-id login against a local sample service; each test points the device host at the
// service's HTTPS port and its CA file through scoped environment variables.
class DeviceLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every later step talks to this service, so the test stops here if it cannot start.
    ASSERT_TRUE(service.start()) << service.lastError();
    koru::KORUInterfaceFactory::resetFactoryForTesting();
    // These four values go into the registration and login bodies checked by the tests.
    hub.setTpl(std::string("kestrova"));
    hub.setImei(std::string("860000000000001"));
    hub.setDeviceIdEncryptKey(std::string("0123456789abcdef"));
    hub.setPackageSign(std::string("sign"));
  }
  void TearDown() override {
    service.stop();
    // Resetting the factory again keeps the interfaces built for this service from leaking into
    // the next test.
    koru::KORUInterfaceFactory::resetFactoryForTesting();
  }

  struct Outcome {
    bool done = false;
    bool completed = false;
    kit::Value reply;
  };
  // Starts one device-id login through the shared manager and spins the main run loop until either
  // callback has filled `outcome`; both callbacks capture it by reference, so one must fire before
  // this returns.
  Outcome run() {
    Outcome outcome;
    hub.loginService().loginWithDeviceId(
        [&](const kit::Value& reply) {
          outcome = {true, true, reply};
        },
        [&](const kit::Value& reply) {
          outcome = {true, false, reply};
        });
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return outcome.done; }));
    return outcome;
  }
  // Body of the last request made to `path`, or "" when none was.
  std::string lastBody(const std::string& path) const {
    std::string body;
    for (const auto& request : service.requests()) {
      if (request.path == path) body = request.body;
    }
    return body;
  }
  // The stored device token, or "" when none is stored.
  std::string token() { return koru::KORULoginShareService::sharedInstance().readDeviceToken().value_or(""); }

  passporttest::PassportDevice device;
  sampleservice::SampleService service;
  // Set to port 0 for the fixture's lifetime; each test overrides it with the service's real port
  // for its own scope.
  testsupport::ScopedEnvironment host{"KESTROVA_PASSPORT_DEVICE_HOST", "127.0.0.1:0"};
  KORUMainManager& hub = KORUMainManager::sharedManager();
};

TEST_F(DeviceLoginTest, RegistrationThenLoginWithTheIssuedToken) {
  testsupport::ScopedEnvironment port("KESTROVA_PASSPORT_DEVICE_HOST",
                                      "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  service.on("POST", "/zeraz/device/reg",
             Answer::json(R"({"error_code":0,"device_token":"T1","uid":"9","vruss":"s1"})"));
  auto registered = run();
  EXPECT_TRUE(registered.completed);
  EXPECT_EQ(token(), "T1");
  ASSERT_NE(hub.currentLoginModel(), nullptr);
  EXPECT_EQ(hub.currentLoginModel()->uid, "9");
  // A prefix test: rfind from position 0 matches only at the start of the body.
  EXPECT_EQ(lastBody("/zeraz/device/reg").rfind("ptpl=kestrova&device_id=", 0), 0u);
  EXPECT_NE(lastBody("/zeraz/device/reg").find("&package_sign=sign&device_info=os_version%3D"),
            std::string::npos);

  // Surrounding whitespace in the reply does not stop it from being parsed.
  service.on("POST", "/zeraz/device/login", Answer::json(" {\"uid\":\"9\",\"vruss\":\"s2\"}\n"));
  auto logged = run();
  EXPECT_TRUE(logged.completed);
  EXPECT_EQ(hub.currentLoginModel()->vruss, "s2");
  const std::string body = lastBody("/zeraz/device/login");
  // The login sends the token issued by the registration, and the body carries neither a signature
  // nor an app id.
  EXPECT_NE(body.find("&device_token=T1&package_sign=sign"), std::string::npos);
  EXPECT_EQ(body.find("sig="), std::string::npos);
  EXPECT_EQ(body.find("appid="), std::string::npos);

  // Any error code fails a login, even 0; an empty answer gives null and stores nothing.
  service.on("POST", "/zeraz/device/login", Answer::json(R"({"error_code":0,"uid":"10","vruss":"x"})"));
  auto refused = run();
  EXPECT_FALSE(refused.completed);
  EXPECT_EQ(refused.reply["error_code"], 0);
  service.on("POST", "/zeraz/device/login", Answer{200, {}, ""});
  auto empty = run();
  EXPECT_FALSE(empty.completed);
  EXPECT_TRUE(empty.reply.is_null());
  // Neither failure replaced the account from the first login.
  EXPECT_EQ(hub.currentLoginModel()->uid, "9");
}

TEST_F(DeviceLoginTest, ForcedRegistrationOnlyWhenAllowed) {
  testsupport::ScopedEnvironment port("KESTROVA_PASSPORT_DEVICE_HOST",
                                      "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  service.on("POST", "/zeraz/device/reg", Answer::json(R"({"error_code":104,"force_reg_token":"F%2B"})"));
  service.on("POST", "/zeraz/device/forcereg",
             Answer::json(R"({"error_code":0,"device_token":"T2","uid":"11","vruss":"s"})"));
  // Error 104 with a force token fails the login as long as forced registration is off, and no
  // forcereg request is made.
  auto refused = run();
  EXPECT_FALSE(refused.completed);
  EXPECT_EQ(refused.reply["error_code"], 104);
  EXPECT_EQ(lastBody("/zeraz/device/forcereg"), "");

  hub.setDeviceIdLoginForceReg(true);
  auto forced = run();
  EXPECT_TRUE(forced.completed);
  EXPECT_EQ(token(), "T2");
  // The force token goes as it came.
  EXPECT_NE(lastBody("/zeraz/device/forcereg").find("&force_reg_token=F%2B&device_info="), std::string::npos);
}

TEST_F(DeviceLoginTest, AServiceGoneBeforeTheAnswerCallsNobody) {
  testsupport::ScopedEnvironment port("KESTROVA_PASSPORT_DEVICE_HOST",
                                      "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  // Both paths answer, but the answers are held back until releaseStalled, so the service can be
  // destroyed while a request is in flight.
  for (const char* path : {"/zeraz/device/reg", "/zeraz/device/login"}) {
    service.on("POST", path, Answer::json(R"({"error_code":0,"device_token":"T1","uid":"9","vruss":"s1"})"));
    service.stall("POST", path);
  }
  // A service of its own, not the manager's, so the test can destroy it.
  auto login = std::make_unique<KORULoginService>();
  int calls = 0;
  // Each lambda holds a copy, so the weak pointer below expires only once both callbacks have been
  // destroyed.
  auto held = std::make_shared<int>();  // lives as long as the callbacks do
  std::weak_ptr<int> callbacks = held;
  login->loginWithDeviceId([&calls, held](const kit::Value&) { ++calls; },
                           [&calls, held](const kit::Value&) { ++calls; });
  held.reset();
  // Waits until the request has reached the server before dropping the service.
  ASSERT_TRUE(service.waitForRequest(1).has_value());
  login.reset();
  service.releaseStalled();
  // The callbacks go with the reply, once it has been handed to the main queue and dropped there.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return callbacks.expired(); }));
  EXPECT_EQ(calls, 0);
}

TEST_F(DeviceLoginTest, RepliesWithoutATicketOrWithOddCodesNeverLeaveAnAccount) {
  testsupport::ScopedEnvironment port("KESTROVA_PASSPORT_DEVICE_HOST",
                                      "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  struct Case {
    std::string reply;
    bool completed;
  };
  const Case cases[] = {
      // Registered, but the reply holds no ticket: no current account comes of it.
      {R"({"error_code":0,"device_token":"T1","uid":"9"})", true},
      {R"({"error_code":0.5,"device_token":"T1","uid":"9","vruss":"s1"})", false},
      {R"({"error_code":"0abc","device_token":"T1","uid":"9","vruss":"s1"})", false},
      {R"({"error_code":1e19,"device_token":"T1","uid":"9","vruss":"s1"})", false},
      {deep, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 60));
    service.on("POST", "/zeraz/device/reg", Answer::json(c.reply));
    auto outcome = run();
    EXPECT_EQ(outcome.completed, c.completed);
    // The fixture's manager starts without an account, and none of these replies may set one.
    EXPECT_EQ(hub.currentLoginModel(), nullptr);
  }
}

TEST(NativeLoginHelpersTest, Trim4JSON) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {"}", std::nullopt},
      {std::string("{\"a\":1}\0\0\x05", 10), "{\"a\":1}"},
      {"{\"a\":1", std::nullopt},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(KORULoginService::trim4JSON(input), expected);
}

TEST(NativeLoginHelpersTest, ReloginNeedsStoredInformation) {
  passporttest::PassportDevice device;
  KORULoginService service;
  bool called = false;
  // With nothing stored for uid 77, each call returns false straight away.
  EXPECT_FALSE(service.reloginWithUid(
      "77", [&] { called = true; }, [&] { called = true; }));
  EXPECT_FALSE(service.loginWithUid("77", "", nullptr, nullptr));
  EXPECT_FALSE(service.loginGetDypass(std::nullopt, nullptr, nullptr));
  // Drains queued work to confirm that no callback was posted for later either.
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(called);
}

}  // namespace

namespace {

TEST(SmsLoginTest, EncryptedParametersAndAesReply) {
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  auto& service = server.service;
  ASSERT_TRUE(server.started()) << service.lastError();
  KORULoginService login;
  const std::string pem = passporttest::makeKeyPair(device.dir().path()).certPem;
  // With the certificate already on disk the login needs no download and goes straight to the
  // login request.
  ASSERT_TRUE(koru::KORUEncryptionHelper::saveCert(pem, login.certPath()));
  const std::string key = "0123456789abcdef";
  koru::KORUEncryptionHelper::sharedInstance().setAESKey(key);

  // The reply's account, zero-filled to whole blocks as the server's unpadded cipher leaves it.
  const std::string account = R"({"uid":"8","vruss":"v","ptoken":"p","displayname":"d"})";
  // The account is 54 bytes, so the size is (54 / 16 + 1) * 16 = 64 with ten zero bytes; the
  // formula adds a whole block even when the length is already a multiple of 16.
  const auto cipher = kit::aesCbcEncrypt(
      kit::zeroFilled(kit::toBytes(account), (account.size() / 16 + 1) * 16), kit::toBytes(key),
      kit::toBytes(koru::KORUEncryptionHelper::reverse(key)), kit::AesPadding::none);
  ASSERT_TRUE(cipher.has_value());
  service.on("POST", "/v2/koru/login",
             Answer::json(kit::Value({{"errno", "0"}, {"userinfo", kit::base64Encode(*cipher)}}).dump()));

  int notified = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      koru::kLoginSucceedNotification, [&](const kit::Notification&) { ++notified; });
  bool done = false;
  kit::Value result;
  // An empty code is refused with false before anything is sent.
  EXPECT_FALSE(login.loginWithDypass("", "13800138000", nullptr, nullptr));
  ASSERT_TRUE(login.loginWithDypass(
      "123456", "13800138000",
      [&](const kit::Value& reply) {
        done = true;
        result = reply;
      },
      [&](const kit::Value& reply) {
        done = true;
        result = reply;
      }));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
  EXPECT_EQ(
      result,
      kit::Value({{"errno", "0"}, {"uid", "8"}, {"vruss", "v"}, {"ptoken", "p"}, {"displayname", "d"}}));
  EXPECT_EQ(notified, 1);
  const std::string body = service.requests().back().body;
  EXPECT_NE(body.find("crypttype=6"), std::string::npos);
  EXPECT_NE(body.find("userinfo="), std::string::npos);
  // The password never travels in the clear.
  EXPECT_EQ(body.find("123456"), std::string::npos);
  kit::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(SmsLoginTest, AServiceGoneWhileTheCertificateDownloadsSendsAndCallsNothing) {
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  auto& service = server.service;
  ASSERT_TRUE(server.started()) << service.lastError();
  testsupport::ScopedEnvironment sslHost("KESTROVA_PASSPORT_HTTPS_HOST",
                                         "127.0.0.1:" + std::to_string(service.httpsPort()));
  const std::string pem = passporttest::makeKeyPair(device.dir().path()).certPem;
  koru::KORUEncryptionHelper::sharedInstance().setAESKey("0123456789abcdef");
  // The only answer is the certificate, and it is stalled so the service can be destroyed during
  // the download.
  service.on("GET", "/sslcrypt/get_last_cert", Answer::json(kit::Value{{"cert", pem}}.dump()));
  service.stall("GET", "/sslcrypt/get_last_cert");

  auto login = std::make_unique<KORULoginService>();
  const std::string certPath = login->certPath();
  ASSERT_FALSE(koru::KORUEncryptionHelper::certExistedByFilePath(certPath));
  int calls = 0;
  auto held = std::make_shared<int>();  // lives as long as the callbacks do
  std::weak_ptr<int> callbacks = held;
  // Returns true because the download has started, even though no login has been sent yet.
  ASSERT_TRUE(login->loginWithDypass(
      "123456", "13800138000", [&calls, held](const kit::Value&) { ++calls; },
      [&calls, held](const kit::Value&) { ++calls; }));
  held.reset();
  ASSERT_TRUE(service.waitForRequest(1).has_value());
  login.reset();
  service.releaseStalled();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return callbacks.expired(); }));
  EXPECT_EQ(calls, 0);
  // The certificate is kept for the next login; no login went out.
  EXPECT_TRUE(koru::KORUEncryptionHelper::certExistedByFilePath(certPath));
  // Every recorded request is the certificate download.
  for (const auto& request : service.requests()) EXPECT_EQ(request.path, "/sslcrypt/get_last_cert");
}

}  // namespace
