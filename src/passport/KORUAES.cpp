/*
 * Runs AES-CBC with no padding over the data and returns the result as the bytes of its Base64
 * text. The encrypt and decrypt wrappers only choose the direction.
 */
#include "passport/KORUAES.h"

#include "kit/security/Aes.h"
#include "kit/security/Base64.h"

namespace koru {

std::optional<kit::Bytes> AES128Operation(KORUAESOperation operation, const kit::Bytes& data,
                                          std::string_view key, std::string_view iv) {
  // A 5-character key becomes 5 key bytes followed by 11 zero bytes, and a 20-character key keeps
  // its first 16 bytes; the IV is shaped the same way.
  const kit::Bytes keyBytes = kit::zeroFilled(kit::toBytes(key), 16);
  const kit::Bytes ivBytes = kit::zeroFilled(kit::toBytes(iv), 16);
  auto output = operation == KORUAESOperation::encrypt
                    ? kit::aesCbcEncrypt(data, keyBytes, ivBytes, kit::AesPadding::none)
                    : kit::aesCbcDecrypt(data, keyBytes, ivBytes, kit::AesPadding::none);
  if (!output) return std::nullopt;
  // Decryption output is Base64-encoded here too, so a caller wanting the plain bytes decodes it.
  return kit::toBytes(kit::base64Encode(*output));
}

std::optional<kit::Bytes> AES128EncryptWithKey(const kit::Bytes& data, std::string_view key,
                                               std::string_view iv) {
  return AES128Operation(KORUAESOperation::encrypt, data, key, iv);
}

std::optional<kit::Bytes> AES128DecryptWithKey(const kit::Bytes& data, std::string_view key,
                                               std::string_view iv) {
  return AES128Operation(KORUAESOperation::decrypt, data, key, iv);
}

}  // namespace koru
