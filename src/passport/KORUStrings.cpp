/*
 * Provides the passport's text helpers: form escaping and its decoding, MD5 hex digests,
 * UTF-8-aware reversal and random version 4 UUIDs. These are plain functions with no shared state.
 */
#include "passport/KORUStrings.h"

#include <cctype>
#include <optional>

#include "kit/foundation/Bytes.h"
#include "kit/security/Digest.h"
#include "kit/security/Random.h"

namespace koru {

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string urlencode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // The space test comes before isUnreserved, so "a b&" becomes "a+b%26".
    if (c == ' ') {
      out.push_back('+');
    } else if (isUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0f]);
    }
  }
  return out;
}

std::string urlEncode(std::string_view text) { return urlencode(text); }

std::string stringByDecodingURLFormat(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string md5Encrypt(std::string_view text) {
  // The digest covers only the bytes before the first zero byte. Without one, find returns npos
  // and the whole text is hashed.
  auto zero = text.find('\0');
  return kit::md5Hex(text.substr(0, zero));
}

std::string reverse(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    // Step back over UTF-8 continuation bytes so a multi-byte character stays whole.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    out.append(text.substr(start, end - start));
    end = start;
  }
  return out;
}

std::string uuid() {
  auto bytes = kit::randomBytes(16);
  if (!bytes) return {};
  auto& b = *bytes;
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  std::string hex = kit::hexString(b, true);
  // The 32 hexadecimal digits are grouped 8-4-4-4-12.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace koru
