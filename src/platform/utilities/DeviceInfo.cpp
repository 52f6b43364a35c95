/*
 * Reads device facts from Linux calls (uname, sysinfo, statvfs, getifaddrs) and hands out
 * simulated phone values kept under one mutex. Every reader of the simulated values gets a copy
 * taken under the lock, so setSimulated may run on another thread at any time. A failing call
 * gives empty text or zero rather than an error.
 */
#include "platform/utilities/DeviceInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Bundle.h"
#include "kit/net/Reachability.h"

namespace orbitra {

namespace {

std::mutex simulatedMutex;
DeviceInfo::Simulated simulatedValues;

std::string formatMac(const sockaddr_ll* link) {
  // Formats a packet-socket address as upper-case hex pairs joined by ':'. The loop is bounded by
  // both the reported length and the size of the address array, so a longer reported length is cut
  // to the array.
  if (link->sll_halen == 0) return "";
  std::string text;
  char pair[4];
  for (unsigned i = 0; i < link->sll_halen && i < sizeof(link->sll_addr); ++i) {
    std::snprintf(pair, sizeof(pair), "%02X", link->sll_addr[i]);
    if (!text.empty()) text += ':';
    text += pair;
  }
  return text;
}

std::optional<struct statvfs> diskStats() {
  struct statvfs stats {};
  const std::filesystem::path folder = kit::AppFolders::dataDir();
  // Falls back to the root file system when the app data folder cannot be examined. It gives none
  // only when both fail.
  if (statvfs(folder.c_str(), &stats) != 0 && statvfs("/", &stats) != 0) return std::nullopt;
  return stats;
}

}  // namespace

std::string DeviceInfo::getNOP() {
  const auto values = simulated();
  // Example: country code "123" with network code "45" gives "12345"; a country code alone gives
  // "".
  if (values.mobileNetworkCode.empty()) return "";
  return values.mobileCountryCode + values.mobileNetworkCode;
}

std::string DeviceInfo::getMacAddress() {
  ifaddrs* list = nullptr;
  // If the interfaces cannot be listed, the result is "" and there is nothing to free.
  if (getifaddrs(&list) != 0) return "";
  std::string en0;
  std::string first;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
    if (it->ifa_flags & IFF_LOOPBACK) continue;
    const std::string mac = formatMac(reinterpret_cast<const sockaddr_ll*>(it->ifa_addr));
    if (mac.empty()) continue;
    // An "en0" match replaces any earlier choice. Otherwise the first non-loopback packet
    // interface with a non-empty address is kept.
    if (std::strcmp(it->ifa_name, "en0") == 0) en0 = mac;
    if (first.empty()) first = mac;
  }
  freeifaddrs(list);
  return en0.empty() ? first : en0;
}

std::pair<int, int> DeviceInfo::getScreenResolution() {
  const auto values = simulated();
  // With the default 320 x 568 points at scale 2, this gives 640 x 1136 pixels.
  return {static_cast<int>(values.screenWidthPoints * values.screenScale),
          static_cast<int>(values.screenHeightPoints * values.screenScale)};
}

std::string DeviceInfo::getInternetConnection() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  if (!flags) return "";
  const bool reachable = *flags & kit::Reachability::kReachable;
  const bool transient = *flags & kit::Reachability::kTransientConnection;
  // Any reachable route that is not transient is reported as "wifi". A transient route, or no
  // route, gives "".
  return reachable && !transient ? "wifi" : "";
}

std::string DeviceInfo::platform() {
  utsname name{};
  if (uname(&name) != 0) return "";
  return name.machine;
}

std::string DeviceInfo::systemVersion() {
  utsname name{};
  if (uname(&name) != 0) return "";
  return name.release;
}

std::string DeviceInfo::getBundleVersion() { return kit::Bundle::main().buildVersion(); }

std::uint64_t DeviceInfo::totalMemoryBytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram is counted in units of mem_unit. It is widened to 64 bits before multiplying, so the
  // byte count does not overflow a 32-bit long.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::uint64_t DeviceInfo::totalDiskBytes() {
  const auto stats = diskStats();
  // f_blocks counts units of f_frsize. freeDiskBytes uses f_bavail, the space left to unprivileged
  // users.
  return stats ? static_cast<std::uint64_t>(stats->f_blocks) * stats->f_frsize : 0;
}

std::uint64_t DeviceInfo::freeDiskBytes() {
  const auto stats = diskStats();
  return stats ? static_cast<std::uint64_t>(stats->f_bavail) * stats->f_frsize : 0;
}

DeviceInfo::Simulated DeviceInfo::simulated() {
  std::lock_guard<std::mutex> guard(simulatedMutex);
  return simulatedValues;
}

void DeviceInfo::setSimulated(Simulated values) {
  std::lock_guard<std::mutex> guard(simulatedMutex);
  simulatedValues = std::move(values);
}

}  // namespace orbitra
