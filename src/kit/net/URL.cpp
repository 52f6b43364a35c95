/*
 * Splits an absolute address into scheme, host, port, path and query with libcurl's URL API. The
 * text is first screened by isURLText, then handed to a CURLU handle. Each part is copied out into
 * an owned string before the handle's deleter frees it.
 */
#include "kit/net/URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kit {

namespace {

struct URLHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  // A part the address lacks (no query, say) comes back as an error or null and gives none. A
  // string that curl returns is curl's own and goes back through curl_free.
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool isURLText(std::string_view url) {
  return !url.empty() &&
         std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

std::optional<ParsedURL> parseURL(std::string_view url) {
  if (!isURLText(url)) return std::nullopt;
  std::unique_ptr<CURLU, URLHandleDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  ParsedURL parsed;
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host) return std::nullopt;
  parsed.scheme = lower(*scheme);
  parsed.host = lower(*host);
  if (port) parsed.port = std::atoi(port->c_str());
  std::string path = part(handle.get(), CURLUPART_PATH).value_or(std::string());
  // An address with no path gets "/", so the path is never empty.
  parsed.path = path.empty() ? std::string(1, '/') : std::move(path);
  parsed.query = part(handle.get(), CURLUPART_QUERY).value_or("");
  return parsed;
}

}  // namespace kit
