#pragma once
// An RSA public key for PKCS#1 v1.5 encryption (the receiver holds the private key).

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "kit/foundation/Bytes.h"

namespace kit {

class RsaPublicKey {
 public:
  // From the modulus and the public exponent as hexadecimal texts (either case), e.g. "010001".
  static std::optional<RsaPublicKey> fromHex(std::string_view modulusHex, std::string_view exponentHex);
  // From the big-endian bytes of the modulus and the exponent.
  static std::optional<RsaPublicKey> fromComponents(const Bytes& modulus, const Bytes& exponent);
  // From a public-key file's content: PEM ("-----BEGIN PUBLIC KEY-----" or "RSA PUBLIC KEY") or DER.
  static std::optional<RsaPublicKey> parse(const Bytes& keyData);

  // The modulus length in bytes: the length of every cipher text.
  std::size_t size() const { return modulus_.size(); }
  // The longest plain text one encryption takes (size() - 11).
  std::size_t maxPlainLength() const { return size() - 11; }
  const Bytes& modulus() const { return modulus_; }
  const Bytes& exponent() const { return exponent_; }

  // PKCS#1 v1.5 encryption; the padding comes from the process's random generator, so every call gives
  // another cipher text. None for a plain text longer than maxPlainLength() or when no randomness is to
  // be had.
  std::optional<Bytes> encrypt(const Bytes& plain) const;

 private:
  RsaPublicKey(Bytes modulus, Bytes exponent)
      : modulus_(std::move(modulus)), exponent_(std::move(exponent)) {}

  Bytes modulus_;   // big-endian, without leading zero bytes
  Bytes exponent_;  // big-endian, without leading zero bytes
};

}  // namespace kit
