/*
 * Keeps the reported system version as a mutex-guarded string that starts at kDefaultVersion, and
 * compares dotted versions numerically. compareVersions walks both strings together through
 * nextPart, and the first part that differs decides.
 */
#include "base/SystemVersion.h"

#include <cstdlib>
#include <mutex>

namespace kestrova {

namespace {

constexpr const char* kDefaultVersion = "8.4";

std::mutex& versionMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& storedVersion() {
  static std::string version = kDefaultVersion;
  return version;
}

// The next numeric part of a dotted version from `pos`, moving past it; missing parts count as 0.
long nextPart(const std::string& text, size_t& pos) {
  // Past the end it returns 0 without moving pos, so the shorter version keeps yielding zeros: "7"
  // and "7.0" compare equal, while "7.0.1" beats "7.0" on its third part.
  if (pos >= text.size()) return 0;
  const size_t dot = text.find('.', pos);
  const std::string part = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
  pos = dot == std::string::npos ? text.size() : dot + 1;
  // strtol reads leading digits only: a part "3b" counts as 3 and a part with no digits counts as
  // 0.
  return std::strtol(part.c_str(), nullptr, 10);
}

}  // namespace

std::string systemVersion() {
  std::lock_guard lock(versionMutex());
  return storedVersion();
}

void setSystemVersion(std::string version) {
  std::lock_guard lock(versionMutex());
  // An empty string restores the default rather than being stored.
  storedVersion() = version.empty() ? kDefaultVersion : std::move(version);
}

int compareVersions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  // Runs until both strings are used up; "10.2" against "9" stops at the first part, 10 > 9,
  // returning 1.
  while (i < a.size() || j < b.size()) {
    const long x = nextPart(a, i), y = nextPart(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace kestrova
