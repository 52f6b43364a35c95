// Set-Cookie values from a server, read for an https and a plain-http address, then the store's
// answers for a few addresses: nothing may crash, and nothing stored may break a Cookie header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/net/CookieStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One header value per line, as several Set-Cookie lines of one answer.
  std::vector<std::string> values(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      values.emplace_back();
    } else {
      values.back().push_back(static_cast<char>(data[i]));
    }
  }
  kit::CookieStorage storage;
  storage.addSecureOnlyName("VRUSS");
  storage.setCookiesFromHeaders("https://api.example.com.cn/app/user/login", values);
  storage.setCookiesFromHeaders("http://www.example.com.cn/content/img.png", values);
  for (const char* url : {"https://api.example.com.cn/app/x", "http://api.example.com.cn/",
                          "http://other.example.com.cn/app", "https://com.cn/"}) {
    for (const auto& cookie : storage.cookiesForURL(url)) {
      if (!kit::CookieStorage::isValidCookie(cookie.name, cookie.value)) std::abort();
      if (cookie.name == "VRUSS" && std::string(url).rfind("http:", 0) == 0) std::abort();
    }
  }
  const std::string header = kit::CookieStorage::headerValue(storage.allCookies());
  if (header.find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
