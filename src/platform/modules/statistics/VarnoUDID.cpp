#include "platform/modules/statistics/VarnoUDID.h"

#include "kit/security/Random.h"
#include "platform/utilities/CommonUtilitits.h"

namespace orbitra {

namespace {

// A random identifier in the usual 8-4-4-4-12 upper-case form.
std::string freshIdentifier() {
  auto bytes = kit::randomBytes(16).value_or(kit::Bytes(16, 0));
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  const std::string hex = kit::hexString(bytes, /*upper=*/true);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace

std::string VarnoUDID::value() { return value(kit::Keychain::shared()); }

std::string VarnoUDID::value(const kit::Keychain& keychain) {
  const auto found = keychain.find(kServiceAndAccount, kServiceAndAccount);
  if (found.found()) {
    const std::string stored = kit::toString(found.data);
    if (!stored.empty()) return stored;
    ORBITRA_DEBUG("Unarchive of zbgausjrkdvsa failed: empty item");
  }
  // Held by another process past the wait: unknown for now, and the stored id must not be replaced.
  if (found.status == kit::KeychainStatus::busy) return "";
  const std::string id = freshIdentifier();
  keychain.remove(kServiceAndAccount, kServiceAndAccount);
  keychain.add(kServiceAndAccount, kServiceAndAccount, kit::toBytes(id));
  return id;
}

}  // namespace orbitra
