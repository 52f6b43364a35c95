#pragma once
// The login certificate (download and storage), the RSA envelope of login parameters, and the
// AES key with which the server encrypts part of its reply.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace koru {

class KORUEncryptionHelper {
 public:
  static KORUEncryptionHelper& sharedInstance();

  // Attempts of the certificate download and the pause between them.
  static constexpr int kCertDownloadAttempts = 3;
  static constexpr double kCertRetryPauseSeconds = 1.0;
  // Tests shorten the pause (0: retry at once).
  void setCertRetryPauseForTesting(double seconds);

  static bool certExistedByFilePath(const std::optional<std::string>& path);
  // Downloads the certificate from the passport host over HTTPS (blocking; call it off the main
  // thread) and stores it. A transport failure or an empty body is retried a few times with a pause
  // on kit::clock(); a body without "cert" is not. True when a certificate was stored.
  bool fetchLoginCert(const std::optional<std::string>& path);
  // Stores the text between its first line break and the line break before its last line: a PEM
  // certificate's Base64 body without the marker lines. False (nothing written) for a text with
  // fewer than two line breaks.
  static bool saveCert(std::string_view cert, const std::string& certFilePath);
  // Base64 of the JSON list of the RSA cipher texts (Base64) of the dictionary's JSON text cut into
  // 64-character pieces. None when the file is missing, the key cannot be loaded or a piece does not
  // fit one encryption: the caller then sends nothing.
  static std::optional<std::string> encryptParamInfo(const kit::Value& dictionary,
                                                     const std::string& certFilePath);

  // The reply key: 16 letters and digits from the system's secure random generator, made once per
  // process. None when no randomness can be had; the login must then fail.
  std::optional<std::string> getAESKey();
  void setAESKey(std::string key);
  // Tests make the generator look unavailable (and forget the key made so far).
  void setRandomUnavailableForTesting(bool unavailable);
  // A reply part decrypted with the reply key (key: its bytes; IV: its reversed bytes), filler kept.
  std::optional<std::string> AES128Decrypt(std::string_view base64);
  std::optional<kit::Bytes> AES128DecryptToData(std::string_view base64);
  // AES-128-CBC decryption without removing padding; key and IV cut or zero-filled to 16 bytes.
  static std::optional<kit::Bytes> decryptData(const kit::Bytes& data, const kit::Bytes& key,
                                               const kit::Bytes& iv);

  static std::string reverse(std::string_view text);
  // Creates the parent folders of `path` when no file exists there.
  static void createFileIfNotExist(const std::string& path);
  // 16 characters (not 32) from A-Z a-z 1-9 0, or none without randomness.
  static std::optional<std::string> random32String();

 private:
  KORUEncryptionHelper() = default;
  std::mutex mutex_;
  std::optional<std::string> AESKey_;
  bool randomUnavailable_ = false;
  double certRetryPause_ = kCertRetryPauseSeconds;
};

}  // namespace koru
