/*
 * Percent-escapes text for query values and addresses, and builds "key=value&..." query texts from
 * a dictionary. Both escapers share appendEscaped, which writes a byte as "%" and two upper-case
 * hexadecimal digits.
 */
#include "passport/KORUQueryUtility.h"

#include <cctype>
#include <cstring>

namespace koru {

namespace {

void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back('%');
  // The high nibble comes first and the low nibble second, so a space (0x20) becomes "%20".
  out.push_back(kDigits[c >> 4]);
  out.push_back(kDigits[c & 0x0f]);
}

}  // namespace

std::string KORUQueryUtility::queryStringFromDictionary(const kit::Value& dictionary) {
  std::string out;
  // Anything that is not a dictionary gives an empty text. Keys are appended unescaped.
  if (!dictionary.is_object()) return out;
  for (const auto& [key, value] : dictionary.items()) {
    if (!value.is_string()) continue;
    if (!out.empty()) out.push_back('&');
    out += key;
    out.push_back('=');
    out += URLEncoding(value.get<std::string>());
  }
  return out;
}

std::string KORUQueryUtility::URLEncoding(std::string_view text) {
  std::string out;
  // The reserve covers the worst case, in which every byte grows to three characters.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Casting to unsigned char keeps isalnum's argument in its defined range for bytes above 0x7F.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string KORUQueryUtility::addressEscaping(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // A zero byte is caught by the first test, before strchr runs, because strchr would match the
    // terminating null.
    if (c <= 0x20 || c >= 0x7f || std::strchr("\"%<>\\^`{|}", c) != nullptr) {
      appendEscaped(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace koru
