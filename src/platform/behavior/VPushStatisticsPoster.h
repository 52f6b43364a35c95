#pragma once
// Posts one behaviour-log body to the collector's "/pushlog", synchronously (never on the main
// thread).

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/net/HttpRequest.h"

namespace orbitra {

struct VPushStatisticsResponse {
  int errorCode = 0;
  std::optional<std::string> errorMessage;
};

class VPushStatisticsPoster {
 public:
  static constexpr double kTimeoutSeconds = 480;

  // errorCode 0 only when the collector answered with a 2xx status; a transport failure gives its
  // URL-loading error number, any other status the status itself.
  VPushStatisticsResponse sendLogData(const kit::Bytes& body);
  std::shared_ptr<kit::HttpRequest> createUrlRequest(const std::optional<std::string>& url) const;
};

}  // namespace orbitra
