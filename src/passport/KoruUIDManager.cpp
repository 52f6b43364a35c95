/*
 * Builds a device UID from a network hardware address. getMACAddress uses the test provider when
 * one is set and otherwise scans the interfaces. createSourceUID hashes that address, or
 * kFallbackWord when there is none. readUIDValue keeps the raw hash in uid.dat under Documents so
 * later calls read the same value back, and percent-escapes whatever it returns. The mutex guards
 * only the replaceable provider.
 */
#include "passport/KoruUIDManager.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "passport/KORUQueryUtility.h"
#include "passport/KORUStrings.h"

namespace koru {

namespace {

// Walks the interface list once, formats each 6-byte link-layer address as 12 upper-case hex
// digits, and returns the one named "en0" if seen, else the first qualifying one in list order.
std::optional<std::string> readInterfaceMAC() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> named, other;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Entries without an address, entries of any family other than link-layer (AF_PACKET, the only
    // one that carries a hardware address here), and loopback interfaces are skipped.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    // 13 bytes hold the 12 hex digits plus the terminating NUL that snprintf always writes.
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", link->sll_addr[0], link->sll_addr[1],
                  link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
    if (std::strcmp(entry->ifa_name, "en0") == 0) {
      named = text;
      // A match on the name wins outright, so the scan stops; the first other address is kept only
      // as the fallback.
      break;
    }
    if (!other) other = text;
  }
  // Reached on every path once getifaddrs has succeeded, so the list is freed before the copied
  // text is returned.
  freeifaddrs(list);
  return named ? named : other;
}

}  // namespace

KoruUIDManager& KoruUIDManager::sharedInstance() {
  // Created once on first call and never deleted, so the reference stays valid for the rest of the
  // process.
  static KoruUIDManager* instance = new KoruUIDManager();
  return *instance;
}

std::string KoruUIDManager::readUIDValue() {
  std::string uid;
  // Without a Documents folder nothing is stored and a UID is computed on each call, so it stays
  // stable only while the MAC address does.
  if (auto path = getUIDFilePath()) {
    // Whatever the file holds is used unchanged; its form is not checked.
    if (auto stored = kit::readFile(*path)) {
      uid = *stored;
    } else {
      uid = createSourceUID();
      kit::writeFileAtomically(*path, uid);  // a failed write only means the UID is made again next time
    }
  } else {
    uid = createSourceUID();
  }
  // Escaping is applied to each returned value, never to the stored text.
  return KORUQueryUtility::URLEncoding(uid);
}

std::optional<std::string> KoruUIDManager::getUIDFilePath() const {
  auto documents = kit::AppFolders::documents();
  if (documents.empty()) return std::nullopt;
  return (documents / "uid.dat").string();
}

std::optional<std::string> KoruUIDManager::getMACAddress() const {
  std::function<std::optional<std::string>()> provider;
  {
    // The provider is copied under the lock and called after it is released, so a provider that
    // calls setMACAddressProviderForTesting cannot deadlock.
    std::lock_guard lock(mutex_);
    provider = macProvider_;
  }
  return provider ? provider() : readInterfaceMAC();
}

std::string KoruUIDManager::createSourceUID() const {
  auto mac = getMACAddress();
  // Example: address bytes 00 1A 2B 3C 4D 5E become the text "001A2B3C4D5E", and it is that text
  // which is hashed.
  return md5(mac ? *mac : kFallbackWord);
}

std::string KoruUIDManager::md5(std::string_view text) { return md5Encrypt(text); }

void KoruUIDManager::setMACAddressProviderForTesting(std::function<std::optional<std::string>()> provider) {
  std::lock_guard lock(mutex_);
  macProvider_ = std::move(provider);
}

}  // namespace koru
