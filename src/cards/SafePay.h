#pragma once
// Payment secrets for the wire. One session key per process (32 characters of digits and letters)
// encrypts each secret with AES-256-CBC; the service learns the key from safePayGetPW(), the key
// wrapped with the service's RSA public key. Both travel as Base64 text in form parameters.
//
// The encrypted text is the plaintext's byte length as a little-endian 64-bit prefix, then the
// ciphertext of the plaintext zero-padded to ((length + 17) rounded down to 16) bytes, under a
// zero IV. The service's decryption relies on the fixed key and the zero IV.
//
// The service's modulus (512 hexadecimal digits, exponent 65537) is a setting: the environment's
// KESTROVA_PAY_RSA_MODULUS, else the package description's "KestrovaPayRsaModulus".
//
// Safe from any thread; the key is made once, before the first call is served.

#include <optional>
#include <string>

namespace kestrova {

class SafePay {
 public:
  SafePay() = delete;

  static constexpr const char* kModulusVariable = "KESTROVA_PAY_RSA_MODULUS";
  static constexpr const char* kModulusInfoKey = "KestrovaPayRsaModulus";
  static constexpr const char* kExponentHex = "010001";
  // Longest plaintext in bytes that encrypts; longer ones give "".
  static constexpr size_t kLongestText = 366;

  // The text encrypted under the session key, as Base64. No value for a missing or empty text; ""
  // when the text begins with a zero character or cannot be encrypted (too long).
  static std::optional<std::string> safePayEncrypt(const std::optional<std::string>& text);
  // The session key wrapped with the service's public key (PKCS#1 v1.5), as Base64, fresh padding
  // on every call; "" when the modulus setting is unusable.
  static std::optional<std::string> safePayGetPW();

  // `text` under the first 32 bytes of `key`: the rules of safePayEncrypt.
  static std::optional<std::string> encrypt(const std::optional<std::string>& text, const std::string& key);

  // The modulus in use now (hexadecimal), read from the setting at each call.
  static std::string modulusHex();
};

}  // namespace kestrova
