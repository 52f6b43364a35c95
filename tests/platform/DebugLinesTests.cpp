/*
 * Checks what the platform writes to stderr in debug mode while a key verification or an
 * interface-address lookup runs. Each test captures the output and searches it for what must
 * appear and what must not. Debug mode comes from an explicit setting or, once that is cleared to
 * nullopt, from an environment variable. A guard object clears the explicit setting when each test
 * ends, so later tests start from the environment again.
 */
#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/Orbitra.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"

using orbitra::CommonUtilitits;
using orbitra::Orbitra;
using orbitra::OrbitraImpl;
using platformtest::PlatformWorld;
using platformtest::ScopedEnvironment;
using sampleservice::Answer;

namespace {

constexpr char kVerifyPath[] = "/rest/2.0/platform/verify";

// What the platform writes to the console while `action` runs.
template <typename Action>
std::string consoleDuring(Action&& action) {
  // Only stderr is captured, so anything `action` writes to stdout is not seen or compared.
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

class DebugModeReset {
 public:
  // Runs on scope exit even when an ASSERT returns early, so a mode forced by one test does not
  // carry into later tests.
  ~DebugModeReset() { CommonUtilitits::setDebugMode(std::nullopt); }
};

}  // namespace

TEST(OrbitraDebugLines, OffUnlessTurnedOnAndNeverTheServersRawAnswer) {
  DebugModeReset reset;
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  // Forces the environment off, so the first checks see the default off state however the run was
  // started.
  ScopedEnvironment quiet("KESTROVA_PLATFORM_DEBUG", "0");
  ASSERT_TRUE(Orbitra::initWithApiKey("k3g3D1pk9wmi9297356361sv"));
  world.service().on(
      "POST", kVerifyPath,
      Answer::json(R"({"error_code":0,"request_id":"req-secret-77","access_token":"tok-secret-99"})"));
  auto verify = [] { EXPECT_EQ(OrbitraImpl::defaultOrbitraImpl()->verifyApiKeyRequest().errorCode, 0); };

  EXPECT_FALSE(CommonUtilitits::isDebugMode());
  EXPECT_EQ(consoleDuring(verify), "");

  CommonUtilitits::setDebugMode(true);
  const std::string lines = consoleDuring(verify);
  EXPECT_NE(lines.find("<OrbitraImpl.cpp:("), std::string::npos) << lines;
  EXPECT_NE(lines.find("verify ak result is error_code 0"), std::string::npos) << lines;
  // The request id and token are both in the served answer; the debug line reports the error code
  // and neither of these fields.
  EXPECT_EQ(lines.find("req-secret-77"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("tok-secret-99"), std::string::npos) << lines;

  // The environment may turn it on for a whole run; an explicit setting wins over it.
  CommonUtilitits::setDebugMode(std::nullopt);
  ScopedEnvironment loud("KESTROVA_PLATFORM_DEBUG", "1");
  EXPECT_TRUE(CommonUtilitits::isDebugMode());
  CommonUtilitits::setDebugMode(false);
  EXPECT_FALSE(CommonUtilitits::isDebugMode());
}

// The device's interface addresses stay out of the console: a count only.
TEST(OrbitraDebugLines, TheDevicesAddressesAreNeverWritten) {
  DebugModeReset reset;
  CommonUtilitits::setDebugMode(true);
  std::string address;
  const std::string lines = consoleDuring([&] { address = orbitra::VPushStatisticsManager::getIPAddress(); });
  EXPECT_NE(lines.find("interface addresses: "), std::string::npos) << lines;
  // Neither loopback address nor the loopback interface name may appear, yet the lookup must still
  // return an address.
  for (const char* shown : {"127.0.0.1", "::1", "lo "})
    EXPECT_EQ(lines.find(shown), std::string::npos) << shown << " in " << lines;
  EXPECT_FALSE(address.empty());
}
