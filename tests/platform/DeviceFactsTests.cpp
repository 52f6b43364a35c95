/*
 * Checks device facts and identifiers. Real values are read from the host, and phone-only values
 * come from a simulated description. Device ids are kept in a keychain in a temporary folder. The
 * line-breaking Base64 encoder and the sources of the platform's credentials are checked too.
 * `hasShape` is the shared format checker. The tests that set a simulated phone or forced
 * reachability flags put the default back before ending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "PlatformTestSupport.h"
#include "kit/device/OpenDeviceId.h"
#include "kit/security/Keychain.h"
#include "platform/modules/statistics/VarnoUDID.h"
#include "platform/utilities/Base64NSDataHelper.h"
#include "platform/utilities/DeviceInfo.h"
#include "platform/utilities/OrbitraSettings.h"
#include "support/LockHolder.h"

using orbitra::DeviceInfo;
using orbitra::VarnoUDID;
using platformtest::ScopedEnvironment;

namespace {

// True when `text` has the shape of `pattern`: 'H' stands for an upper-case hexadecimal digit,
// every other character for itself.
bool hasShape(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == 'H') {
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
          std::islower(static_cast<unsigned char>(text[i]))) {
        return false;
      }
    } else if (pattern[i] != text[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(DeviceInfo, RealFactsComeFromLinuxAndPhoneFactsAreSimulated) {
  EXPECT_FALSE(DeviceInfo::platform().empty());
  EXPECT_FALSE(DeviceInfo::systemVersion().empty());
  EXPECT_GT(DeviceInfo::totalMemoryBytes(), 0u);
  EXPECT_GT(DeviceInfo::totalDiskBytes(), 0u);
  EXPECT_LE(DeviceInfo::freeDiskBytes(), DeviceInfo::totalDiskBytes());
  const std::string mac = DeviceInfo::getMacAddress();
  // A host without a hardware interface may yield an empty address.
  EXPECT_TRUE(mac.empty() || hasShape(mac, "HH:HH:HH:HH:HH:HH")) << mac;

  DeviceInfo::setSimulated({});
  // The default scale gives 640 by 1136. Scale 3 gives 960 by 1704, so the same 320 by 568 base is
  // multiplied by the scale.
  EXPECT_EQ(DeviceInfo::getScreenResolution(), (std::pair<int, int>{640, 1136}));
  EXPECT_EQ(DeviceInfo::getNOP(), "");
  DeviceInfo::Simulated phone;
  phone.screenScale = 3;
  phone.mobileCountryCode = "460";
  phone.mobileNetworkCode = "01";
  DeviceInfo::setSimulated(phone);
  EXPECT_EQ(DeviceInfo::getScreenResolution(), (std::pair<int, int>{960, 1704}));
  // The operator code is the country code "460" followed by the network code "01".
  EXPECT_EQ(DeviceInfo::getNOP(), "46001");
  DeviceInfo::setSimulated({});

  using R = kit::Reachability;
  R::forceFlags(std::optional<uint32_t>(R::kReachable));
  EXPECT_EQ(DeviceInfo::getInternetConnection(), "wifi");
  R::forceFlags(std::optional<uint32_t>(R::kReachable | R::kTransientConnection));
  // The reachable flag alone reads as "wifi"; adding the transient-connection flag yields no
  // connection type.
  EXPECT_EQ(DeviceInfo::getInternetConnection(), "");
  R::forceFlags(std::nullopt);
}

TEST(VarnoUDID, OneIdPerDeviceKeptInTheKeychain) {
  testsupport::TempDir dir;
  kit::Keychain keychain(dir.path());
  const std::string id = VarnoUDID::value(keychain);
  // The fixed 4 in the pattern is the version digit of a random UUID.
  EXPECT_TRUE(hasShape(id, "HHHHHHHH-HHHH-4HHH-HHHH-HHHHHHHHHHHH")) << id;
  // A new keychain on the same folder returns the stored id, so the id is read back and not
  // regenerated.
  EXPECT_EQ(VarnoUDID::value(kit::Keychain(dir.path())), id);

  // Saving empty bytes under the id's entry makes the next call create a fresh id and keep it.
  keychain.save(VarnoUDID::kServiceAndAccount, VarnoUDID::kServiceAndAccount, {});
  const std::string fresh = VarnoUDID::value(keychain);
  EXPECT_NE(fresh, id);
  EXPECT_EQ(VarnoUDID::value(keychain), fresh);
}

// Another process holds the device keychain past the wait: a device id is unknown for now (empty),
// never another id than the stored one, and the stored one is there once the keychain is free.
TEST(DeviceIds, ABusyKeychainHandsOutNoOtherIdAndKeepsTheStoredOne) {
  struct Case {
    std::string name;
    std::function<std::string(const kit::Keychain&)> value;
  };
  const Case cases[] = {
      {"statistics id", [](const kit::Keychain& keychain) { return VarnoUDID::value(keychain); }},
      {"open device id", [](const kit::Keychain& keychain) { return kit::OpenDeviceId::value(keychain); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    kit::Keychain keychain(dir.path());
    // 50 ms bounds each wait for the locked file, so the three blocked calls finish quickly.
    keychain.setWaitLimit(std::chrono::milliseconds(50));
    const std::string stored = c.value(keychain);
    ASSERT_FALSE(stored.empty());
    {
      testsupport::LockHolder holder(dir / kit::Keychain::kFileName, testsupport::LockHolder::Kind::sqlite);
      // While the SQLite lock is held, each call gives an empty id, never a newly made one that
      // would replace the stored id.
      for (int call = 0; call < 3; ++call) EXPECT_EQ(c.value(keychain), "") << call;
    }
    EXPECT_EQ(c.value(keychain), stored);
    EXPECT_EQ(c.value(kit::Keychain(dir.path())), stored);
  }
}

TEST(Base64NSDataHelper, BreaksLinesAfterEverySixtyFourCharacters) {
  const std::string encoded =
      orbitra::Base64NSDataHelper::base64EncodedString(kit::toBytes(std::string(60, 'k')));
  // 60 bytes encode to 80 characters, and one CRLF after the 64th character makes 82.
  ASSERT_EQ(encoded.size(), 80u + 2u);
  EXPECT_EQ(encoded.substr(64, 2), "\r\n");
  EXPECT_EQ(orbitra::Base64NSDataHelper::base64EncodedString(kit::toBytes("Application:k")),
            "QXBwbGljYXRpb246aw==");
}

TEST(OrbitraSettings, ThePackageDescriptionGivesTheCredentialsInTheirForms) {
  // Empty environment values count as unset, so the credentials come from the package description.
  ScopedEnvironment key("KESTROVA_PLATFORM_API_KEY", "");
  ScopedEnvironment report("KESTROVA_STATS_REPORT_ID", "");
  const std::string apiKey = orbitra::OrbitraSettings::apiKey();
  EXPECT_EQ(apiKey.size(), 24u);
  EXPECT_TRUE(std::all_of(apiKey.begin(), apiKey.end(), [](unsigned char c) { return std::isalnum(c); }))
      << apiKey;
  const std::string reportId = orbitra::OrbitraSettings::statisticsReportId();
  EXPECT_EQ(reportId.size(), 10u);
  // The report id must be lower-case hexadecimal only.
  EXPECT_TRUE(std::all_of(reportId.begin(), reportId.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  })) << reportId;
}

TEST(OrbitraSettings, CredentialsComeFromTheEnvironment) {
  ScopedEnvironment key("KESTROVA_PLATFORM_API_KEY", "env-key");
  ScopedEnvironment report("KESTROVA_STATS_REPORT_ID", "0a1b2c3d4e");
  EXPECT_EQ(orbitra::OrbitraSettings::apiKey(), "env-key");
  EXPECT_EQ(orbitra::OrbitraSettings::statisticsReportId(), "0a1b2c3d4e");
}
