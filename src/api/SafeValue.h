#pragma once
// Reading answer values without tripping over JSON nulls, numbers where text was expected, or
// missing keys.
//
// "Null" is a JSON null kept in a dictionary; "missing" (nothing) is a key that is not there.
// The reading functions answer as the platform's own conversions do, so that a parser gets the
// same integer, double, truth value or text length from text, a number, a null or nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace kestrova {

// True for the null value; nothing is not null.
bool isNull(const kit::Value& value);
bool isNull(const std::optional<kit::Value>& value);

// The entry for `key`; nothing when it is null or missing, or when `dictionary` is none.
std::optional<kit::Value> objectForKeySafely(const kit::Value& dictionary, std::string_view key);
// The same lookup (the key is taken literally).
std::optional<kit::Value> valueForKeySafely(const kit::Value& dictionary, std::string_view key);
// The entry for `key`: empty text when it is null, nothing when it is missing, anything else
// unchanged (a number stays a number).
std::optional<kit::Value> stringValueForKeySafely(const kit::Value& dictionary, std::string_view key);
// The entry at a dotted path of dictionary keys ("a.b.c"); nothing when it is null or missing, or
// when a step along the way is not a dictionary.
std::optional<kit::Value> valueForKeyPathSafely(const kit::Value& dictionary, std::string_view keyPath);

// Integer: text gives its leading decimal integer (white space and one sign first; "0x10" is
// 0), a number its integer part (saturated), a truth value 1 or 0; anything else 0.
int64_t intValueOf(const kit::Value& value);
int64_t intValueOf(const std::optional<kit::Value>& value);
// Double: text gives its leading decimal number ("1e3" is 1000), a number its value; else 0.0.
double doubleValueOf(const kit::Value& value);
double doubleValueOf(const std::optional<kit::Value>& value);
// Truth value: text is true when, after white space, a sign and leading zeros, it starts with
// Y, T (either case) or 1-9; a number when it is not zero; anything else false.
bool boolValueOf(const kit::Value& value);
bool boolValueOf(const std::optional<kit::Value>& value);
// Length of text in UTF-16 units, as the platform counts; 0 for anything that is not text.
size_t textLengthOf(const kit::Value& value);
size_t textLengthOf(const std::optional<kit::Value>& value);
// True only when the value is text equal to `text`; a number never equals a text.
bool textEquals(const kit::Value& value, std::string_view text);
bool textEquals(const std::optional<kit::Value>& value, std::string_view text);
// The text itself, or empty text for anything that is not text.
std::string textOrEmpty(const kit::Value& value);
std::string textOrEmpty(const std::optional<kit::Value>& value);

}  // namespace kestrova
