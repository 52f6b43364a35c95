/*
 * Converts behaviour records to and from kit::Value dictionaries and strips credential values from
 * free text. Behavior handles the common fields, and ApiBehavior adds the request and response
 * summaries on top of the base dictionary. redactCredentials makes one left-to-right pass that
 * copies the text and rewrites only recognised form or JSON credential members.
 */
#include "platform/behavior/Behavior.h"

#include <array>
#include <string_view>

#include "kit/foundation/Format.h"
#include "platform/utilities/JSONValue.h"

namespace orbitra {

namespace {

void put(kit::Value& out, const char* key, const std::optional<std::string>& value) {
  // An absent optional leaves its key out entirely rather than writing null.
  if (value) out[key] = *value;
}

constexpr std::array<std::string_view, 4> kCredentialNames = {"apikey", "access_token", "ak", "token"};

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Behavior::Behavior(const kit::Value& dictionary) {
  // A non-object input leaves every optional empty and both timestamps 0.
  if (!dictionary.is_object()) return;
  actionName = textValue(dictionary, "action_name");
  timestamp = integerValue(dictionary, "timestamp");
  resTimestamp = integerValue(dictionary, "restimestamp");
  netStatus = textValue(dictionary, "network_status");
  errCode = textValue(dictionary, "err_code");
  errMsg = textValue(dictionary, "err_str");
}

kit::Value Behavior::toDictionary() const {
  kit::Value out = kit::Value::object();
  put(out, "action_name", actionName);
  // The timestamps are always present, and they are written as decimal strings: 1700000000 becomes
  // "1700000000".
  out["timestamp"] = kit::stringWithFormat("%ld", static_cast<long>(timestamp));
  out["restimestamp"] = kit::stringWithFormat("%ld", static_cast<long>(resTimestamp));
  put(out, "network_status", netStatus);
  put(out, "err_code", errCode);
  put(out, "err_str", errMsg);
  return out;
}

ApiBehavior::ApiBehavior(const kit::Value& dictionary) : Behavior(dictionary) {
  if (!dictionary.is_object()) return;
  requestParam = textValue(dictionary, "request_param");
  responseParam = textValue(dictionary, "response_param");
}

kit::Value ApiBehavior::toDictionary() const {
  kit::Value out = Behavior::toDictionary();
  put(out, "request_param", requestParam);
  put(out, "response_param", responseParam);
  return out;
}

std::string redactCredentials(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    // A name matches only at a word boundary on both sides, so "mytoken=x" and "tokens=x" are
    // copied unchanged.
    const bool boundary = i == 0 || !isNameChar(text[i - 1]);
    if (boundary) {
      for (std::string_view name : kCredentialNames) {
        if (text.compare(i, name.size(), name) != 0) continue;
        size_t j = i + name.size();
        if (j < text.size() && isNameChar(text[j])) continue;
        // Example: "a=1&token=abc&b=2" becomes "a=1&token=***&b=2". The value is dropped up to the
        // '&', and the '&' itself is copied on the next pass.
        if (j < text.size() && text[j] == '=') {
          // Form field: the value runs to the next '&'.
          out.append(name).append("=***");
          j = text.find('&', j);
          i = j == std::string::npos ? text.size() : j;
          replaced = true;
        } else if (j + 1 < text.size() && text[j] == '"' && text.find(':', j) != std::string::npos) {
          // JSON member: "name": "value" or a number.
          size_t colon = text.find_first_not_of(" \t", j + 1);
          // Without a colon after the name's closing quote, this name is abandoned and the others
          // are tried, so the character is then copied as it stands.
          if (colon == std::string::npos || text[colon] != ':') continue;
          size_t start = text.find_first_not_of(" \t", colon + 1);
          if (start == std::string::npos) continue;
          size_t end = start;
          if (text[start] == '"') {
            end = start + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            // Clamps the end when an unterminated string or a trailing backslash ran past the
            // text.
            end = std::min(end + 1, text.size());
          } else {
            // An unquoted value such as a number ends at the next comma or closing brace, which
            // are kept.
            end = text.find_first_of(",}", start);
            if (end == std::string::npos) end = text.size();
          }
          out.append(name).append("\":\"***\"");
          i = end;
          replaced = true;
        }
        if (replaced) break;
      }
    }
    // Whatever is not replaced is copied one character at a time, so i always advances and the
    // loop ends.
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

}  // namespace orbitra
