#include <gtest/gtest.h>

#include "app/AppStatus.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/UserDefaults.h"
#include "support/TestSupport.h"

using kestrova::AppStatus;

namespace {

// One simulated device: a fresh data folder, restarts that re-read the stored defaults, and the
// package version of each launch.
class Launches : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::AppFolders::configure(dir_.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
  }
  void TearDown() override {
    kit::Bundle::main().reload();
    kit::UserDefaults::resetStandard();
  }
  int launch(const std::string& version) {
    kit::UserDefaults::resetStandard();
    kit::Bundle::main().setInfoValue("CFBundleShortVersionString", version);
    return AppStatus::checkAppStatus();
  }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(Launches, LaunchStateFollowsTheStoredVersion) {
  struct Step {
    const char* what;
    std::optional<std::string> stored;  // put in place before the launch; none keeps what is there
    const char* version;
    int state;
  };
  const Step steps[] = {
      {"first run", std::nullopt, "2.3.0", AppStatus::kFirstRun},
      {"same version", std::nullopt, "2.3.0", AppStatus::kSameVersion},
      {"after an update", std::nullopt, "2.4.0", AppStatus::kVersionChanged},
      {"update seen once", std::nullopt, "2.4.0", AppStatus::kSameVersion},
      {"case-only difference", "2.4.0-RC", "2.4.0-rc", AppStatus::kVersionChanged},
      {"empty stored version", "", "2.4.0", AppStatus::kFirstRun},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.stored) AppStatus::updateSaveVersion(*step.stored);
    EXPECT_EQ(launch(step.version), step.state);
    // Stored at once: a second call in the same run sees the same version.
    EXPECT_EQ(AppStatus::checkSaveVersion(), step.version);
    EXPECT_EQ(AppStatus::checkAppStatus(), AppStatus::kSameVersion);
  }
}

TEST_F(Launches, VersionAndNameComeFromThePackage) {
  EXPECT_EQ(AppStatus::checkCurrentVersion(), "2.3.0");
  EXPECT_EQ(AppStatus::checkCurrentAppName(), kit::Bundle::main().infoValue("CFBundleDisplayName"));
  EXPECT_FALSE(AppStatus::checkCurrentAppName().empty());
  EXPECT_FALSE(AppStatus::checkSaveVersion());
}
