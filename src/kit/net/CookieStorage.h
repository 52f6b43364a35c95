#pragma once
// The process's shared cookie store: the HTTP client sends what it holds for an address and keeps
// every cookie that answers set. Safe to use from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dispatch/Clock.h"

namespace kit {

struct Cookie {
  std::string name;
  std::string value;
  // The host the cookie belongs to. With a leading '.' it is also sent to every subdomain;
  // without, only to that exact host.
  std::string domain;
  std::string path = "/";
  bool secure = false;  // sent over https only
  bool httpOnly = false;
  std::optional<Clock::WallTime> expires;  // none: kept until the process ends

  bool operator==(const Cookie&) const = default;
};

class CookieStorage {
 public:
  static CookieStorage& shared();

  // The cookies to send to `url`: domain and path match, secure ones only over https, expired ones
  // left out; longer paths first, then in the order they were first stored.
  std::vector<Cookie> cookiesForURL(std::string_view url) const;
  std::vector<Cookie> allCookies() const;

  // Stores a cookie, replacing the one with the same name, domain and path. An already expired
  // cookie only removes that one.
  void setCookie(const Cookie& cookie);
  // Reads the values of an answer's Set-Cookie headers for the address that answered; cookies
  // that the address may not set (another domain) are ignored.
  void setCookiesFromHeaders(std::string_view url, const std::vector<std::string>& setCookieValues);

  // Removes the cookie with the same name, domain and path.
  void deleteCookie(const Cookie& cookie);
  // Removes every cookie with that name and domain, whatever its path.
  void deleteCookie(std::string_view name, std::string_view domain);
  // Removes every cookie with that name.
  void deleteCookies(std::string_view name);
  void clear();

  // The value of a Cookie request header for the given cookies: "a=1; b=2".
  static std::string headerValue(const std::vector<Cookie>& cookies);

 private:
  void storeLocked(const Cookie& cookie);

  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;  // in the order they were first stored
};

}  // namespace kit
