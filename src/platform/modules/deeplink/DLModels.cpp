/*
 * Fills the deep-link models from parsed JSON objects and writes URI parameters back as JSON text.
 * Every text reader goes through parseDeepLinkJSON, which checks size and depth before it parses
 * anything. setData assigns a field only when its key is present, so reading into an existing
 * model lays the new values over the old ones. The "uri_params" field of a URI path is itself JSON
 * text: it is parsed a second time into parameter objects named by their keys, and
 * getUriParamsJsonString rebuilds that text from them.
 */
#include "platform/modules/deeplink/DLModels.h"

#include "kit/foundation/Json.h"
#include "platform/utilities/JSONValue.h"

namespace orbitra {

namespace {

// Input above 1 MiB of text or 32 levels of nesting yields none, and it is not parsed.
constexpr std::size_t kMaxJSONBytes = 1 << 20;
constexpr int kMaxJSONDepth = 32;

// An absent text becomes the bare word null instead of a quoted string, so toJsonString keeps
// absence apart from an empty text.
std::string jsonText(const std::optional<std::string>& text) {
  return text ? kit::Value(*text).dump(-1, ' ', false, kit::Value::error_handler_t::replace) : "null";
}

bool has(const kit::Value& data, const char* key) { return data.contains(key); }

// A text member; absent for null (as a stored absent value reads back).
std::optional<std::string> text(const kit::Value& data, const char* key) { return textValue(data, key); }

}  // namespace

std::optional<kit::Value> parseDeepLinkJSON(std::string_view text) {
  if (text.size() > kMaxJSONBytes) return std::nullopt;
  // Nothing a deep-link answer holds nests deeper than a few levels.
  if (kit::jsonNestsTooDeep(text, kMaxJSONDepth)) return std::nullopt;
  // Fragments are allowed, so a top-level scalar parses too; every caller checks is_object itself.
  return kit::parseJson(text, /*allowFragments=*/true);
}

void DLURIParams::setData(const kit::Value& data) {
  if (!data.is_object()) return;
  if (has(data, "type")) type = text(data, "type");
  if (has(data, "desc")) description = text(data, "desc");
  if (has(data, "example")) example = text(data, "example");
  // When the key is present, only a value that reads as the integer 1 marks the parameter
  // required; any other value sets isRequired to false.
  if (has(data, "option")) isRequired = integerValue(data, "option") == 1;
}

void DLURIParams::setJsonData(std::string_view json) {
  if (json.empty()) return;
  if (const auto parsed = parseDeepLinkJSON(json)) setData(*parsed);
}

std::string DLURIParams::toJsonString() const {
  return jsonText(name) + ":{\"type\":" + jsonText(type) + ", \"desc\":" + jsonText(description) +
         ", \"example\":" + jsonText(example) + ", \"option\":\"" + (isRequired ? "1" : "0") + "\"}";
}

void DLURIInfo::setData(const kit::Value& data) {
  if (!data.is_object()) return;
  if (has(data, "uri_id")) uriID = integerValue(data, "uri_id");
  if (has(data, "uri_path")) uriPath = text(data, "uri_path");
  if (has(data, "web_uri")) webUri = text(data, "web_uri");
  if (has(data, "iphone_uri")) iosUri = text(data, "iphone_uri");
  if (has(data, "iphone_appstore_uri")) appUri = text(data, "iphone_appstore_uri");
  if (has(data, "update_time")) updateTime = integerValue(data, "update_time");
  // An absent, empty, unparsable or non-object parameter text returns here and keeps the previous
  // uriParams.
  const auto paramsText = text(data, "uri_params");
  if (!paramsText || paramsText->empty()) return;
  const auto parsed = parseDeepLinkJSON(*paramsText);
  if (!parsed || !parsed->is_object()) return;
  std::vector<DLURIParams> params;
  // Each member becomes one parameter named by its key, so {"id":{"type":"int"}} gives one
  // parameter id of type int. An empty object still sets an empty list, which writes back as {}.
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    if (!it.value().is_object()) continue;  // unreadable: skipped
    DLURIParams param(it.value());
    param.name = it.key();
    params.push_back(std::move(param));
  }
  uriParams = std::move(params);
}

void DLURIInfo::setJsonData(std::string_view json) {
  if (json.empty()) return;
  if (const auto parsed = parseDeepLinkJSON(json)) setData(*parsed);
}

// An empty list gives "{}"; only a list that was never set gives none.
std::optional<std::string> DLURIInfo::getUriParamsJsonString() const {
  if (!uriParams) return std::nullopt;
  std::string out = "{";
  for (std::size_t i = 0; i < uriParams->size(); ++i) {
    if (i > 0) out += ",";
    out += (*uriParams)[i].toJsonString();
  }
  return out + "}";
}

void DLServiceInfo::setData(const kit::Value& data) {
  if (!data.is_object()) return;
  const auto list = data.find("uri_info");
  // Without a non-empty uri_info list nothing is assigned, not even app_id or service_path, and
  // the model stays as it was.
  if (list == data.end() || !list->is_array() || list->empty()) return;
  std::vector<DLURIInfo> infos;
  for (const auto& item : *list) {
    // Non-object entries are dropped, so uriInfos can end up empty even though the list was not.
    if (item.is_object()) infos.emplace_back(item);
  }
  uriInfos = std::move(infos);
  if (has(data, "app_id")) appID = integerValue(data, "app_id");
  if (has(data, "service_path")) servicePath = text(data, "service_path");
  if (has(data, "package_name")) packageName = text(data, "package_name");
  if (has(data, "domain")) domain = text(data, "domain");
  if (has(data, "update_time")) updateTime = integerValue(data, "update_time");
  if (has(data, "web_visit_rule")) webVisitPriority = integerValue(data, "web_visit_rule");
  if (has(data, "client_visit_rule")) clientVisitPriority = integerValue(data, "client_visit_rule");
}

void DLServiceInfo::setJsonData(std::string_view json) {
  if (json.empty()) return;
  if (const auto parsed = parseDeepLinkJSON(json)) setData(*parsed);
}

}  // namespace orbitra
