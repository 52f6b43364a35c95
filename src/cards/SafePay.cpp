/*
 * Encrypts payment secrets under one session key per process. sessionKey draws the key once.
 * safePayAesEncrypt zero-pads the text and AES-CBC encrypts it, and safePayEncryptText prefixes
 * the byte length and Base64-encodes the result. safePayRsaEncrypt wraps the key itself under the
 * public key built from modulusHex. The public methods give no value when the key is missing, but
 * an empty string when encryption fails.
 */
#include "cards/SafePay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/Bytes.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "kit/security/Random.h"
#include "kit/security/Rsa.h"

namespace kestrova {

namespace {

constexpr size_t kKeyLength = 32;
constexpr size_t kCipherArea = 512;
constexpr size_t kBase64Area = 512;
constexpr size_t kRsaOutputArea = 512;
constexpr size_t kRsaLongestInput = 200;
constexpr const char* kKeyAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Result codes of the two steps; none of them leaves this unit.
enum Code : int {
  kOk = 0,
  kTooLong = -1,
  kAreaTooSmall = -4,
  kNoMemory = -5,
  kCipherFailed = -6,
  kBadKey = -7,
  kNoRandom = -8,
};

struct SessionKey {
  std::string key;  // 32 characters, or empty when no randomness could be had
  bool ready = false;
};

// Drawn once from the cryptographic generator: anyone holding the traffic must not be able to
// search the key space by guessing when the process started.
const SessionKey& sessionKey() {
  // A function-local static is built once, even under concurrent first calls. If the generator
  // fails, ready stays false for the life of the process and no later call retries.
  static const SessionKey made = [] {
    SessionKey session;
    if (auto key = kit::randomString(kKeyLength, kKeyAlphabet)) {
      session.key = std::move(*key);
      session.ready = true;
    }
    return session;
  }();
  return made;
}

int safePayAesEncrypt(const std::string& text, kit::Bytes& output, size_t capacity, const std::string& key) {
  const size_t length = text.size();
  // Integer division leaves 2 to 17 zero bytes after the text: 14 bytes pad to 16, 15 or 16 bytes
  // pad to 32, and an empty text pads to 16.
  const size_t padded = (length + 17) / 16 * 16;
  if (padded > capacity) return kAreaTooSmall;
  // Only the first 32 characters become the AES key; a shorter key is refused before any
  // encryption.
  if (key.size() < kKeyLength) return kBadKey;
  kit::Bytes plain(padded, 0);
  std::memcpy(plain.data(), text.data(), length);
  const kit::Bytes aesKey(key.begin(), key.begin() + kKeyLength);
  const kit::Bytes iv(kit::kAesBlockSize, 0);
  auto cipher = kit::aesCbcEncrypt(plain, aesKey, iv, kit::AesPadding::none);
  // With padding off, the ciphertext must be exactly the padded length; any other size counts as
  // failure.
  if (!cipher || cipher->size() != padded) return kCipherFailed;
  output = std::move(*cipher);
  return kOk;
}

std::optional<std::string> safePayEncryptText(const std::string& text, const std::string& key) {
  kit::Bytes cipher;
  if (safePayAesEncrypt(text, cipher, kCipherArea, key) != kOk) return std::nullopt;
  kit::Bytes blob(8, 0);
  const auto length = static_cast<uint64_t>(text.size());
  // Little-endian: byte i holds bits 8i to 8i+7, so a length of 300 gives 2C 01 followed by six
  // zero bytes.
  for (int i = 0; i < 8; ++i) blob[i] = static_cast<uint8_t>(length >> (8 * i));
  blob.insert(blob.end(), cipher.begin(), cipher.end());
  // At 366 bytes the text pads to 368 and the blob is 376 bytes, which padded Base64 turns into
  // 504 characters; with the zero that fits 508. At 367 bytes the text pads to 384 and the check
  // below refuses it.
  std::string encoded = kit::base64Encode(blob);
  // The encoded text and its terminating zero must fit the Base64 work area.
  if (encoded.size() + 1 > kBase64Area - 4) return std::nullopt;
  return encoded;
}

int safePayRsaEncrypt(const std::string& text, kit::Bytes& output, size_t capacity) {
  // Texts over 200 bytes are refused with a message on standard output, before the public key is
  // parsed.
  if (text.size() > kRsaLongestInput) {
    std::fputs("字符串超过了200\n", stdout);
    return kTooLong;
  }
  // The public key is rebuilt from the current setting on every call, so a changed environment
  // variable applies to the next wrap.
  auto publicKey = kit::RsaPublicKey::fromHex(SafePay::modulusHex(), SafePay::kExponentHex);
  if (!publicKey || publicKey->size() == 0) return kBadKey;
  // The output area must hold a full modulus-length block.
  if (capacity < publicKey->size()) {
    std::fputs("输出缓存太短\n", stdout);
    return kAreaTooSmall;
  }
  // Stops with kNoRandom when the generator cannot give even one byte, before anything is
  // encrypted.
  if (!kit::randomBytes(1)) return kNoRandom;
  auto cipher = publicKey->encrypt(kit::toBytes(text));
  if (!cipher) return kCipherFailed;
  output = std::move(*cipher);
  return kOk;
}

}  // namespace

std::string SafePay::modulusHex() {
  // A set, non-empty environment variable wins. An empty one falls through to the bundle value,
  // and with neither setting the result is empty.
  if (const char* value = std::getenv(kModulusVariable); value && *value) return value;
  return kit::Bundle::main().infoValue(kModulusInfoKey).value_or("");
}

std::optional<std::string> SafePay::encrypt(const std::optional<std::string>& text, const std::string& key) {
  // Missing and empty give no value, while a text starting with a zero character gives "" below,
  // so callers can tell the two apart.
  if (!text || text->empty()) return std::nullopt;
  // Only the bytes before the first zero character count, as the service reads them.
  const std::string bytes = text->substr(0, text->find('\0'));
  if (bytes.empty()) return std::string();
  // A text too long for the work areas (over 366 bytes after truncation) yields "" rather than no
  // value.
  return safePayEncryptText(bytes, key).value_or(std::string());
}

std::optional<std::string> SafePay::safePayEncrypt(const std::optional<std::string>& text) {
  const SessionKey& session = sessionKey();
  // Without a session key both public entry points give no value, not "".
  if (!session.ready) return std::nullopt;
  return encrypt(text, session.key);
}

std::optional<std::string> SafePay::safePayGetPW() {
  const SessionKey& session = sessionKey();
  if (!session.ready) return std::nullopt;
  kit::Bytes cipher;
  // An RSA failure, including an unusable modulus, gives ""; an empty ciphertext is treated the
  // same way.
  if (safePayRsaEncrypt(session.key, cipher, kRsaOutputArea) != kOk || cipher.empty()) return std::string();
  return kit::base64Encode(cipher);
}

}  // namespace kestrova
