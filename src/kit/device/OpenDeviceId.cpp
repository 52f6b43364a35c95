#include "kit/device/OpenDeviceId.h"

#include "kit/security/Random.h"

namespace kit {

std::string OpenDeviceId::value() { return value(Keychain::shared()); }

std::string OpenDeviceId::value(const Keychain& keychain) {
  if (auto found = keychain.find(kService, kAccount); found.found() && found.data.size() == 40)
    return toString(found.data);
  const auto bytes = randomBytes(20);
  if (!bytes) return "";
  const std::string id = hexString(*bytes);
  keychain.save(kService, kAccount, toBytes(id));
  return id;
}

}  // namespace kit
