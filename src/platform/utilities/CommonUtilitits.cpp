/*
 * Answers whether the network can be used now, from the reachability flags. Keeps a process-wide
 * debug switch in which an explicit setting takes priority over the environment. Writes debug
 * lines to standard error.
 */
#include "platform/utilities/CommonUtilitits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/net/Reachability.h"

namespace orbitra {

bool CommonUtilitits::isNetworkConnectionAvailable() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  if (!flags) return false;
  // The reachable flag is required: without it no route exists, whatever the other flags say.
  if (!(*flags & kit::Reachability::kReachable)) return false;
  const bool needsConnection = *flags & kit::Reachability::kConnectionRequired;
  const bool transient = *flags & kit::Reachability::kTransientConnection;
  // Example: reachable with a connection still required and not transient gives false; reachable
  // alone, or reachable and transient, gives true.
  return !needsConnection || transient;
}

namespace {

std::mutex gDebugMutex;
std::optional<bool> gDebugMode;

}  // namespace

bool CommonUtilitits::isDebugMode() {
  {
    std::lock_guard<std::mutex> guard(gDebugMutex);
    // An explicit setting wins. The lock is released before the environment is read, and the
    // environment is read again on every call, so a later change to the variable takes effect.
    if (gDebugMode) return *gDebugMode;
  }
  const char* value = std::getenv("KESTROVA_PLATFORM_DEBUG");
  return value && std::strcmp(value, "1") == 0;
}

void CommonUtilitits::setDebugMode(std::optional<bool> on) {
  std::lock_guard<std::mutex> guard(gDebugMutex);
  gDebugMode = on;
}

void debugLog(const char* file, int line, const std::string& message) {
  if (!CommonUtilitits::isDebugMode()) return;
  // Only the last path component of the source file name is printed.
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  // Serialises the writes so that lines from different threads do not interleave.
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  std::fprintf(stderr, "<%s:(%d)> %s\n", name, line, message.c_str());
}

}  // namespace orbitra
