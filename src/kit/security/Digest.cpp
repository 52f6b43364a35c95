/*
 * Every hash and HMAC picks an mbed TLS digest type and runs it in one shot. The text overloads
 * pass the string's own bytes with no conversion, and the hex forms pass the digest to hexString.
 * bytesFromHex goes the other way, turning digit pairs back into bytes.
 */
#include "kit/security/Digest.h"

#include <mbedtls/md.h>

namespace kit {

namespace {

Bytes digest(mbedtls_md_type_t type, const std::uint8_t* data, std::size_t size) {
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
  // Sized by the digest itself: 16 bytes for MD5, 20 for SHA-1 and 32 for SHA-256.
  Bytes out(mbedtls_md_get_size(info));
  mbedtls_md(info, data, size, out.data());
  return out;
}

Bytes hmac(mbedtls_md_type_t type, const Bytes& key, const Bytes& data) {
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
  Bytes out(mbedtls_md_get_size(info));
  // The key may be any length; HMAC itself hashes a key longer than the block down to size.
  mbedtls_md_hmac(info, key.data(), key.size(), data.data(), data.size(), out.data());
  return out;
}

const std::uint8_t* textBytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Gives -1 for anything that is not a hex digit, so the caller can reject the whole text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Bytes md5(const Bytes& data) { return digest(MBEDTLS_MD_MD5, data.data(), data.size()); }
Bytes md5(std::string_view text) { return digest(MBEDTLS_MD_MD5, textBytes(text), text.size()); }
Bytes sha1(const Bytes& data) { return digest(MBEDTLS_MD_SHA1, data.data(), data.size()); }
Bytes sha1(std::string_view text) { return digest(MBEDTLS_MD_SHA1, textBytes(text), text.size()); }
Bytes sha256(const Bytes& data) { return digest(MBEDTLS_MD_SHA256, data.data(), data.size()); }
Bytes sha256(std::string_view text) { return digest(MBEDTLS_MD_SHA256, textBytes(text), text.size()); }

std::string md5Hex(std::string_view text, bool upper) { return hexString(md5(text), upper); }
std::string sha1Hex(std::string_view text, bool upper) { return hexString(sha1(text), upper); }
std::string sha256Hex(std::string_view text, bool upper) { return hexString(sha256(text), upper); }

Bytes hmacSha1(const Bytes& key, const Bytes& data) { return hmac(MBEDTLS_MD_SHA1, key, data); }
Bytes hmacSha256(const Bytes& key, const Bytes& data) { return hmac(MBEDTLS_MD_SHA256, key, data); }

std::optional<Bytes> bytesFromHex(std::string_view hex) {
  // An odd count would leave half a byte over.
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]);
    const int low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble: "a7" gives 10 << 4 | 7 = 167.
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return out;
}

}  // namespace kit
