#include "kit/net/CookieStorage.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "kit/net/URL.h"

namespace kit {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A host or domain as every check compares it: lower case, without the trailing dot(s) of a fully
// qualified name ("Bank.CO.UK." is "bank.co.uk"), so that no spelling slips past a check.
std::string normalisedDomain(std::string_view domain) {
  while (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  return lower(domain);
}

// The same for a cookie's domain, keeping its leading '.'.
std::string normalisedCookieDomain(std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') return "." + normalisedDomain(domain.substr(1));
  return normalisedDomain(domain);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

// A cookie named "__Secure-..." must be Secure; one named "__Host-..." must also belong to one host
// alone (no domain) and to every path.
bool keepsItsNamePrefix(const Cookie& cookie) {
  if (startsWithIgnoringCase(cookie.name, "__Secure-")) return cookie.secure;
  if (startsWithIgnoringCase(cookie.name, "__Host-"))
    return cookie.secure && !cookie.domain.starts_with('.') && cookie.path == "/";
  return true;
}

bool isIPAddress(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

bool domainMatches(std::string_view rawHost, std::string_view cookieDomain) {
  const std::string host = normalisedDomain(rawHost);
  const std::string domain = normalisedCookieDomain(cookieDomain);
  if (domain.empty()) return false;
  if (domain.front() != '.') return host == domain;
  const std::string_view base = std::string_view(domain).substr(1);
  if (host == base) return true;
  return host.size() > domain.size() && host.ends_with(domain);
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath.empty()) requestPath = "/";
  if (cookiePath.empty()) cookiePath = "/";
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

std::string defaultPath(const std::string& urlPath) {
  if (urlPath.empty() || urlPath.front() != '/') return "/";
  const size_t slash = urlPath.rfind('/');
  if (slash == 0) return "/";
  return urlPath.substr(0, slash);
}

std::string_view withoutLeadingDot(std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  return domain;
}

// The public suffix list as the system ships it (the newer of the installed file and the
// library's built-in copy).
const psl_ctx_t* publicSuffixList() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

bool isExpired(const Cookie& cookie, Clock::WallTime now) { return cookie.expires && *cookie.expires <= now; }

bool sameIdentity(const Cookie& a, const Cookie& b) {
  return a.name == b.name && normalisedCookieDomain(a.domain) == normalisedCookieDomain(b.domain) &&
         a.path == b.path;
}

// One Set-Cookie value as an answer from `url` sets it; none when it is malformed or not allowed.
std::optional<Cookie> parseSetCookie(std::string_view header, const ParsedURL& url, Clock::WallTime now) {
  const size_t firstSemicolon = header.find(';');
  const std::string_view pair = header.substr(0, firstSemicolon);
  auto name = CookieStorage::nameInSetCookie(header);
  if (!name) return std::nullopt;
  Cookie cookie;
  cookie.name = std::move(*name);
  cookie.value = std::string(trim(pair.substr(pair.find('=') + 1)));
  if (!CookieStorage::isValidCookie(cookie.name, cookie.value)) return std::nullopt;
  const std::string host = normalisedDomain(url.host);
  if (host.empty()) return std::nullopt;

  std::optional<std::string> domainAttribute;
  std::optional<std::string> pathAttribute;
  std::optional<Clock::WallTime> expires;
  std::optional<Clock::WallTime> maxAgeExpiry;
  std::string_view rest = firstSemicolon == std::string_view::npos ? "" : header.substr(firstSemicolon + 1);
  while (!rest.empty()) {
    const size_t next = rest.find(';');
    const std::string_view attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    const size_t eq = attribute.find('=');
    const std::string key = lower(trim(attribute.substr(0, eq)));
    const std::string_view value = eq == std::string_view::npos ? "" : trim(attribute.substr(eq + 1));
    if (key == "expires") {
      const std::string text(value);
      const time_t t = curl_getdate(text.c_str(), nullptr);
      // Dates beyond what the clock's nanoseconds can hold (a year like 6993) are cut to its range.
      constexpr long long kWallLimit = 9'000'000'000LL;  // about the year 2255
      if (t != -1) expires = Clock::WallTime(std::chrono::seconds(std::clamp<long long>(t, -kWallLimit, kWallLimit)));
    } else if (key == "max-age") {
      long long seconds = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (ec == std::errc() && end == value.data() + value.size() && !value.empty()) {
        constexpr long long kCentury = 100LL * 366 * 24 * 3600;
        seconds = std::min(seconds, kCentury);
        maxAgeExpiry = seconds <= 0 ? Clock::WallTime{} : now + std::chrono::seconds(seconds);
      }
    } else if (key == "domain") {
      std::string_view d = value;
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      std::string normalised = normalisedDomain(d);
      if (!normalised.empty()) domainAttribute = std::move(normalised);
    } else if (key == "path") {
      if (!value.empty() && value.front() == '/') pathAttribute = std::string(value);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    }
  }

  if (domainAttribute && CookieStorage::isPublicSuffix(*domainAttribute)) {
    // No site sets a cookie for every site under a public suffix; a host that is one itself keeps
    // its cookie for itself alone.
    if (*domainAttribute != host) return std::nullopt;
    cookie.domain = host;
  } else if (domainAttribute && *domainAttribute != host) {
    // A domain cookie must cover the host that set it, and an address cannot widen to others.
    if (isIPAddress(host) || !domainMatches(host, "." + *domainAttribute)) return std::nullopt;
    cookie.domain = "." + *domainAttribute;
  } else if (domainAttribute && !isIPAddress(host)) {
    cookie.domain = "." + *domainAttribute;
  } else {
    cookie.domain = host;
  }
  cookie.path = pathAttribute.value_or(defaultPath(url.path));
  cookie.expires = maxAgeExpiry ? maxAgeExpiry : expires;
  // A plain-http answer may not set a cookie that is meant for https only.
  if (cookie.secure && url.scheme != "https") return std::nullopt;
  // The name prefixes promise an https origin; "__Host-" also no Domain attribute and the root path.
  if (startsWithIgnoringCase(cookie.name, "__Host-") && (domainAttribute || !pathAttribute))
    return std::nullopt;
  if (!keepsItsNamePrefix(cookie)) return std::nullopt;
  return cookie;
}

}  // namespace

CookieStorage& CookieStorage::shared() {
  // Never destroyed: requests on worker threads may still read it while the process ends.
  static auto* storage = new CookieStorage;
  return *storage;
}

std::vector<Cookie> CookieStorage::cookiesForURL(std::string_view url) const {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (cookies_.empty()) return {};  // spares parsing the address on every request of a cookie-less app
  }
  auto parsed = parseURL(url);
  if (!parsed) return {};
  const auto now = clock().wallNow();
  std::vector<Cookie> out;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& cookie : cookies_) {
      if (isExpired(cookie, now)) continue;
      if (cookie.secure && parsed->scheme != "https") continue;
      if (!domainMatches(parsed->host, cookie.domain)) continue;
      if (!pathMatches(parsed->path, cookie.path)) continue;
      out.push_back(cookie);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
  return out;
}

std::vector<Cookie> CookieStorage::allCookies() const {
  const auto now = clock().wallNow();
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<Cookie> out;
  for (const auto& cookie : cookies_) {
    if (!isExpired(cookie, now)) out.push_back(cookie);
  }
  return out;
}

void CookieStorage::setCookie(const Cookie& given) {
  Cookie cookie = given;
  cookie.domain = normalisedCookieDomain(given.domain);
  if (!isValidCookie(cookie.name, cookie.value) || withoutLeadingDot(cookie.domain).empty()) return;
  if (cookie.domain.front() == '.' && isPublicSuffix(withoutLeadingDot(cookie.domain))) return;
  if (!keepsItsNamePrefix(cookie)) return;
  std::lock_guard<std::mutex> guard(mutex_);
  storeLocked(std::move(cookie));
}

void CookieStorage::storeLocked(Cookie cookie) {
  if (isSecureOnlyNameLocked(cookie.name)) cookie.secure = true;
  const auto now = clock().wallNow();
  // Drop what has expired meanwhile, so the store does not grow with dead entries.
  std::erase_if(cookies_, [&](const Cookie& c) { return isExpired(c, now); });
  auto same = std::find_if(cookies_.begin(), cookies_.end(),
                           [&](const Cookie& c) { return sameIdentity(c, cookie); });
  if (isExpired(cookie, now)) {
    if (same != cookies_.end()) cookies_.erase(same);
    return;
  }
  if (same != cookies_.end()) {
    *same = cookie;
  } else {
    cookies_.push_back(cookie);
  }
}

void CookieStorage::setCookiesFromHeaders(std::string_view url,
                                          const std::vector<std::string>& setCookieValues) {
  if (setCookieValues.empty()) return;
  auto parsed = parseURL(url);
  if (!parsed) return;
  const bool plain = parsed->scheme != "https";
  const auto now = clock().wallNow();
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto& value : setCookieValues) {
    auto cookie = parseSetCookie(value, *parsed, now);
    if (!cookie) continue;
    // A plain-http answer may be anyone's: it plants nothing that https requests would send.
    if (plain && (isSecureOnlyNameLocked(cookie->name) || shadowsSecureCookieLocked(*cookie))) continue;
    storeLocked(std::move(*cookie));
  }
}

void CookieStorage::addSecureOnlyName(std::string name) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto& cookie : cookies_) {
    if (cookie.name == name) cookie.secure = true;
  }
  if (!isSecureOnlyNameLocked(name)) secureOnlyNames_.push_back(std::move(name));
}

bool CookieStorage::isSecureOnlyName(std::string_view name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return isSecureOnlyNameLocked(name);
}

bool CookieStorage::isSecureOnlyNameLocked(std::string_view name) const {
  return std::find(secureOnlyNames_.begin(), secureOnlyNames_.end(), name) != secureOnlyNames_.end();
}

bool CookieStorage::shadowsSecureCookieLocked(const Cookie& cookie) const {
  const auto now = clock().wallNow();
  const std::string domain = normalisedDomain(withoutLeadingDot(cookie.domain));
  return std::any_of(cookies_.begin(), cookies_.end(), [&](const Cookie& held) {
    if (!held.secure || held.name != cookie.name || isExpired(held, now)) return false;
    const std::string heldDomain = normalisedDomain(withoutLeadingDot(held.domain));
    const bool related = domainMatches(domain, held.domain) || domainMatches(heldDomain, cookie.domain);
    return related && pathMatches(cookie.path, held.path);
  });
}

void CookieStorage::deleteCookie(const Cookie& cookie) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) { return sameIdentity(c, cookie); });
}

void CookieStorage::deleteCookie(std::string_view name, std::string_view domain) {
  const std::string wanted = normalisedCookieDomain(domain);
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) {
    return c.name == name && normalisedCookieDomain(c.domain) == wanted;
  });
}

void CookieStorage::deleteCookies(std::string_view name) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) { return c.name == name; });
}

void CookieStorage::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  cookies_.clear();
}

std::optional<std::string> CookieStorage::nameInSetCookie(std::string_view setCookieValue) {
  const std::string_view pair = setCookieValue.substr(0, setCookieValue.find(';'));
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::string(trim(pair.substr(0, equals)));
}

bool CookieStorage::isValidCookie(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  for (unsigned char c : name) {
    if (isControl(c) || c == ' ' || c == ';' || c == '=' || c == ',' || c == '"') return false;
  }
  // ',' too: a Cookie header read as a list would split "foo=x, VRUSS=evil" into two cookies.
  for (unsigned char c : value) {
    if (isControl(c) || c == ';' || c == ',') return false;
  }
  return true;
}

bool CookieStorage::isPublicSuffix(std::string_view domain) {
  const std::string name = normalisedDomain(withoutLeadingDot(domain));
  if (name.empty()) return true;
  // Unlisted top-level names count as suffixes too (the list's implicit "*" rule).
  return psl_is_public_suffix2(publicSuffixList(), name.c_str(), PSL_TYPE_ANY) != 0;
}

std::string CookieStorage::headerValue(const std::vector<Cookie>& cookies) {
  std::string out;
  for (const auto& cookie : cookies) {
    if (!out.empty()) out += "; ";
    out += cookie.name;
    out += '=';
    out += cookie.value;
  }
  return out;
}

}  // namespace kit
