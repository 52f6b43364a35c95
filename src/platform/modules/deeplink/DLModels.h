#pragma once
// Deep-link service descriptions as the data service publishes them and the cache stores them: a
// service with its URI paths, each URI path with its links and parameters, and the resolved links.
// Every model reads a dictionary whose keys are the service's (and the cache's column names);
// integers are read leniently (numbers or numeric text).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace orbitra {

class DLURIParams {
 public:
  DLURIParams() = default;
  explicit DLURIParams(const kit::Value& data) { setData(data); }

  void setData(const kit::Value& data);
  void setJsonData(std::string_view json);
  // "name":{"type":"…", "desc":"…", "example":"…", "option":"1"}, every text JSON-escaped (an
  // absent one written as null), so that any value reads back unchanged.
  std::string toJsonString() const;

  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<std::string> description;
  std::optional<std::string> example;
  bool isRequired = false;
};

class DLURIInfo {
 public:
  DLURIInfo() = default;
  explicit DLURIInfo(const kit::Value& data) { setData(data); }

  // Each field only when its key is present; "uri_params" is a JSON text holding an object of
  // parameter objects.
  void setData(const kit::Value& data);
  void setJsonData(std::string_view json);
  // "{" + the parameters' texts joined by "," + "}"; none without a parameter list.
  std::optional<std::string> getUriParamsJsonString() const;

  std::int64_t uriID = -1;
  std::optional<std::string> uriPath;
  std::optional<std::string> webUri;
  std::optional<std::string> iosUri;
  std::optional<std::string> appUri;
  std::int64_t updateTime = 0;
  std::optional<std::vector<DLURIParams>> uriParams;
};

class DLServiceInfo {
 public:
  DLServiceInfo() = default;
  explicit DLServiceInfo(const kit::Value& data) { setData(data); }

  // Reads nothing unless "uri_info" is a non-empty list.
  void setData(const kit::Value& data);
  void setJsonData(std::string_view json);
  bool hasURIInfos() const { return uriInfos && !uriInfos->empty(); }

  std::int64_t appID = -1;
  std::optional<std::string> servicePath;
  std::optional<std::string> packageName;
  std::optional<std::string> domain;
  std::int64_t updateTime = 0;
  std::int64_t webVisitPriority = -1;
  std::int64_t clientVisitPriority = -1;
  std::optional<std::vector<DLURIInfo>> uriInfos;
};

struct DLAccessUri {
  std::optional<std::string> iosUri;
  std::optional<std::string> webUri;
  std::optional<std::string> appUri;
  std::int64_t webPriority = 1;
  std::int64_t iOSPriority = 2;
};

// JSON from the network or the cache, refused when it is larger or nested deeper than any service
// description can be (the parser recurses); none when it does not parse.
std::optional<kit::Value> parseDeepLinkJSON(std::string_view text);

}  // namespace orbitra
