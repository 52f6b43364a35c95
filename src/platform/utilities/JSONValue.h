#pragma once
// Reading loosely typed values out of the platform's JSON replies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace orbitra {

// The integer a value stands for: a number (truncated, saturated), the leading integer of a text, 1 or 0 for
// a truth value; 0 for anything else, a missing value included.
std::int64_t integerValue(const kit::Value* value);
std::int64_t integerValue(const kit::Value& object, std::string_view key);
// A reply's error code: 0 when missing; the code when it is one (kit::resultCodeOf); -1 for anything
// else (0.5, 4294967296, "0abc", true, null), so that an odd code is never read as success.
std::int32_t errorCodeValue(const kit::Value& object, std::string_view key);
// A text member; a number member gives its decimal text; none otherwise.
std::optional<std::string> textValue(const kit::Value& object, std::string_view key);
// The reply parsed as JSON (nesting limited), only when it is an object.
std::optional<kit::Value> parseJSONObject(std::string_view text);

}  // namespace orbitra
