/*
 * Stateless AES-CBC helpers for bytes, strings and JSON objects. The string and object forms turn
 * their input into bytes (or JSON text) and hand it to encryptData or decryptData. These fit the
 * key to 32 bytes and the IV to 16 before calling kit's CBC routines. Unlike
 * KORUEncryptionHelper::decryptData, they pass no padding argument, so kit's default padding
 * applies.
 */
#include "passport/KORUEncryptorAES.h"

#include "kit/security/Aes.h"
#include "kit/security/Random.h"
#include "passport/KORUJSONUtility.h"

namespace koru {

std::optional<kit::Bytes> KORUEncryptorAES::encryptData(const kit::Bytes& data, const kit::Bytes& key,
                                                        const kit::Bytes& iv) {
  // The key is cut or zero-filled to 32 bytes, so a 16-character key string gets 16 zero bytes
  // appended.
  return kit::aesCbcEncrypt(data, kit::zeroFilled(key, 32), kit::zeroFilled(iv, 16));
}

std::optional<kit::Bytes> KORUEncryptorAES::decryptData(const kit::Bytes& data, const kit::Bytes& key,
                                                        const kit::Bytes& iv) {
  return kit::aesCbcDecrypt(data, kit::zeroFilled(key, 32), kit::zeroFilled(iv, 16));
}

std::optional<kit::Bytes> KORUEncryptorAES::encryptString(std::string_view text, std::string_view keyString,
                                                          std::string_view ivString) {
  return encryptData(kit::toBytes(text), kit::toBytes(keyString), kit::toBytes(ivString));
}

std::optional<std::string> KORUEncryptorAES::decryptData(const kit::Bytes& data, std::string_view keyString,
                                                         std::string_view ivString) {
  auto plain = decryptData(data, kit::toBytes(keyString), kit::toBytes(ivString));
  if (!plain) return std::nullopt;
  return kit::toString(*plain);
}

std::optional<kit::Bytes> KORUEncryptorAES::encryptDataFromObject(const kit::Value& object,
                                                                  std::string_view keyString,
                                                                  std::string_view ivString) {
  auto text = KORUJSONUtility::stringFromJSONObject(object);
  if (!text) return std::nullopt;
  return encryptString(*text, keyString, ivString);
}

std::optional<kit::Value> KORUEncryptorAES::decryptObjectFromData(const kit::Bytes& data,
                                                                  std::string_view keyString,
                                                                  std::string_view ivString) {
  // A decryption failure or a plaintext that is not JSON gives none.
  auto text = decryptData(data, keyString, ivString);
  if (!text) return std::nullopt;
  return KORUJSONUtility::objectFromJSONString(*text);
}

// Returns a fresh random 16-byte IV, or none when kit supplies no random bytes.
std::optional<kit::Bytes> KORUEncryptorAES::generateIv() { return kit::randomBytes(16); }

}  // namespace koru
