#pragma once
// The app package's description (resources/Info.json): version, display name, identifier.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace kit {

class Bundle {
 public:
  static Bundle& main();

  // A text entry of the package description; none when absent or not text.
  std::optional<std::string> infoValue(const std::string& key) const;
  // Any entry of the package description (text, list or dictionary); none when absent.
  std::optional<Value> infoEntry(const std::string& key) const;
  // "CFBundleShortVersionString", "CFBundleVersion", "CFBundleDisplayName", "CFBundleIdentifier";
  // empty when absent.
  std::string shortVersion() const;
  std::string buildVersion() const;
  std::string displayName() const;
  std::string bundleIdentifier() const;
  // The package's folder, where its resource files live.
  std::filesystem::path bundlePath() const;

  // Replaces an entry (none removes it) until reload(), as another build of the app would carry.
  void setInfoValue(const std::string& key, std::optional<std::string> value);
  void setInfoEntry(const std::string& key, std::optional<Value> value);
  // Reads the package description again, dropping replaced entries.
  void reload();

 private:
  Bundle();
  void loadLocked();

  mutable std::mutex mutex_;
  std::map<std::string, Value> info_;
};

}  // namespace kit
