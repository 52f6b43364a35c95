#pragma once
// The device UID: the MD5 of the Wi-Fi MAC address, kept in "uid.dat" in Documents so it stays the
// same once made.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace koru {

class KoruUIDManager {
 public:
  static KoruUIDManager& sharedInstance();

  // The stored UID (made and stored on first use), percent-escaped; empty when none can be made.
  std::string readUIDValue();
  std::optional<std::string> getUIDFilePath() const;
  // The MAC address of "en0" (else of the first non-loopback interface) as 12 upper-case
  // hexadecimal digits; none when there is no such interface.
  std::optional<std::string> getMACAddress() const;
  std::string createSourceUID() const;
  static std::string md5(std::string_view text);

  // Word hashed when no MAC address can be read.
  static constexpr const char* kFallbackWord = "koru-device";

  // Replaces the interface lookup (tests).
  void setMACAddressProviderForTesting(std::function<std::optional<std::string>()> provider);

 private:
  KoruUIDManager() = default;
  mutable std::mutex mutex_;
  std::function<std::optional<std::string>()> macProvider_;
};

}  // namespace koru
