#pragma once
// The readings every answer parser shares, built on the null-safe reads: "safe text" (a null is
// the empty text), the text form of a value, amounts with the no-value mark, and the limits of the
// card records.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace kestrova {

// An amount or yield the server gave no usable value for; screens test for it before showing one.
inline constexpr double kNoValueMark = -std::numeric_limits<double>::max();
// Card and holding limits in fen: no upper limit, no lower limit.
inline constexpr double kNoUpperLimit = std::numeric_limits<double>::max();
inline constexpr double kNoLowerLimit = -1.0;
// A page number or page size that was not given.
inline constexpr int32_t kNotGiven = 2147483647;

// The text form of a value as sent: text as it is, a number in decimal ("4004", "2.5"), a truth
// value "1" or "0"; nothing, null, lists and dictionaries give the empty text.
std::string textFormOf(const std::optional<kit::Value>& value);

// stringValueForKeySafely, then its text form.
std::string safeText(const kit::Value& dictionary, std::string_view key);
// stringValueForKeySafely, then read as an integer / double / truth value.
int64_t safeInteger(const kit::Value& dictionary, std::string_view key);
double safeDouble(const kit::Value& dictionary, std::string_view key);
bool safeBool(const kit::Value& dictionary, std::string_view key);

// An amount given as text or as a number: a number gives its value; missing, null, a list or
// dictionary, empty text or "--" give the no-value mark; any other text its decimal reading.
double amountFromText(const std::optional<kit::Value>& value);

// A copy of `dictionary` with every null, at any depth, replaced by the empty text: what the answer
// caches keep (the user-defaults store holds no nulls).
kit::Value cacheDictionaryOf(const kit::Value& dictionary);

// True for a list with at least one element.
bool isNonEmptyList(const std::optional<kit::Value>& value);

}  // namespace kestrova
