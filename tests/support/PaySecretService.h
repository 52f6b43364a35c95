#pragma once
// The service's side of the payment secrets, for tests of the screens that send them: a throw-away
// RSA key pair made once per test run, whose public half the app is given as its setting and whose
// private half opens the session key, and the decryption of the secrets under that key.
#include <mbedtls/bignum.h>
#include <mbedtls/rsa.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "kit/security/Random.h"

namespace paysecret {

class ServiceKey {
 public:
  ServiceKey() {
    mbedtls_rsa_init(&rsa_, MBEDTLS_RSA_PKCS_V15, 0);
    ok_ = mbedtls_rsa_gen_key(&rsa_, kit::randomForMbedtls, nullptr, 2048, 65537) == 0;
    mbedtls_mpi n;
    mbedtls_mpi_init(&n);
    std::array<char, 1100> hex{};
    size_t written = 0;
    ok_ = ok_ && mbedtls_rsa_export(&rsa_, &n, nullptr, nullptr, nullptr, nullptr) == 0 &&
          mbedtls_mpi_write_string(&n, 16, hex.data(), hex.size(), &written) == 0;
    mbedtls_mpi_free(&n);
    modulusHex_ = hex.data();
  }
  ~ServiceKey() { mbedtls_rsa_free(&rsa_); }
  ServiceKey(const ServiceKey&) = delete;
  ServiceKey& operator=(const ServiceKey&) = delete;

  bool ok() const { return ok_; }
  const std::string& modulusHex() const { return modulusHex_; }

  // The session key out of the wrapped "key" parameter.
  std::optional<std::string> unwrap(const std::string& base64) {
    auto cipher = kit::base64Decode(base64);
    if (!cipher || cipher->size() != 256) return std::nullopt;
    std::array<unsigned char, 256> plain{};
    size_t length = 0;
    if (mbedtls_rsa_pkcs1_decrypt(&rsa_, kit::randomForMbedtls, nullptr, MBEDTLS_RSA_PRIVATE, &length,
                                  cipher->data(), plain.data(), plain.size()) != 0) {
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(plain.data()), length);
  }

 private:
  mbedtls_rsa_context rsa_;
  bool ok_ = false;
  std::string modulusHex_;
};

inline ServiceKey& serviceKey() {
  static ServiceKey key;
  return key;
}

// An encrypted secret: its byte length as a little-endian prefix, then the zero-padded text under
// the session key and a zero IV.
inline std::optional<std::string> decryptText(const std::string& base64, const std::string& key) {
  auto blob = kit::base64Decode(base64);
  if (!blob || blob->size() < 8 + 16 || (blob->size() - 8) % 16 != 0) return std::nullopt;
  uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>((*blob)[i]) << (8 * i);
  const kit::Bytes cipher(blob->begin() + 8, blob->end());
  auto plain = kit::aesCbcDecrypt(cipher, kit::toBytes(key), kit::Bytes(16, 0), kit::AesPadding::none);
  if (!plain || length > plain->size()) return std::nullopt;
  // The padding is zeros, and at least two of them.
  for (size_t i = length; i < plain->size(); ++i) {
    if ((*plain)[i] != 0) return std::nullopt;
  }
  if (plain->size() - length < 2) return std::nullopt;
  return std::string(plain->begin(), plain->begin() + static_cast<long>(length));
}

}  // namespace paysecret
