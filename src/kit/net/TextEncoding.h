#pragma once
// Text encodings the app sends and reads: UTF-8, the simplified-Chinese GB family and ISO Latin-1.
// Conversions never throw; text that the target encoding cannot hold, or bytes that are not valid
// in the source encoding, give no result.

#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace kit {

enum class TextEncoding {
  kUTF8,
  // Also the one to use for a GB 2312 form: a superset of it that holds every Unicode character,
  // so any text round-trips.
  kGB18030,
  kGBK,
  kISOLatin1,
};

// UTF-8 text → the bytes of `to`.
std::optional<Bytes> encodeText(std::string_view utf8, TextEncoding to);
// Bytes in `from` → UTF-8 text.
std::optional<std::string> decodeText(std::string_view bytes, TextEncoding from);
std::optional<std::string> decodeText(const Bytes& bytes, TextEncoding from);

// The encoding a "charset" parameter names (case-insensitive: "utf-8", "gbk", "gb2312", ...).
std::optional<TextEncoding> textEncodingForCharset(std::string_view charset);
// The name to declare in a charset parameter.
std::string_view charsetName(TextEncoding encoding);

}  // namespace kit
