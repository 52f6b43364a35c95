#pragma once
// Message digests and keyed digests of bytes or text (text is hashed as its UTF-8 bytes).

#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace kit {

Bytes md5(const Bytes& data);
Bytes md5(std::string_view text);
Bytes sha1(const Bytes& data);
Bytes sha1(std::string_view text);
Bytes sha256(const Bytes& data);
Bytes sha256(std::string_view text);

// The digest of a text as hexadecimal digits, lower case unless asked otherwise
// (md5Hex("abc") == "900150983cd24fb0d6963f7d28e17f72").
std::string md5Hex(std::string_view text, bool upper = false);
std::string sha1Hex(std::string_view text, bool upper = false);
std::string sha256Hex(std::string_view text, bool upper = false);

Bytes hmacSha1(const Bytes& key, const Bytes& data);
Bytes hmacSha256(const Bytes& key, const Bytes& data);

// Bytes written as hexadecimal digits (either case, no separators); none for an odd count or a stray
// character.
std::optional<Bytes> bytesFromHex(std::string_view hex);

}  // namespace kit
