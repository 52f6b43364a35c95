#pragma once
// Query texts built from dictionaries.
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace koru {

class KORUQueryUtility {
 public:
  // "key=value" pairs joined by "&", in the dictionary's order, keys as they are and values through
  // URLEncoding(); members whose value is not text are left out.
  static std::string queryStringFromDictionary(const kit::Value& dictionary);
  // Percent-escapes (UTF-8, upper-case digits) everything but letters, digits, "-", ".", "_" and "~":
  // the characters never legal in an address and also each of "!*'();:@&=+$,/?%#[]". A space is "%20".
  static std::string URLEncoding(std::string_view text);
  // The platform's plain address escaping: only characters that can never stand in an address
  // (controls, space, non-ASCII bytes and "\"%<>\\^`{|}") are escaped; "&", "=", "+" stay.
  static std::string addressEscaping(std::string_view text);
};

}  // namespace koru
