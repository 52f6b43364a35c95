/*
 * Shared setup for the social SDK tests. SocialWorld is built at the top of a test and torn down
 * at its end. Reports collects what result callbacks receive, and formFields reads form bodies and
 * queries back into fields. A test builds a SocialWorld and checks started(). It may then call
 * registeredConfig() and store tokens. It starts an SDK call with a Reports block, waits on the
 * main run loop, and inspects both the reports and the requests the sample service logged.
 */
#pragma once
// A fresh simulated device (data folder, defaults, keychain), the sample service on loopback with
// the social open API pointed at its HTTPS port, a manual clock, a network that is up, no outside
// SDKs, and the social SDK's singletons made afresh.

#include <optional>
#include <string>
#include <vector>

#include "kit/device/DeviceOrientation.h"
#include "kit/device/OutsideSDK.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "platform/utilities/DeviceInfo.h"
#include "sample-service/SampleService.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialSSOManager.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"
#include "support/TestSupport.h"

namespace socialtest {

using ScopedEnvironment = testsupport::ScopedEnvironment;

// SocialWorld calls this on both construction and destruction. A test therefore inherits nothing
// from an earlier test that failed midway, and leaves nothing behind.
inline void resetSocial() {
  social::VRSocialAPIRequest::destroyAPIRequest();
  social::VRSocialSSOManager::destroyManager();
  social::VRSocialUserVector::destroyUserVector();
  social::VRSocialUserVector::forgetUnwritten();
  social::VRSocialConfig::destroyConfig();
  social::VRSocialUtility::setHardwareMachine(std::nullopt);
  kit::OutsideSDKs::removeAll();
  kit::resetDeviceOrientation();
}

class SocialWorld {
 public:
  // Members initialize in declaration order, not in this list's order. dir_, time_ and service_
  // are built first, then started_ runs start(), and only then do the three overrides read the
  // live HTTPS port and CA file. Moving started_ or the overrides above service_ would read a
  // service that is not built yet.
  SocialWorld()
      : started_(service_.start()),
        host_("KESTROVA_SOCIAL_HOST", "127.0.0.1:" + std::to_string(service_.httpsPort())),
        mapHost_("KESTROVA_SOCIAL_MAP_HOST", "127.0.0.1:" + std::to_string(service_.httpsPort())),
        ca_("KESTROVA_CA_FILE", service_.caFile().string()) {
    kit::AppFolders::configure(dir_.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    orbitra::DeviceInfo::setSimulated({});
    resetSocial();
  }
  // The body runs before any member is destroyed, so the service stops while the environment
  // overrides still hold. The overrides, and last the temporary folder, are undone afterwards in
  // reverse declaration order.
  ~SocialWorld() {
    resetSocial();
    kit::Reachability::forceFlags(std::nullopt);
    service_.stop();
    kit::UserDefaults::resetStandard();
  }

  bool started() const { return started_; }
  sampleservice::SampleService& service() { return service_; }
  testsupport::ManualTime& time() { return time_; }
  const testsupport::TempDir& dir() const { return dir_; }

  // A configuration as the share facade's registration leaves it.
  static std::shared_ptr<social::VRSocialConfig> registeredConfig() {
    // currentConfig hands back the shared configuration, so every later SDK call in the test sees
    // these edits. The returned pointer is only a convenience.
    auto config = social::VRSocialConfig::currentConfig();
    config->apiKey = "test-api-key";
    config->supportPlatforms[social::VRSocialConfig::kAuthPlatform] = {"sinaweibo", "qqweibo", "qqdenglu",
                                                                       "renren",    "kaixin",  "varno"};
    config->supportPlatforms[social::VRSocialConfig::kSharePlatform] = {
        "sinaweibo", "qqweibo", "qqdenglu", "renren", "kaixin", "weixin_session", "weixin_timeline",
        "qqfriend",  "sms",     "email",    "copy"};
    config->initStatisticsConfigWithComponentName("share_o", "2.3.1");
    return config;
  }

 private:
  testsupport::TempDir dir_;
  testsupport::ManualTime time_;
  sampleservice::SampleService service_;
  bool started_;
  ScopedEnvironment host_;
  ScopedEnvironment mapHost_;
  ScopedEnvironment ca_;
};

// What a result callback received.
struct Report {
  int status = -1;
  std::optional<std::string> platform;
  kit::Value response;
  std::optional<social::VRSocialError> error;
};

struct Reports {
  std::vector<Report> list;
  social::VRSocialResultBlock block() {
    // The lambda captures this, so the Reports must outlive every request started with the block.
    // Each call appends one Report in arrival order.
    return [this](int status, std::optional<std::string> platform, kit::Value response,
                  std::optional<social::VRSocialError> error) {
      list.push_back({status, std::move(platform), std::move(response), std::move(error)});
    };
  }
  bool waitFor(size_t count) {
    // Runs the main loop so posted callbacks can execute. It returns runUntil's result, so a test
    // can ASSERT on a timeout before it indexes list.
    return kit::RunLoop::main().runUntil([&] { return list.size() >= count; });
  }
};

// The decoded fields of a form body or a query.
inline std::map<std::string, std::string> formFields(const std::string& text) {
  return social::VRSocialUtility::parseURLParams(text);
}

}  // namespace socialtest
