#pragma once
// The version of the phone system the app runs on, as the screens compare it ("7.0" or later gets
// the taller bar under the status bar). The simulated phone runs a modern system unless told
// otherwise, so tests can try the older layout.

#include <string>

namespace kestrova {

std::string systemVersion();
void setSystemVersion(std::string version);  // empty restores the default
// Numeric comparison of dotted versions, part by part ("7.0" < "7.0.1" < "10.2").
int compareVersions(const std::string& a, const std::string& b);
inline bool systemVersionAtLeast(const std::string& version) {
  return compareVersions(systemVersion(), version) >= 0;
}

}  // namespace kestrova
