#pragma once
// Reading what a client put on the wire, as the tests' servers see it.

#include <string>
#include <string_view>

namespace testsupport {

// "%XX" becomes its byte and, in a query or form, '+' a space; a '%' not followed by two hex digits
// stays as it is.
enum class Plus { isSpace, isPlus };
inline std::string percentDecode(std::string_view text, Plus plus = Plus::isSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' && plus == Plus::isSpace ? ' ' : text[i]);
    }
  }
  return out;
}

// The raw value of the first `name` in a query ("a=1&name=v"), as sent; empty when it is absent.
inline std::string queryValue(std::string_view query, std::string_view name) {
  const std::string key = std::string(name) + "=";
  size_t at = 0;
  while ((at = query.find(key, at)) != std::string_view::npos) {
    if (at == 0 || query[at - 1] == '&') {
      const size_t end = query.find('&', at);
      return std::string(query.substr(at + key.size(), end == std::string_view::npos ? std::string_view::npos
                                                                                        : end - at - key.size()));
    }
    at += key.size();
  }
  return {};
}

}  // namespace testsupport
