/*
 * Encoding asks mbed TLS for the room it needs, encodes, and then may break the text into
 * 64-character lines. Decoding keeps only alphabet characters, restores "=" padding to a multiple
 * of four and hands the result to mbed TLS.
 */
#include "kit/security/Base64.h"

#include <mbedtls/base64.h>

namespace kit {

namespace {

bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string encode(const std::uint8_t* data, std::size_t size, Base64Lines lines) {
  std::size_t length = 0;
  mbedtls_base64_encode(nullptr, 0, &length, data, size);  // asks for the room needed, "\0" included
  std::string plain(length, '\0');
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(plain.data()), plain.size(), &length, data,
                            size) != 0) {
    return {};
  }
  plain.resize(length);
  // Text of 64 characters or fewer needs no break at all.
  if (lines == Base64Lines::none || plain.size() <= 64) return plain;

  std::string wrapped;
  // Room for one "\r\n" per 64 characters: for example, 130 characters get 2 breaks.
  wrapped.reserve(plain.size() + plain.size() / 64 * 2);
  for (std::size_t i = 0; i < plain.size(); i += 64) {
    if (i > 0) wrapped += "\r\n";
    wrapped.append(plain, i, 64);
  }
  return wrapped;
}

}  // namespace

std::string base64Encode(const Bytes& data, Base64Lines lines) {
  return encode(data.data(), data.size(), lines);
}

std::string base64Encode(std::string_view text, Base64Lines lines) {
  return encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), lines);
}

std::optional<Bytes> base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size() + 3);
  for (char c : text) {
    if (inAlphabet(c)) clean.push_back(c);
  }
  // Four characters carry three bytes. Two or three leftover characters still make one or two
  // bytes, but a lone leftover holds only 6 bits.
  if (clean.size() % 4 == 1) return std::nullopt;
  while (clean.size() % 4 != 0) clean.push_back('=');

  // Three bytes per group of four is the most the padded text can hold; length then gives the real
  // count.
  Bytes out(clean.size() / 4 * 3);
  std::size_t length = 0;
  if (mbedtls_base64_decode(out.data(), out.size(), &length,
                            reinterpret_cast<const unsigned char*>(clean.data()), clean.size()) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace kit
