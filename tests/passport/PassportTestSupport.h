#pragma once
// A simulated device for passport tests: a fresh data folder, one app sandbox at a time (switching
// apps keeps the device's keychain), the hub set back to its defaults and a manual clock.
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUMainManager.h"
#include "sample-service/SampleService.h"
#include "support/TestSupport.h"

namespace passporttest {

class PassportDevice {
 public:
  explicit PassportDevice(const std::string& bundleId = "com.varno.alpha") {
    // Reports go to a closed loopback port unless a test starts a collector.
    setenv("KESTROVA_PASSPORT_LOG_HOST", "127.0.0.1:9", 1);
    switchApp(bundleId);
    koru::KORUMainManager::sharedManager().resetConfigurationForTesting();
    koru::KORUInterfaceFactory::resetFactoryForTesting();
  }
  ~PassportDevice() {
    unsetenv("KESTROVA_PASSPORT_LOG_HOST");
    koru::KORUMainManager::sharedManager().resetConfigurationForTesting();
    koru::KORUInterfaceFactory::resetFactoryForTesting();
  }

  // Another app on the same device: its own defaults and files, the same keychain.
  void switchApp(const std::string& bundleId) {
    kit::AppFolders::configure(dir_.path(), bundleId);
    kit::UserDefaults::resetStandard();
  }

  const testsupport::TempDir& dir() const { return dir_; }
  testsupport::ManualTime& time() { return time_; }

 private:
  testsupport::ManualTime time_;
  testsupport::TempDir dir_;
};

// The sample service's HTTPS side as the passport host (its CA trusted), with the hub holding an app id, a
// template and the signing key. Make it after the PassportDevice, which sets the hub back to its defaults.
class PassportServer {
 public:
  static constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";

  PassportServer() {
    started_ = service.start();
    host_.emplace("KESTROVA_PASSPORT_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    ca_.emplace("KESTROVA_CA_FILE", service.caFile().string());
    koru::KORUInterfaceFactory::resetFactoryForTesting();
    auto& hub = koru::KORUMainManager::sharedManager();
    hub.setAppid(std::string("1"));
    hub.setTpl(std::string("kestrova"));
    hub.setAppkey(std::string(kAppKey));
  }
  ~PassportServer() {
    service.stop();
    koru::KORUInterfaceFactory::resetFactoryForTesting();
  }
  PassportServer(const PassportServer&) = delete;
  PassportServer& operator=(const PassportServer&) = delete;

  bool started() const { return started_; }

  sampleservice::SampleService service;

 private:
  bool started_ = false;
  std::optional<testsupport::ScopedEnvironment> host_;
  std::optional<testsupport::ScopedEnvironment> ca_;
};

}  // namespace passporttest
