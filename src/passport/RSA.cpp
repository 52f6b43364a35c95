/*
 * Loads an RSA public key from a Base64 certificate file and encrypts short inputs with it.
 * Encryption returns data only after syncPublicKey has succeeded. The encrypt methods chain:
 * encryptToString calls encryptWithString, which converts the text to bytes for encryptWithData.
 */
#include "passport/RSA.h"

#include <string>

#include "kit/foundation/FileIO.h"
#include "kit/security/Base64.h"
#include "kit/security/Certificate.h"
#include "passport/KORULogger.h"

namespace koru {

bool RSA::syncPublicKey() {
  // Cleared first, so every failure below leaves hasKey() false and maxPlainLen() 0 rather than
  // keeping a previously loaded key.
  publicKey_.reset();
  maxPlainLen_ = 0;
  if (publicKeyPath_.empty()) {
    KORULogger::writeLog("Can not find login_cert.cer");
    return false;
  }
  auto text = kit::readFile(publicKeyPath_);
  std::optional<kit::Bytes> der = text ? kit::base64Decode(*text) : std::nullopt;
  if (!der || der->empty()) {
    KORULogger::writeLog("Can not read from login_cert.cer");
    return false;
  }
  auto certificate = kit::Certificate::parse(*der);
  if (!certificate) {
    KORULogger::writeLog("Can not read certificate from login_cert.cer");
    return false;
  }
  // The file came over a validated HTTPS exchange; its key is used as the server's.
  auto key = certificate->publicKey();
  // Requiring more than 12 bytes keeps maxPlainLen_ at 1 or more and stops the subtraction below
  // from wrapping around.
  if (!key || key->size() <= 12) {
    KORULogger::writeLog("SecTrustCopyPublicKey fail");
    return false;
  }
  publicKey_ = std::move(key);
  // Example: a 128-byte (1024-bit) key gives 116.
  maxPlainLen_ = publicKey_->size() - 12;
  return true;
}

std::optional<kit::Bytes> RSA::encryptWithData(const kit::Bytes& plain) const {
  if (!publicKey_) return std::nullopt;
  // The check counts bytes, and an input of exactly maxPlainLen_ bytes is accepted.
  if (plain.size() > maxPlainLen_) {
    KORULogger::writeLog("content(" + std::to_string(plain.size()) + ") is too long, must < " +
                         std::to_string(maxPlainLen_));
    return std::nullopt;
  }
  auto cipher = publicKey_->encrypt(plain);
  if (!cipher) KORULogger::writeLog("SecKeyEncrypt fail. Error Code: -1");
  return cipher;
}

std::optional<kit::Bytes> RSA::encryptWithString(std::string_view text) const {
  if (!publicKey_) return std::nullopt;
  return encryptWithData(kit::toBytes(text));
}

std::optional<std::string> RSA::encryptToString(std::string_view text) const {
  auto cipher = encryptWithString(text);
  if (!cipher) return std::nullopt;
  // A failed encryption yields none, never an empty string.
  return base64forData(*cipher);
}

std::string RSA::base64forData(const kit::Bytes& data) { return kit::base64Encode(data); }

}  // namespace koru
