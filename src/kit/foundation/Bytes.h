/*
 * Raw bytes as a vector of 8-bit values, with conversions to and from text that copy each byte
 * unchanged and a hex rendering.
 */
#pragma once
// Raw bytes, as the platform's data objects hold them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

using Bytes = std::vector<std::uint8_t>;

inline Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string toString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Two digits per byte, high half first, so the text is always twice the byte count: {0x0A, 0xFF}
// gives "0aff", or "0AFF" with upper.
inline std::string hexString(const Bytes& bytes, bool upper = false) {
  static constexpr char lower[] = "0123456789abcdef";
  static constexpr char upperDigits[] = "0123456789ABCDEF";
  const char* digits = upper ? upperDigits : lower;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace kit
