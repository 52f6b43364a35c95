#pragma once
// The public key of the stored login certificate, and PKCS#1 v1.5 encryption of short texts with it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/security/Rsa.h"

namespace koru {

class RSA {
 public:
  RSA() = default;
  // The certificate file: the Base64 body of the certificate (marker lines optional).
  explicit RSA(std::string certFilePath) : publicKeyPath_(std::move(certFilePath)) {}

  // Loads the key from the file; false when there is no path, the file does not decode to a
  // certificate or the certificate holds no RSA key.
  bool syncPublicKey();
  bool hasKey() const { return publicKey_.has_value(); }
  // The longest plain text taken: the key's size in bytes less 12 (116 for a 1024-bit key).
  std::size_t maxPlainLen() const { return maxPlainLen_; }

  // None for text longer than maxPlainLen(), without a loaded key, or without randomness.
  std::optional<kit::Bytes> encryptWithData(const kit::Bytes& plain) const;
  std::optional<kit::Bytes> encryptWithString(std::string_view text) const;
  // encryptWithString() as Base64.
  std::optional<std::string> encryptToString(std::string_view text) const;
  static std::string base64forData(const kit::Bytes& data);

  const std::string& publicKeyPath() const { return publicKeyPath_; }

 private:
  std::string publicKeyPath_;
  std::optional<kit::RsaPublicKey> publicKey_;
  std::size_t maxPlainLen_ = 0;
};

}  // namespace koru
