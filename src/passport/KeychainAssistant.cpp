/*
 * Writes, clears and reads the device token as one shared-keychain item keyed by kItemService and
 * kItemAccount; clearing saves empty bytes over it.
 */
#include "passport/KeychainAssistant.h"

#include "kit/security/Keychain.h"

namespace koru {

int KeychainAssistant::writeDeviceToken(std::string_view token) {
  if (!token.empty()) kit::Keychain::shared().save(kItemService, kItemAccount, kit::toBytes(token));
  return 0;
}

int KeychainAssistant::deleteDeviceToken() {
  kit::Keychain::shared().save(kItemService, kItemAccount, {});
  return 0;
}

std::string KeychainAssistant::readDeviceToken() {
  auto item = kit::Keychain::shared().find(kItemService, kItemAccount);
  // An item holding empty data also reads as empty.
  return item.found() ? kit::toString(item.data) : std::string();
}

}  // namespace koru
