#pragma once
// Base64 in the standard alphabet (A-Z a-z 0-9 + /) with "=" padding.

#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace kit {

enum class Base64Lines {
  none,         // one unbroken line
  crlfEvery64,  // "\r\n" after every 64 characters when more follow, none at the end
};

std::string base64Encode(const Bytes& data, Base64Lines lines = Base64Lines::none);
std::string base64Encode(std::string_view text, Base64Lines lines = Base64Lines::none);

// Lenient decoding: line breaks, spaces, "=" and every other character outside the alphabet are
// skipped, and missing padding is accepted. None only when the alphabet characters cannot form whole
// bytes (one character left over after the last full group of four).
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace kit
