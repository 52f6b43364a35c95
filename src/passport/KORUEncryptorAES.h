#pragma once
// The cipher of the shared keychain copies: AES-256-CBC with PKCS#7 padding; the plain text of an
// object is its compact JSON.
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace koru {

class KORUEncryptorAES {
 public:
  // Key: the first 32 bytes of `key` (zero-filled when shorter); IV: the first 16 bytes of `iv`
  // (zero-filled; none gives 16 zero bytes). None on any cipher failure.
  static std::optional<kit::Bytes> encryptData(const kit::Bytes& data, const kit::Bytes& key,
                                               const kit::Bytes& iv);
  static std::optional<kit::Bytes> decryptData(const kit::Bytes& data, const kit::Bytes& key,
                                               const kit::Bytes& iv);
  static std::optional<kit::Bytes> encryptString(std::string_view text, std::string_view keyString,
                                                 std::string_view ivString);
  static std::optional<std::string> decryptData(const kit::Bytes& data, std::string_view keyString,
                                                std::string_view ivString);
  static std::optional<kit::Bytes> encryptDataFromObject(const kit::Value& object, std::string_view keyString,
                                                         std::string_view ivString);
  static std::optional<kit::Value> decryptObjectFromData(const kit::Bytes& data, std::string_view keyString,
                                                         std::string_view ivString);
  // 16 random bytes (from the secure generator); none without randomness.
  static std::optional<kit::Bytes> generateIv();
};

}  // namespace koru
