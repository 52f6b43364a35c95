/*
 * Turns outside JSON text into a Value only after cheap checks on the raw text, and reads numbers
 * and flags out of Values in two ways. parseJson strips a byte-order mark and refuses empty text,
 * NUL bytes and over-deep nesting. It then parses and turns any exception into a refusal; the
 * object and array variants filter its result. The loose readers (integerOf, doubleOf, truthOf)
 * always produce a value, saturating doubles through saturatedInt64. The strict readers
 * (exactIntegerOf and the resultCode family) give nothing rather than round, truncate or accept
 * stray text.
 */
#include "kit/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kit/foundation/Text.h"

namespace kit {

namespace {

// 2^63 exactly; every double at or above it is out of the 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Stores `why` only when the caller asked for a reason and always yields no value, so each refusal
// in parseJson is a single return.
std::optional<Value> refuse(std::string* reason, std::string why) {
  if (reason) *reason = std::move(why);
  return std::nullopt;
}

}  // namespace

// Scans once, counting [ and { against ] and } while outside strings; a backslash inside a string
// skips the next byte, so an escaped quote does not end the string. Closing brackets at depth zero
// are ignored, and bracket kinds are not paired. Example with maxDepth 1: for [[]] the second [
// raises depth to 2, so it returns true at once without reading further.
bool jsonNestsTooDeep(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::optional<Value> parseJson(std::string_view text, bool allowFragments, std::string* reason) {
  // The UTF-8 byte-order mark is dropped before the empty check, so text holding only the mark is
  // refused as no JSON text.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.empty()) return refuse(reason, "no JSON text");
  // The parser takes a NUL byte for the end of the text, so `{"ret":"0"}\0{...}` would read as
  // its first part. JSON never holds a raw NUL (inside a string it is written \u0000).
  if (text.find('\0') != std::string_view::npos) return refuse(reason, "JSON text holds a NUL byte");
  // Counted before parsing: the parser itself keeps its own stack, but copying, comparing or
  // writing the value it builds recurses once per level.
  if (jsonNestsTooDeep(text))
    return refuse(reason, "JSON nested more than " + std::to_string(kJsonMaxDepth) + " levels deep");
  Value value;
  try {
    // Any parse failure arrives as an exception whose message becomes the reason, so no exception
    // leaves this function.
    value = Value::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return refuse(reason, e.what());
  }
  // A scalar top level such as 42 or "x" parses fine and is refused only here, after parsing.
  if (!value.is_object() && !value.is_array() && !allowFragments)
    return refuse(reason, "JSON text did not start with a list or dictionary and fragments were not allowed");
  return value;
}

std::optional<Value> parseJson(const Bytes& data, bool allowFragments, std::string* reason) {
  // The bytes are viewed as characters, not copied, and go through the same checks.
  return parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), allowFragments,
                   reason);
}

std::optional<Value> parseJsonObject(std::string_view text) {
  auto value = parseJson(text);
  // Parse failures and a top level of another kind both give nothing, and no reason is reported.
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<Value> parseJsonObject(const Bytes& data) {
  return parseJsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<Value> parseJsonArray(std::string_view text) {
  auto value = parseJson(text);
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

bool valueNestsTooDeep(const Value& value, std::size_t maxDepth) {
  // An explicit stack of (value, depth) pairs replaces recursion, with the top value counting as
  // depth 1. Only arrays and objects are measured, so [[1]] has depth 2, and with maxDepth 1 the
  // inner array makes it return true.
  std::vector<std::pair<const Value*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    if (depth > maxDepth) return true;
    // Iterating an object yields its member values, so keys never count as levels.
    for (const auto& member : *current) pending.emplace_back(&member, depth + 1);
  }
  return false;
}

const Value* memberOf(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  // The pointer refers into `object` itself.
  return found == object.end() ? nullptr : &*found;
}

// Handles the cases a plain cast leaves undefined. NaN gives 0, and +infinity or anything from
// 2^63 up gives the largest int64 (1e19 reads as 9223372036854775807). Anything below -2^63,
// including -infinity, gives the smallest. -2^63 itself is exact and is cast normally, and the
// cast drops any fraction toward zero, so -2.7 gives -2.
std::int64_t saturatedInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int32_t saturatedInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Saturates twice, first into 64 bits and then into 32, so 1e19 ends as the largest int32.
std::int32_t saturatedInt32(double value) { return saturatedInt32(saturatedInt64(value)); }

std::int64_t integerOf(const Value& value) {
  switch (value.type()) {
    case Value::value_t::string:
      return integerValueOfText(value.get_ref<const std::string&>());
    case Value::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Value::value_t::number_integer:
      return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      // Unsigned values above the int64 maximum saturate rather than wrap, so 2^64-1 reads as the
      // int64 maximum.
      return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float:
      return saturatedInt64(value.get<double>());
    default:
      // Null, arrays, objects and any other type read as 0.
      return 0;
  }
}

std::int64_t integerOf(const Value* value) { return value ? integerOf(*value) : 0; }
std::int32_t int32Of(const Value& value) { return saturatedInt32(integerOf(value)); }
std::int32_t int32Of(const Value* value) { return value ? int32Of(*value) : 0; }

double doubleOf(const Value& value) {
  if (value.is_string()) return doubleValueOfText(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  // Null, arrays and objects read as 0.
  return 0.0;
}

double doubleOf(const Value* value) { return value ? doubleOf(*value) : 0.0; }

bool truthOf(const Value& value) {
  if (value.is_string()) return boolValueOfText(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>();
  // Each number kind is compared with zero in its own type, so a large unsigned value is never
  // squeezed into a signed one first.
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
  return false;
}

bool truthOf(const Value* value) { return value && truthOf(*value); }

std::optional<std::int64_t> exactIntegerOfText(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return std::nullopt;
  // Trims the same white-space set from both ends; empty or all-blank text has already given
  // nothing above.
  text = text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
  bool negative = false;
  // At most one sign is taken: after removing it the next byte must be a digit, so "+-5" and "-"
  // give nothing.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Read the magnitude unsigned so that the most negative value still fits.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // from_chars reports overflow past 2^64-1 as an error, and any byte left over (the x in "0x1", a
  // trailing letter) fails the end check.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // Negative magnitudes may reach 2^63: "-9223372036854775808" has magnitude kMax+1 and maps
  // straight to the minimum, since negating it as int64 would overflow.
  if (magnitude > kMax + 1) return std::nullopt;
  return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> exactIntegerOf(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_integer:
      return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float: {
      const double d = value.get<double>();
      // Only finite whole doubles inside [-2^63, 2^63) pass: 3.0 gives 3, while 0.5, 1e19 and NaN
      // give nothing.
      if (!std::isfinite(d) || d != std::trunc(d) || d >= kTwoTo63 || d < -kTwoTo63) return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    case Value::value_t::string:
      return exactIntegerOfText(value.get_ref<const std::string&>());
    // Booleans, null, arrays and objects give nothing.
    default:
      return std::nullopt;
  }
}

namespace {

// Passes absence through and refuses values outside 32 bits, such as 3000000000.
std::optional<std::int32_t> inInt32(std::optional<std::int64_t> whole) {
  if (!whole || *whole < std::numeric_limits<std::int32_t>::min() ||
      *whole > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*whole);
}

}  // namespace

// Stricter than exactIntegerOfText: only an optional minus and digits, with no white space, plus
// sign or leading zero. "0" and "-12" pass, while "007", " 5" and "+5" give nothing. The text then
// goes through exactIntegerOfText for the 64-bit range and inInt32 for 32 bits.
std::optional<std::int32_t> resultCodeOfText(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  return inInt32(exactIntegerOfText(text));
}

std::optional<std::int32_t> resultCodeOf(const Value& value) {
  if (value.is_string()) return resultCodeOfText(value.get_ref<const std::string&>());
  // Booleans and null are refused here, before any numeric reading.
  if (!value.is_number()) return std::nullopt;
  return inInt32(exactIntegerOf(value));
}

std::int32_t resultCodeOr(const Value& value, std::int32_t unreadable) {
  // Any value resultCodeOf refuses yields the caller's `unreadable` instead.
  return resultCodeOf(value).value_or(unreadable);
}

std::int32_t resultCodeOfTextOr(std::string_view text, std::int32_t unreadable) {
  return resultCodeOfText(text).value_or(unreadable);
}

}  // namespace kit
