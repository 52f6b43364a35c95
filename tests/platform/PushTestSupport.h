#pragma once
// The platform world plus what the push module and the behaviour log need: the push channel and
// the behaviour-log collector on the sample service, the app's shipped push configuration in a
// temporary bundle folder, and the channel's signing suffix.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "PlatformTestSupport.h"
#include "kit/foundation/FileIO.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/modules/push/OrbitraPush.h"
#include "platform/modules/push/OrbitraPushUtility.h"
#include "support/PercentDecoding.h"

namespace platformtest {

using testsupport::percentDecode;

// The fields of a form body, decoded.
inline std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (const size_t eq = pair.find('='); eq != std::string::npos)
      fields[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

class PushWorld {
 public:
  static constexpr const char* kPushKey = "push-app-key-0123456789";
  static constexpr const char* kSuffix = "wxyz";

  explicit PushWorld(
      const std::string& config = R"({"API_KEY": "push-app-key-0123456789", "PRODUCTION_MODE": true})")
      : pushHost_("KESTROVA_PUSH_HOST", "127.0.0.1:" + std::to_string(world_.service().httpsPort())),
        logHost_("KESTROVA_PUSHLOG_HOST", "127.0.0.1:" + std::to_string(world_.service().httpPort())),
        suffix_("KESTROVA_PUSH_VCODE_SUFFIX", kSuffix),
        marker_("KESTROVA_PUSHLOG_MARKER", "4b56") {
    kit::writeFileAtomically(bundle_.path() / "VPushConfig.plist", config);
    orbitra::OrbitraPushUtility::setBundleFolder(bundle_.path());
    world_.service().on("POST", "/pushlog", sampleservice::Answer{200, {}, "ok"});
  }
  ~PushWorld() {
    // Uploads still in flight finish before the folders go.
    if (auto manager = orbitra::VPushStatisticsManager::sharedInstance())
      kit::RunLoop::main().runUntil([&] { return !manager->isUploading(); });
    orbitra::OrbitraPushUtility::setBundleFolder(std::nullopt);
  }

  PlatformWorld& world() { return world_; }
  sampleservice::SampleService& service() { return world_.service(); }

 private:
  PlatformWorld world_;
  testsupport::TempDir bundle_;
  ScopedEnvironment pushHost_;
  ScopedEnvironment logHost_;
  ScopedEnvironment suffix_;
  ScopedEnvironment marker_;
};

}  // namespace platformtest
