// The passport's readers fed as a hostile or careless server would: nested without end, numbers
// out of every range, codes that only look like success, and a login that has no randomness.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "passport/KORUEncryptionHelper.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULoginService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUMonitorWindow.h"
#include "passport/KORUXmlDictionary.h"
#include "passport/PassportTestSupport.h"
#include "passport/TestKeyPair.h"
#include "sample-service/SampleService.h"

namespace {

using koru::KORULoginService;
using koru::KORUXmlDictionary;
using sampleservice::Answer;

// Builds `depth` opening brackets followed by as many closing ones. For example, deepJSON(2) is
// "[[]]". The text is valid JSON, so the only thing it tests is nesting depth.
std::string deepJSON(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Wraps the single text "x" in `depth` nested <a> elements, so deepXML(2) is "<a><a>x</a></a>".
// Each level adds 3 bytes to open and 4 to close, so reserving 8 per level covers the whole
// string.
std::string deepXML(std::size_t depth) {
  std::string xml;
  xml.reserve(depth * 8);
  for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
  xml += "x";
  for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

TEST(PassportJsonReader, RefusesTextNestedTooDeep) {
  // Both readers, the string one and the byte one, must return no value at 60000 levels rather
  // than run out of stack. The 100-level case shows that ordinary nesting still parses, so the
  // limit lies somewhere between the two.
  EXPECT_FALSE(koru::KORUJSONUtility::objectFromJSONString(deepJSON(60000)).has_value());
  EXPECT_FALSE(koru::KORUJSONUtility::objectFromJSONData(kit::toBytes(deepJSON(60000))).has_value());
  EXPECT_TRUE(koru::KORUJSONUtility::objectFromJSONString(deepJSON(100)).has_value());
}

TEST(PassportXmlReader, DeepDocumentsAreRefused) {
  // Depths of 16000 and 200000 both lie beyond kMaxDepth; the depth is streamed into the failure
  // message so a failing case can be told apart.
  for (std::size_t depth : {16000u, 200000u}) {
    EXPECT_FALSE(KORUXmlDictionary::dictionaryWithXMLString(deepXML(depth)).has_value()) << depth;
  }
  // Deep, but within the limit: read whole, the innermost leaf kept as its text.
  const std::size_t allowed = koru::KORUXmlDictionaryParser::kMaxDepth;
  const auto node = KORUXmlDictionary::dictionaryWithXMLString(deepXML(allowed));
  ASSERT_TRUE(node.has_value());
  const kit::Value* current = &*node;
  // The returned node is the outermost <a>, so allowed-1 steps through the "a" child reach the
  // innermost element. That element has only text, so it is held as the string itself rather than
  // as an object.
  for (std::size_t level = 1; level < allowed; ++level) {
    ASSERT_TRUE(current->is_object()) << level;
    current = &(*current)["a"];
  }
  EXPECT_EQ(*current, "x");
  // One level past kMaxDepth is refused, so the limit is pinned at exactly kMaxDepth.
  EXPECT_FALSE(KORUXmlDictionary::dictionaryWithXMLString(deepXML(allowed + 1)).has_value());
}

// Its speed (linear in the number of items) is measured by bench_passport_xml.
TEST(PassportXmlReader, WideDocumentsAreReadWhole) {
  std::string xml = "<client>";
  // The 20000 siblings named "item" are gathered into one array under "item" in document order, so
  // index 19999 is the last one written.
  for (int i = 0; i < 20000; ++i) xml += "<item><n>" + std::to_string(i) + "</n></item>";
  xml += "</client>";
  const auto node = KORUXmlDictionary::dictionaryWithXMLString(xml);
  ASSERT_TRUE(node.has_value());
  ASSERT_EQ((*node)["item"].size(), 20000u);
  EXPECT_EQ((*node)["item"][19999]["n"], "19999");
}

TEST(PassportErrno, OnlyAWholeZeroIsSuccess) {
  const kit::Value missing = kit::Value::object();
  // A reply with no "errno" key at all counts as success, 0.
  EXPECT_EQ(KORULoginService::errnoOf(missing), 0);
  struct Case {
    kit::Value code;
    long expected;
  };
  // Whole numbers pass through as they are, whether numeric, decimal-digit strings, doubles like
  // 0.0, or negatives like -1. Fractions, values beyond the range of long (1e19 is above about
  // 9.22e18), strings with trailing or hex characters, the empty string, booleans, null and arrays
  // all give kUnreadableErrno instead.
  const long unreadable = KORULoginService::kUnreadableErrno;
  const Case cases[] = {
      {0, 0},
      {"0", 0},
      {0.0, 0},
      {110000, 110000},
      {"110000", 110000},
      {-1, -1},
      {0.5, unreadable},
      {-0.5, unreadable},
      {1e19, unreadable},
      {1e300, unreadable},
      {"0abc", unreadable},
      {"0x1", unreadable},
      {"", unreadable},
      {true, unreadable},
      {nullptr, unreadable},
      {kit::Value::array(), unreadable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KORULoginService::errnoOf({{"errno", c.code}}), c.expected) << c.code.dump();
  }
}

TEST(PassportReplies, OddCodesAndDeepRepliesEndTheSmsLoginAsErrors) {
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  ASSERT_TRUE(server.started()) << server.service.lastError();
  KORULoginService login;
  const std::string pem = passporttest::makeKeyPair(device.dir().path()).certPem;
  ASSERT_TRUE(koru::KORUEncryptionHelper::saveCert(pem, login.certPath()));
  // The certificate and the AES key are set up front, so the reply is the only thing that can make
  // a login fail here.
  koru::KORUEncryptionHelper::sharedInstance().setAESKey("0123456789abcdef");
  int notified = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      koru::kLoginSucceedNotification, [&](const kit::Notification&) { ++notified; });

  const std::string account = R"("uid":"8","vruss":"v","ptoken":"p","displayname":"d")";
  const std::string replies[] = {
      "{\"errno\":0.5," + account + "}",
      "{\"errno\":1e19," + account + "}",
      "{\"errno\":\"0abc\"," + account + "}",
      deepJSON(60000),
  };
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.substr(0, 40));
    // Each pass replaces the server's answer on the login path before starting a new login, so one
    // server and one service are reused for all four replies.
    server.service.on("POST", "/v2/koru/login", Answer::json(reply));
    bool completed = false;
    bool failed = false;
    ASSERT_TRUE(login.loginWithDypass(
        "123456", "13800138000", [&](const kit::Value&) { completed = true; },
        [&](const kit::Value&) { failed = true; }));
    // Runs the main loop until either callback fires; the assertion catches a reply that ends
    // neither way.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed || failed; }));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(completed);
  }
  EXPECT_EQ(notified, 0);
  kit::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(PassportReplies, ALoginWithoutRandomnessEndsThroughItsErrorCallback) {
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  ASSERT_TRUE(server.started()) << server.service.lastError();
  KORULoginService login;
  const std::string pem = passporttest::makeKeyPair(device.dir().path()).certPem;
  ASSERT_TRUE(koru::KORUEncryptionHelper::saveCert(pem, login.certPath()));
  auto& crypto = koru::KORUEncryptionHelper::sharedInstance();
  // With randomness switched off, the login has to end through its error callback before any
  // request is sent.
  crypto.setRandomUnavailableForTesting(true);
  bool completed = false;
  std::optional<kit::Value> error;
  ASSERT_TRUE(login.loginWithDypass(
      "123456", "13800138000", [&](const kit::Value&) { completed = true; },
      [&](const kit::Value& reply) { error = reply; }));
  const bool ended = kit::RunLoop::main().runUntil([&] { return completed || error.has_value(); });
  // The flag is reset before the assertions below, because a failing ASSERT returns at once and
  // would otherwise leave the shared helper without randomness for later tests.
  crypto.setRandomUnavailableForTesting(false);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(completed);
  // The error reply's errno reads as kUnreadableErrno, the same value errnoOf gives for codes it
  // cannot read.
  EXPECT_EQ(KORULoginService::errnoOf(*error), KORULoginService::kUnreadableErrno);
  // Nothing was sent without a key to protect the password.
  for (const auto& request : server.service.requests()) EXPECT_NE(request.path, "/v2/koru/login");
}

// statusText clamps the stored "enabled" number to the 64-bit signed range. 1e300 prints as the
// maximum, 9223372036854775807, and -1e19, which is below about -9.22e18, prints as the minimum.
TEST(PassportMonitor, HugeNumbersInTheStoredStatusSaturate) {
  passporttest::PassportDevice device;
  kit::UserDefaults::standard().setObject(koru::KORUMainManager::kCacheStatusKey,
                                          {{"cache", {{"enabled", 1e300}, {"modules", kit::Value::array()}}}});
  EXPECT_EQ(koru::KORUMonitorWindow::statusText(), "enabled(9223372036854775807), []");
  kit::UserDefaults::standard().setObject(koru::KORUMainManager::kCacheStatusKey,
                                          {{"cache", {{"enabled", -1e19}, {"modules", kit::Value::array()}}}});
  EXPECT_EQ(koru::KORUMonitorWindow::statusText(), "enabled(-9223372036854775808), []");
}

}  // namespace
