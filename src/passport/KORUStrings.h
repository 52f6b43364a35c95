#pragma once
// Text helpers of the passport library: digests, escapes for addresses and forms, UUIDs.
#include <string>
#include <string_view>

namespace koru {

// Form-style escaping of the UTF-8 bytes: letters, digits, "-", ".", "_" and "~" stay, a space
// becomes "+", every other byte "%XX" with upper-case digits. `urlEncode` is the same rule.
std::string urlencode(std::string_view text);
std::string urlEncode(std::string_view text);
// "+" becomes a space, then "%XX" escapes are decoded as UTF-8 bytes (a broken escape stays as is).
std::string stringByDecodingURLFormat(std::string_view text);
// MD5 of the UTF-8 bytes up to the first zero byte, 32 lower-case hexadecimal digits.
std::string md5Encrypt(std::string_view text);
// The characters in reverse order (meant for ASCII keys; UTF-8 sequences are kept whole).
std::string reverse(std::string_view text);
// A new random (version 4) UUID, upper case with four hyphens; empty when no randomness can be had.
std::string uuid();

}  // namespace koru
