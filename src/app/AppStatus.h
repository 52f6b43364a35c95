#pragma once
// The app's version and display name, and the launch state decided from the version stored by
// the previous run.

#include <optional>
#include <string>

namespace kestrova {

class AppStatus {
 public:
  // Launch states answered by checkAppStatus().
  static constexpr int kFirstRun = 0;        // no version stored
  static constexpr int kVersionChanged = 1;  // first run after an update
  static constexpr int kSameVersion = 2;     // the same version as the last run

  // The package's "CFBundleShortVersionString": the version sent and shown everywhere.
  static std::string checkCurrentVersion();
  // The package's "CFBundleDisplayName".
  static std::string checkCurrentAppName();
  // The version stored under "user_default_version_key"; none when nothing is stored.
  static std::optional<std::string> checkSaveVersion();
  // Stores `version` under "user_default_version_key" and writes the store out.
  static void updateSaveVersion(const std::string& version);
  // Compares the stored version with the current one and stores the current one at once, so a
  // second call in the same run answers kSameVersion.
  static int checkAppStatus();
};

}  // namespace kestrova
