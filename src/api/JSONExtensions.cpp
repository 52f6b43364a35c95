/*
 * Converts between JSON text or bytes and kit::Value so that no failure escapes as an exception.
 * Reading goes through read(), which parses once and turns a failure into an error. Writing first
 * has unwritable() check the whole value, then dumps it inside a catch-all. JSONData wraps
 * JSONString, and objectFromJSONData reads the bytes in place as text. An error is filled only
 * when the caller passes a non-null pointer.
 */
#include "api/JSONExtensions.h"

#include <cmath>
#include <vector>

#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"

namespace kestrova {

namespace {

// A null pointer means the caller wants no reason, so nothing is written; otherwise the whole
// error is replaced.
void fill(kit::Error* error, const char* domain, long code, std::string reason) {
  if (error) *error = kit::Error{domain, code, std::move(reason)};
}

std::optional<kit::Value> read(std::string_view text, unsigned options, kit::Error* error) {
  std::string reason;
  // The fragments bit is the only option read() uses, so the mutability bits change nothing here.
  auto value = kit::parseJson(text, (options & kJSONReadingAllowFragments) != 0, &reason);
  // Every parse failure gets the same domain and code; only the reason text differs.
  if (!value) fill(error, kJSONReadingErrorDomain, kJSONReadingErrorCode, std::move(reason));
  return value;
}

// Why the writer cannot take `object`, or nothing when it can. Walks without recursion so that
// no value can exhaust the stack here.
std::optional<std::string> unwritable(const kit::Value& object) {
  if (!object.is_object() && !object.is_array()) return "Invalid top-level type in JSON write";
  // The top-level container counts as depth 1, so in [[5]] the number is checked at depth 3.
  std::vector<std::pair<const kit::Value*, size_t>> pending{{&object, 1}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (depth > kJSONMaxDepth) return "JSON write nested too deep";
    switch (value->type()) {
      case kit::Value::value_t::number_float: {
        const double d = value->get<double>();
        if (std::isnan(d)) return "Invalid number value (NaN) in JSON write";
        if (std::isinf(d)) return "Invalid number value (infinite) in JSON write";
        break;
      }
      case kit::Value::value_t::string:
        if (!kit::isValidUtf8(value->get_ref<const std::string&>()))
          return "Invalid text (not UTF-8) in JSON write";
        break;
      case kit::Value::value_t::binary:
        return "Invalid type in JSON write (binary data)";
      case kit::Value::value_t::discarded:
        return "Invalid type in JSON write (discarded value)";
      case kit::Value::value_t::object:
        // Each key is checked before its member is queued, so a bad key is reported even when its
        // member is fine.
        for (const auto& [key, member] : value->items()) {
          if (!kit::isValidUtf8(key)) return "Invalid key (not UTF-8) in JSON write";
          pending.emplace_back(&member, depth + 1);
        }
        break;
      case kit::Value::value_t::array:
        for (const auto& member : *value) pending.emplace_back(&member, depth + 1);
        break;
      // Null, truth values and integers need no check.
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<kit::Value> objectFromJSONString(std::string_view text, unsigned options, kit::Error* error) {
  return read(text, options, error);
}

std::optional<kit::Value> objectFromJSONData(const kit::Bytes& data, unsigned options, kit::Error* error) {
  return read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options, error);
}

std::optional<std::string> JSONString(const kit::Value& object, unsigned options, kit::Error* error) {
  if (auto reason = unwritable(object)) {
    // Every write refusal carries code 0, unlike reading's fixed code.
    fill(error, kJSONWritingErrorDomain, 0, std::move(*reason));
    return std::nullopt;
  }
  // The guard the writer runs under: whatever else goes wrong gives nothing, without an error.
  try {
    return (options & kJSONWritingPrettyPrinted) ? object.dump(2) : object.dump();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<kit::Bytes> JSONData(const kit::Value& object, unsigned options, kit::Error* error) {
  auto text = JSONString(object, options, error);
  // Only JSONString fills the error; turning the text into bytes adds none.
  if (!text) return std::nullopt;
  return kit::toBytes(*text);
}

}  // namespace kestrova
