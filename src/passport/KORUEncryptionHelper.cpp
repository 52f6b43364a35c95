/*
 * Downloads the passport's login certificate and stores its PEM body on disk, wraps login
 * parameters in RSA with that file, and holds the per-process AES reply key. encryptParamInfo
 * reads the certificate file on each call, so a fetch must have stored it first. The key, the
 * unavailable flag and the retry pause are shared under mutex_, and AES128Decrypt uses whatever
 * key getAESKey returns at that moment.
 */
#include "passport/KORUEncryptionHelper.h"

#include <chrono>
#include <system_error>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/FileIO.h"
#include "kit/net/HttpRequest.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "kit/security/Random.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULogger.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUStrings.h"
#include "passport/PassportHosts.h"
#include "passport/RSA.h"

namespace koru {

// Allocated once and never deleted, so the instance outlives static destruction.
KORUEncryptionHelper& KORUEncryptionHelper::sharedInstance() {
  static KORUEncryptionHelper* instance = new KORUEncryptionHelper();
  return *instance;
}

bool KORUEncryptionHelper::certExistedByFilePath(const std::optional<std::string>& path) {
  if (!path) return false;
  std::error_code ec;
  return std::filesystem::exists(*path, ec);
}

bool KORUEncryptionHelper::fetchLoginCert(const std::optional<std::string>& path) {
  if (!path) return false;
  // The certificate always comes from the production passport host, whatever the environment.
  const std::string url = passportBaseURL(PassportHostKind::passportSsl, 1) + "/sslcrypt/get_last_cert";
  // The pause is reread under the lock on each attempt. With 3 attempts and the default 1 s, a
  // server that keeps failing costs three requests and about 2 s of sleeping.
  for (int attempt = 0; attempt < kCertDownloadAttempts; ++attempt) {
    double pause;
    {
      std::lock_guard lock(mutex_);
      pause = certRetryPause_;
    }
    if (attempt > 0 && pause > 0) {
      kit::clock().sleepFor(kit::secondsF(pause));
    }
    auto request = kit::HttpRequest::make(url);
    request->setMethod("GET");
    request->startSynchronous();
    // Transport errors and empty bodies move on to the next attempt. A body that parses but has no
    // string "cert" ends at once with false.
    if (request->error() || request->responseData().empty()) continue;
    auto reply = KORUJSONUtility::objectFromJSONData(request->responseData());
    if (!reply || !reply->is_object()) return false;
    auto cert = reply->find("cert");
    if (cert == reply->end() || !cert->is_string()) return false;
    return saveCert(cert->get<std::string>(), *path);
  }
  return false;
}

bool KORUEncryptionHelper::saveCert(std::string_view cert, const std::string& certFilePath) {
  if (cert.empty() || certFilePath.empty()) return false;
  createFileIfNotExist(certFilePath);
  auto first = cert.find('\n');
  if (first == std::string_view::npos) return false;
  // A final line break does not start a last line of its own.
  std::size_t searchFrom = cert.size() - 1;
  if (cert.back() == '\n' && searchFrom > 0) --searchFrom;
  auto second = cert.rfind('\n', searchFrom);
  // "HEAD\nTAIL" gives second equal to first, so there is no body and nothing is written.
  if (second == std::string_view::npos || second <= first) return false;
  return kit::writeFileAtomically(certFilePath, cert.substr(first, second - first + 1));
}

std::optional<std::string> KORUEncryptionHelper::encryptParamInfo(const kit::Value& dictionary,
                                                                  const std::string& certFilePath) {
  if (dictionary.is_null() || certFilePath.empty() || !certExistedByFilePath(certFilePath))
    return std::nullopt;
  RSA rsa(certFilePath);
  if (!rsa.syncPublicKey()) return std::nullopt;
  auto json = KORUJSONUtility::stringFromJSONObject(dictionary);
  if (!json) return std::nullopt;
  kit::Value pieces = kit::Value::array();
  // Pieces of 64 characters; a character is never split across pieces.
  std::size_t start = 0;
  // Each piece counts characters, not bytes. Continuation bytes (10xxxxxx) are skipped, so 130
  // ASCII characters give pieces of 64, 64 and 2.
  while (start < json->size()) {
    std::size_t end = start;
    for (int count = 0; count < 64 && end < json->size(); ++count) {
      ++end;
      while (end < json->size() && (static_cast<unsigned char>((*json)[end]) & 0xC0) == 0x80) ++end;
    }
    auto cipher = rsa.encryptToString(std::string_view(*json).substr(start, end - start));
    if (!cipher) return std::nullopt;
    pieces.push_back(*cipher);
    start = end;
  }
  return kit::base64Encode(pieces.dump());
}

std::optional<std::string> KORUEncryptionHelper::getAESKey() {
  std::lock_guard lock(mutex_);
  // While the flag is set, no key is returned, not even one given to setAESKey.
  if (randomUnavailable_) return std::nullopt;
  // random32String may give none, which leaves AESKey_ empty, so the next call tries again.
  if (!AESKey_) AESKey_ = random32String();
  return AESKey_;
}

void KORUEncryptionHelper::setRandomUnavailableForTesting(bool unavailable) {
  std::lock_guard lock(mutex_);
  randomUnavailable_ = unavailable;
  AESKey_.reset();
}

void KORUEncryptionHelper::setCertRetryPauseForTesting(double seconds) {
  std::lock_guard lock(mutex_);
  certRetryPause_ = seconds;
}

void KORUEncryptionHelper::setAESKey(std::string key) {
  std::lock_guard lock(mutex_);
  AESKey_ = std::move(key);
}

std::optional<std::string> KORUEncryptionHelper::AES128Decrypt(std::string_view base64) {
  auto data = AES128DecryptToData(base64);
  if (!data) return std::nullopt;
  return kit::toString(*data);
}

std::optional<kit::Bytes> KORUEncryptionHelper::AES128DecryptToData(std::string_view base64) {
  auto key = getAESKey();
  if (!key) return std::nullopt;
  auto data = kit::base64Decode(base64);
  if (!data) return std::nullopt;
  // The IV is the key reversed: a key "AB…P" gives the IV "P…BA". Both are then fitted to 16
  // bytes.
  return decryptData(*data, kit::toBytes(*key), kit::toBytes(reverse(*key)));
}

std::optional<kit::Bytes> KORUEncryptionHelper::decryptData(const kit::Bytes& data, const kit::Bytes& key,
                                                            const kit::Bytes& iv) {
  auto plain =
      kit::aesCbcDecrypt(data, kit::zeroFilled(key, 16), kit::zeroFilled(iv, 16), kit::AesPadding::none);
  // A failure is only logged with a fixed message and passed on as none.
  if (!plain) KORULogger::writeLog("[ERROR] failed to decrypt| CCCryptoStatus: -4301");
  return plain;
}

std::string KORUEncryptionHelper::reverse(std::string_view text) { return koru::reverse(text); }

void KORUEncryptionHelper::createFileIfNotExist(const std::string& path) {
  std::error_code ec;
  // The file itself is never created here, only its parent folders, and filesystem errors are
  // ignored.
  if (std::filesystem::exists(path, ec)) return;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

std::optional<std::string> KORUEncryptionHelper::random32String() {
  return kit::randomString(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890");
}

}  // namespace koru
