#pragma once
// The one place the social SDK reads JSON from outside: answers of the open API and the map
// service. Bounded in size and nesting depth, so a hostile answer cannot exhaust the stack or memory.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kit/foundation/Value.h"

namespace social {

inline constexpr std::size_t kMaxAnswerJSONBytes = 8 * 1024 * 1024;
inline constexpr int kMaxAnswerJSONDepth = 64;

// The decoded value, or none when the bytes are not one JSON value within the limits.
std::optional<kit::Value> readAnswerJSON(std::string_view bytes);

}  // namespace social
