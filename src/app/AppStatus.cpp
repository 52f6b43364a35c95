/*
 * Reads the version and display name from the main bundle and keeps the last run's version in the
 * standard user defaults, from which checkAppStatus decides the launch state.
 */
#include "app/AppStatus.h"

#include "kit/foundation/Bundle.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {
constexpr const char* kVersionKey = "user_default_version_key";
}  // namespace

std::string AppStatus::checkCurrentVersion() {
  return kit::Bundle::main().infoValue("CFBundleShortVersionString").value_or("");
}

std::string AppStatus::checkCurrentAppName() {
  return kit::Bundle::main().infoValue("CFBundleDisplayName").value_or("");
}

std::optional<std::string> AppStatus::checkSaveVersion() {
  return kit::UserDefaults::standard().stringForKey(kVersionKey);
}

void AppStatus::updateSaveVersion(const std::string& version) {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString(kVersionKey, version);
  defaults.synchronize();
}

// Example: stored 1.2 and current 1.3 answer kVersionChanged and leave 1.3 stored; a stored empty
// string counts as kFirstRun, like no value at all.
int AppStatus::checkAppStatus() {
  const auto saved = checkSaveVersion();
  const auto current = checkCurrentVersion();
  updateSaveVersion(current);
  if (!saved || saved->empty()) return kFirstRun;
  return *saved == current ? kSameVersion : kVersionChanged;
}

}  // namespace kestrova
