#pragma once
// Deep links: a service path and a URI path (and query values) become a link the device can open,
// into an installed app, a web page or a store page, by the priorities the data service publishes
// per service. A cached description answers at once and is refreshed from the service 1 second
// later; without one the description is fetched on the calling thread.
//
// The data service (plain HTTP) is compiled in; KESTROVA_DEEPLINK_HOST ("HOST:PORT") may send it
// elsewhere. The developer site shown when nothing can be opened is compiled in too.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/modules/deeplink/DLModels.h"
#include "platform/utilities/IModule.h"

namespace orbitra {

using DLQueryParams = std::map<std::string, std::string>;

class DLDataClient : public std::enable_shared_from_this<DLDataClient> {
 public:
  static constexpr double kTimeoutSeconds = 50;
  static constexpr double kRefreshDelaySeconds = 1;
  static constexpr const char* kDeveloperSite = "http://developer.varno.example";

  explicit DLDataClient(std::string apiKey) : mApiKey_(std::move(apiKey)) {}

  // "http://host[:port]" of the data service, and its host alone.
  static std::string dataServiceBase();
  static std::string dataServiceHost();

  // Resolves and opens the link (or shows the default page when nothing resolves).
  void launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                    const DLQueryParams& queryParams);
  void launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                    const std::string& queryString);
  // None unless both paths are non-empty and a description with URI paths is found.
  std::optional<DLAccessUri> getAccessUriWithServicePath(const std::string& servicePath,
                                                         const std::string& uriPath,
                                                         const DLQueryParams& queryParams);
  // Fetches the description, stores it unless the cached one is newer, and returns it.
  std::optional<DLServiceInfo> getDataFromServerWithServicePath(const std::string& servicePath,
                                                                const std::string& uriPath) const;
  void showDefaultPage(const std::string& servicePath, const std::string& uriPath) const;

  // The service's answer: a JSON list whose first element describes the service; none otherwise.
  static std::optional<DLServiceInfo> readServiceAnswer(std::string_view data);
  // "a=1&b=2" → {a: 1, b: 2}: pieces without "=" are dropped, a later key wins, nothing decoded.
  static DLQueryParams calculateKeyValuePairs(const std::string& query);

  const std::string& apiKey() const { return mApiKey_; }

 private:
  std::string mApiKey_;
};

class OrbitraDeepLink : public IModule {
  struct Token {};

 public:
  // The single module (the key of a later call is ignored).
  static std::shared_ptr<OrbitraDeepLink> newInstanceWithApiKey(const std::string& apiKey);
  static constexpr const char* kModuleName = "OrbitraDeepLink";
  // Makes the module reachable by its name through the facade (the app does it at start-up).
  static void registerModule();
  static void resetForTesting();

  OrbitraDeepLink(Token, const std::string& apiKey);
  // A non-empty key replaces the module's; the client keeps the key it was made with.
  void setApiKey(const std::string& apiKey) override;
  const std::string& apiKey() const { return mApiKey_; }
  std::shared_ptr<DLDataClient> getClient() const { return client_; }

  void launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                    const DLQueryParams& queryParams);
  // "http://<data service host>/<service path>/<URI path>[/…]?query": launches that service.
  void launchServiceWithServiceUrl(const std::string& url);

 private:
  std::string mApiKey_;
  std::shared_ptr<DLDataClient> client_;
};

}  // namespace orbitra
