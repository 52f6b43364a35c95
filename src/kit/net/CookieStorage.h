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
  // cookie only removes that one. A cookie with a name or value that may not stand in a Cookie
  // header (see isValidCookie), or whose domain is a public suffix, is ignored.
  void setCookie(const Cookie& cookie);
  // Reads the values of an answer's Set-Cookie headers for the address that answered. Ignored: a
  // cookie for another domain or for a public suffix ("com", "com.cn"), a malformed one, and from a
  // plain-http answer any Secure cookie, any cookie that would replace a Secure one, and any cookie
  // of a secure-only name.
  void setCookiesFromHeaders(std::string_view url, const std::vector<std::string>& setCookieValues);

  // Cookies of this name are kept for https only, however they are stored: they are marked Secure
  // (those already held too), never go to a plain-http address, and a plain-http answer cannot set
  // them. The rule stays for the life of the process (clear() keeps it).
  void addSecureOnlyName(std::string name);
  bool isSecureOnlyName(std::string_view name) const;

  // Removes the cookie with the same name, domain and path.
  void deleteCookie(const Cookie& cookie);
  // Removes every cookie with that name and domain, whatever its path.
  void deleteCookie(std::string_view name, std::string_view domain);
  // Removes every cookie with that name.
  void deleteCookies(std::string_view name);
  void clear();

  // The name a Set-Cookie value sets, read as setCookiesFromHeaders reads it; none when the value
  // has no name=value pair at all (the name itself may still be one the store refuses).
  static std::optional<std::string> nameInSetCookie(std::string_view setCookieValue);
  // The value of a Cookie request header for the given cookies: "a=1; b=2".
  static std::string headerValue(const std::vector<Cookie>& cookies);
  // True when the name is a token (no control character, space, separator or '=') and the value
  // holds no control character, ';' or ','.
  static bool isValidCookie(std::string_view name, std::string_view value);
  // True when `domain` (without a leading '.') is a public suffix, under which no site may set a
  // cookie for all its neighbours.
  static bool isPublicSuffix(std::string_view domain);

 private:
  void storeLocked(Cookie cookie);
  bool isSecureOnlyNameLocked(std::string_view name) const;
  // Whether a plain-http answer would replace or shadow a Secure cookie with this one.
  bool shadowsSecureCookieLocked(const Cookie& cookie) const;

  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;  // in the order they were first stored
  std::vector<std::string> secureOnlyNames_;
};

}  // namespace kit
