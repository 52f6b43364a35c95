#pragma once
// The platform hub behind the facade: keeps the API key and the current account, verifies the key
// with the platform once per launch, registers outside users, and builds every request to the
// platform REST API.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/net/HttpRequest.h"
#include "platform/utilities/OrbitraObject.h"

namespace orbitra {

struct VerifyAKResponse {
  std::int32_t errorCode = -1;
  std::optional<std::string> message;
};


class OrbitraImpl : public std::enable_shared_from_this<OrbitraImpl> {
 public:
  static constexpr double kRequestTimeoutSeconds = 50;

  // Told of every change of verifyApiKey (the new value, and the old one when there was one).
  using VerifyObserver =
      std::function<void(const std::string& newValue, const std::optional<std::string>& oldValue)>;

  static std::shared_ptr<OrbitraImpl> defaultOrbitraImpl();
  static std::shared_ptr<OrbitraImpl> newInstance() { return defaultOrbitraImpl(); }

  // False for an empty key (nothing changes); else keeps it and sets verifyApiKey to it.
  static bool setApiKey(const std::string& key);
  static std::string getApiKey();
  static std::string getOrbitraVersion() { return "1.0.0"; }
  static std::shared_ptr<OrbitraAccount> currentUser();
  static void setCurrentUser(std::shared_ptr<OrbitraAccount> account);

  // Registers an outside account's access token with the platform, on the global queue; the
  // answer and any failure are ignored.
  static void registerUser(const std::string& token);
  void registerAction(const std::string& token);

  // Starts the key verification: the exchange on the global queue, its result applied on the main
  // queue while this hub still lives (a success sets verifyApiKey to the time in whole seconds).
  static void verifyAK();
  void asyncVerifyApiKey();
  // The verification exchange, synchronously.
  VerifyAKResponse verifyApiKeyRequest();

  // A request to the platform REST API for `url` (escaped where a character may not stand in an
  // address), or none when no address can be formed. Callers set the method and body.
  std::shared_ptr<kit::HttpRequest> createUrlRequest(const std::optional<std::string>& url,
                                                     const std::string& apiKey) const;
  // "Basic " and the Base64 of "Application:<key>", on one line.
  static std::string createAuthorization(const std::string& key);

  std::optional<std::string> verifyApiKey() const;
  void setVerifyApiKey(std::string value);
  int addVerifyApiKeyObserver(VerifyObserver observer);
  void removeVerifyApiKeyObserver(int id);

  // Drops the shared hub, its key and current account (between tests).
  static void resetForTesting();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> verifyApiKey_;
  std::map<int, VerifyObserver> observers_;
  int nextObserverId_ = 1;
};

// Percent-escapes the bytes that may not stand in an address (space, quotes, brackets, non-ASCII...);
// the separators ':', '/', '?', '=', '&' and the other reserved characters stay.
std::string escapeURLText(const std::string& text);

}  // namespace orbitra
