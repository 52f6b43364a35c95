/*
 * Holds the package description as a map of the top-level entries of Info.json in the resources
 * folder, read when the process-wide instance is first used. Every reader and writer goes through
 * one mutex. The setters change only the map in memory, and reload() rebuilds it from the file,
 * which discards them.
 */
#include "kit/foundation/Bundle.h"

#include "kit/foundation/FileIO.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/Value.h"

namespace kit {

Bundle& Bundle::main() {
  static auto* bundle = new Bundle();
  return *bundle;
}

Bundle::Bundle() {
  std::lock_guard<std::mutex> guard(mutex_);
  loadLocked();
}

void Bundle::loadLocked() {
  // Cleared first, so a missing file or one whose text is not an object leaves the map empty
  // rather than stale.
  info_.clear();
  const auto text = readFile(resourcePath("Info.json"));
  if (!text) return;
  const Value parsed = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return;
  for (const auto& [key, value] : parsed.items()) info_[key] = value;
}

std::optional<std::string> Bundle::infoValue(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = info_.find(key);
  // An entry that is present but is not text reads as absent here; infoEntry returns it whatever
  // its type.
  if (it == info_.end() || !it->second.is_string()) return std::nullopt;
  return it->second.get<std::string>();
}

std::optional<Value> Bundle::infoEntry(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = info_.find(key);
  if (it == info_.end()) return std::nullopt;
  return it->second;
}

// A missing or non-text key gives an empty string, so callers cannot tell an absent entry from an
// empty one.
std::string Bundle::shortVersion() const { return infoValue("CFBundleShortVersionString").value_or(""); }
std::string Bundle::buildVersion() const { return infoValue("CFBundleVersion").value_or(""); }
std::string Bundle::displayName() const { return infoValue("CFBundleDisplayName").value_or(""); }
std::string Bundle::bundleIdentifier() const { return infoValue("CFBundleIdentifier").value_or(""); }
std::filesystem::path Bundle::bundlePath() const { return resourcesDir(); }

void Bundle::setInfoValue(const std::string& key, std::optional<std::string> value) {
  setInfoEntry(key, value ? std::optional<Value>(Value(std::move(*value))) : std::nullopt);
}

void Bundle::setInfoEntry(const std::string& key, std::optional<Value> value) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (value) {
    info_[key] = std::move(*value);
  } else {
    info_.erase(key);
  }
}

void Bundle::reload() {
  std::lock_guard<std::mutex> guard(mutex_);
  loadLocked();
}

}  // namespace kit
