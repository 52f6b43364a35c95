#pragma once
// The one way every layer reads JSON that came from outside (a server's reply, a file, a stored
// record), and reads numbers out of the values it gives.
//
// Parsing never throws and refuses text nested deeper than kJsonMaxDepth before building
// anything, so no reply can exhaust the stack in the parser or in whatever later copies, compares
// or writes the value.
//
// The number readers never convert a double out of range (which C++ leaves undefined): they
// saturate at the limits of the type asked for, and NaN reads as 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace kit {

inline constexpr std::size_t kJsonMaxDepth = 512;

// True when brackets outside strings nest deeper than `maxDepth` anywhere in `text`.
bool jsonNestsTooDeep(std::string_view text, std::size_t maxDepth = kJsonMaxDepth);

// Parses UTF-8 JSON text (a leading byte-order mark is allowed). Only a dictionary or a list is
// accepted unless `allowFragments`. Nothing for empty text, text that is not JSON, or text nested
// too deep; `reason` then says why.
std::optional<Value> parseJson(std::string_view text, bool allowFragments = false,
                               std::string* reason = nullptr);
std::optional<Value> parseJson(const Bytes& data, bool allowFragments = false, std::string* reason = nullptr);
// parseJson, kept only when the top level is a dictionary.
std::optional<Value> parseJsonObject(std::string_view text);
std::optional<Value> parseJsonObject(const Bytes& data);
// parseJson, kept only when the top level is a list.
std::optional<Value> parseJsonArray(std::string_view text);

// True when `value` nests deeper than `maxDepth` (walks without recursion).
bool valueNestsTooDeep(const Value& value, std::size_t maxDepth = kJsonMaxDepth);

// The member `key` of a dictionary; null when `object` is no dictionary or has no such key.
const Value* memberOf(const Value& object, std::string_view key);

// Saturating conversions.
std::int64_t saturatedInt64(double value);
std::int32_t saturatedInt32(double value);
std::int32_t saturatedInt32(std::int64_t value);

// Loose readings, as the platform's own conversions give them:
// integer: text gives its leading decimal integer ("0x10" is 0), a number its integer part
// (saturated), a truth value 1 or 0; anything else 0.
std::int64_t integerOf(const Value& value);
std::int64_t integerOf(const Value* value);
std::int32_t int32Of(const Value& value);
std::int32_t int32Of(const Value* value);
// double: text gives its leading decimal number, a number its value, a truth value 1 or 0.
double doubleOf(const Value& value);
double doubleOf(const Value* value);
// truth: text per boolValueOfText, a number when not zero, a truth value itself; else false.
bool truthOf(const Value& value);
bool truthOf(const Value* value);

// The strict reading, for codes where a wrong reading would turn a failure into success: an
// integer number in range, a double with no fraction in range, or text that is wholly a decimal
// integer (white space around it and one sign allowed). Nothing for anything else: 0.5, 1e19,
// "0x1", "E401", "", "-", true, null.
std::optional<std::int64_t> exactIntegerOf(const Value& value);
std::optional<std::int64_t> exactIntegerOfText(std::string_view text);

}  // namespace kit
