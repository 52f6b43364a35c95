#include "kit/device/OpenDeviceId.h"

#include "kit/security/Random.h"

namespace kit {

std::string OpenDeviceId::value() { return value(Keychain::shared()); }

std::string OpenDeviceId::value(const Keychain& keychain) {
  const auto found = keychain.find(kService, kAccount);
  if (found.found() && found.data.size() == 40) return toString(found.data);
  // Held by another process past the wait: unknown for now, and the stored id must not be replaced.
  if (found.status == KeychainStatus::busy) return "";
  const auto bytes = randomBytes(20);
  if (!bytes) return "";
  const std::string id = hexString(*bytes);
  keychain.save(kService, kAccount, toBytes(id));
  return id;
}

}  // namespace kit
