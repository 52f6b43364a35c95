/*
 * Collects the device facts sent with a feedback report. Each fact is read independently from the
 * OS or from the reachability flags, and a fact that cannot be read gives "" rather than an error.
 */
#include "feedback/GetPhoneInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <filesystem>
#include <utility>

#include "kit/foundation/Bytes.h"
#include "kit/net/Reachability.h"

namespace feedback {

std::string GetPhoneInfo::getMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string en0;
  std::string first;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Only link-layer entries with a name are considered. Other address families of the same
    // interface appear as separate entries and are skipped here.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    // Only 6-byte hardware addresses are formatted, so every non-empty result is 12 hex digits.
    if (link->sll_halen != 6) continue;
    const std::string text = kit::hexString(kit::Bytes(link->sll_addr, link->sll_addr + 6), true);
    // The loop keeps going after en0 is found because `first` must also be recorded. The list is
    // freed only once, after the loop.
    if (std::string(entry->ifa_name) == "en0") en0 = text;
    if (first.empty()) first = text;
  }
  freeifaddrs(list);
  return en0.empty() ? first : en0;
}

std::string GetPhoneInfo::machine() {
  utsname name{};
  // A failing uname gives "", which getPhoneType then maps to "unknow".
  if (uname(&name) != 0) return "";
  return name.machine;
}

std::string GetPhoneInfo::getPhoneType(const std::string& machine) {
  static const std::pair<const char*, const char*> kModels[] = {
      {"i386", "emulator"},       {"iPhone1,1", "iPhone1"}, {"iPhone1,2", "iPhone3G"},
      {"iPhone2,1", "iPhone3GS"}, {"iPhone3,1", "iPhone4"}, {"iPhone3,3", "iPhone4(vz)"},
      {"iPhone5,1", "iPhone5"},   {"iPad1,1", "iPad"},      {"iPad2,1", "iPad2"},
      {"iPad2,2", "iPad2"},       {"iPad2,3", "iPad2"},     {"iPad3,1", "iPad3"},
      {"iPad3,2", "iPad3"}};
  // A linear exact-match search; ids must match the whole string and its case.
  for (const auto& [id, model] : kModels)
    if (machine == id) return model;
  return "unknow";
}

std::string GetPhoneInfo::getPhoneType() { return getPhoneType(machine()); }

bool GetPhoneInfo::isJailbroken() {
  std::error_code error;
  return std::filesystem::exists("/Applications/Cydia.app", error) ||
         std::filesystem::exists("/private/var/lib/apt/", error);
}

std::string GetPhoneInfo::networkType() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  // No flags, or flags without the reachable bit, both give "".
  if (!flags || !(*flags & kit::Reachability::kReachable)) return "";
  return (*flags & kit::Reachability::kTransientConnection) ? "3G/GPRS" : "WiFi";
}

}  // namespace feedback
