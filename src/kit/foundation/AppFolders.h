#pragma once
// The simulated device on disk. The data folder holds `device/` (what the phone keeps for every
// app: the keychain file, device identifiers) and `apps/<bundle id>/`, one app's sandbox with
// Documents, Library (where its user defaults live), Library/Caches and tmp.

#include <filesystem>
#include <string>

namespace kit {

class AppFolders {
 public:
  // Sets the data folder and the running app's bundle id; creates the folders.
  static void configure(const std::filesystem::path& dataDir, const std::string& bundleId);

  static std::filesystem::path dataDir();
  static std::string bundleId();
  static std::filesystem::path deviceDir();
  static std::filesystem::path appDir();
  static std::filesystem::path documents();
  static std::filesystem::path library();
  static std::filesystem::path caches();
  static std::filesystem::path tmp();
};

}  // namespace kit
