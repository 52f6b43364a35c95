#pragma once
// A fresh simulated device (data folder, defaults, keychain), the sample service on loopback with
// the platform and statistics hosts pointed at it, a manual clock and a network that is up.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "platform/Orbitra.h"
#include "platform/utilities/DeviceInfo.h"
#include "platform/utilities/Gzip.h"
#include "sample-service/SampleService.h"
#include "support/TestSupport.h"

namespace platformtest {

using ScopedEnvironment = testsupport::ScopedEnvironment;

class PlatformWorld {
 public:
  PlatformWorld()
      : started_(startService()),
        platformHost_("KESTROVA_PLATFORM_HOST", "127.0.0.1:" + std::to_string(service_.httpsPort())),
        statsHost_("KESTROVA_STATS_HOST", "127.0.0.1:" + std::to_string(service_.httpPort())),
        caFile_("KESTROVA_CA_FILE", service_.caFile().string()) {
    kit::AppFolders::configure(dir_.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    orbitra::DeviceInfo::setSimulated({});
    orbitra::Orbitra::resetForTesting();
  }
  ~PlatformWorld() {
    orbitra::Orbitra::resetForTesting();
    kit::Reachability::forceFlags(std::nullopt);
    service_.stop();
    kit::UserDefaults::resetStandard();
  }

  bool started() const { return started_; }
  sampleservice::SampleService& service() { return service_; }
  testsupport::ManualTime& time() { return time_; }
  const testsupport::TempDir& dir() const { return dir_; }

  // The JSON inside a gzip body.
  static kit::Value inflateJSON(const std::string& body) {
    const auto bytes = orbitra::gzipInflate(body);
    if (!bytes) return nullptr;
    return kit::Value::parse(kit::toString(*bytes), nullptr, false);
  }

 private:
  bool startService() { return service_.start(); }

  testsupport::TempDir dir_;
  testsupport::ManualTime time_;
  sampleservice::SampleService service_;
  bool started_;
  ScopedEnvironment platformHost_;
  ScopedEnvironment statsHost_;
  ScopedEnvironment caFile_;
};

// Runs this test program afresh, a fresh process rather than a fork of this one (whose other threads
// may hold locks), with only the test `test` (a DISABLED_ one, run on purpose) and the environment
// with `settings` ("NAME=value") added. The child's process id, or -1.
inline pid_t spawnChildTest(const std::string& test, std::vector<std::string> settings) {
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  for (auto& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  char program[] = "/proc/self/exe";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char* arguments[] = {program, filter.data(), alsoDisabled, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0) return -1;
  return child;
}

// Waits for the child to end; its wait status (-1 when it cannot be waited for).
inline int waitForChild(pid_t child) {
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child ? status : -1;
}

inline bool endedWell(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace platformtest
