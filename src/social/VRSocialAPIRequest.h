#pragma once
// The social open API client: builds each call's parameters (device identity, token, signature,
// Base64 wrapping), makes one operation per call and starts it on the main queue. Callbacks run
// on the main thread. One per process until destroyAPIRequest(); operations it started run to their
// end even after that.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/device/Location.h"
#include "social/VRSocialRequestOperation.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialAPIRequest {
 public:
  static std::shared_ptr<VRSocialAPIRequest> shareAPIRequest();
  static void destroyAPIRequest();

  // Cancels the operations this client started that have not ended; nobody else's.
  void cancelRequest();

  void getUserInfoWithPlatformType(const std::string& platform, VRSocialResultBlock result);
  void singlePlatformShareWithPlatformType(const std::string& platform, const std::string& title,
                                           const std::string& url, const std::string& description,
                                           const std::optional<ImageSource>& imageSource,
                                           const std::optional<kit::Location>& locationInfo, VRSocialResultBlock result);
  void multiplePlatformShareWithPlatformTypes(const std::vector<std::string>& platforms, const std::string& title,
                                              const std::string& url, const std::string& description,
                                              const std::optional<ImageSource>& imageSource,
                                              const std::optional<kit::Location>& locationInfo,
                                              VRSocialResultBlock result);
  void convertThirdPlatformTokenWithPlatformType(const std::optional<std::string>& platform,
                                                 const std::optional<std::string>& mediaToken,
                                                 const std::optional<std::string>& mediaUid, VRSocialResultBlock result);
  void exchangeTokenWithVruss(const std::string& vruss, VRSocialResultBlock result);
  void convertShareUrlWithStatisticsType(const std::string& statisticsType, const std::string& url,
                                         VRSocialResultBlock result);
  void statisticsShareUrlWithStatisticsType(const std::string& statisticsType, const std::string& url,
                                            VRSocialResultBlock result);
  void statisticsActivateWithresult(VRSocialResultBlock result);
  void getGeoPositionInfoWithLocation(const kit::Location& location, VRSocialResultBlock result);
  void getWebDataWithUrl(const std::string& url, VRSocialResultBlock result);

  // --- Parameter preparation ----------------------------------------------------------------------
  // A copy plus cuid, cua, cut and, when known, crd.
  static Params prepareParamsOfInternalAPIWithParams(const Params& params);
  // Device preparation, then, when the platform's record can sign: session_key, timestamp, encode,
  // sign, and every text but "encode" as Base64.
  static Params prepareParamsOfAuthorizeAPIWithPlatformType(const std::string& platform, const Params& params);
  static Params prepareParamsOfAuthorizeAPIWithMultiPlatformTypes(const std::vector<std::string>& platforms,
                                                                  const Params& params);

  // The operations this client started that are still running.
  size_t runningOperationCount() const;

 private:
  void addOperation(std::optional<std::string> platform, std::string url, std::string method,
                    std::optional<Params> params, VRSocialResultBlock result);
  static Params shareParams(const std::string& title, const std::string& url, const std::string& description,
                            const std::optional<ImageSource>& imageSource,
                            const std::optional<kit::Location>& locationInfo, bool& upload);

  std::vector<std::weak_ptr<VRSocialRequestOperation>> operations_;
};

}  // namespace social
