/*
 * Builds the open API's calls and keeps their operations alive while they run. Each public call
 * assembles a parameter set and hands it to addOperation. Most calls fill it through
 * prepareParamsOfInternalAPIWithParams (device identity); the authorize preparers also add a
 * session key, timestamp and signature, then Base64-wrap the texts. addOperation makes the
 * operation, records it weakly in this client and strongly in a process-wide running list, and
 * starts it on the main queue. Finished operations leave the list at the next prune, and the
 * shared client lives behind a mutex until destroyAPIRequest.
 */
#include "social/VRSocialAPIRequest.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Dispatch.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialSettings.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Function-local statics: each is built on first use, so the mutex and the instance exist whatever
// the order of static initialization.
std::mutex& clientMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<VRSocialAPIRequest>& clientInstance() {
  static std::shared_ptr<VRSocialAPIRequest> instance;
  return instance;
}

// Every operation that has started and not ended, whoever started it: they own themselves here
// until they end, as on an operation queue.
std::vector<std::shared_ptr<VRSocialRequestOperation>>& runningOperations() {
  static std::vector<std::shared_ptr<VRSocialRequestOperation>> running;
  return running;
}

// An operation whose last strong reference was in the running list is destroyed here once it
// reports finished.
void pruneRunning() {
  auto& running = runningOperations();
  std::erase_if(running, [](const auto& op) { return op->isFinished(); });
}

// printf-style text of one number, cut to 63 characters; "%f" gives six decimals, so 12.5 becomes
// "12.500000".
std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// The separator goes only between parts: {"a","b"} with "," gives "a,b", and an empty list gives
// an empty text.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// The configured key, or an empty text when the config has none.
std::string apiKey() { return VRSocialConfig::currentConfig()->apiKey.value_or(""); }

// Every text value but "encode" becomes the Base64 of its bytes; an empty text stays empty.
void wrapInBase64(Params& params) {
  // Non-text values, such as an image or bytes under "pic", pass unchanged, and a text whose
  // encoding yields nothing becomes empty.
  for (auto& [key, value] : params.entries()) {
    if (key == "encode") continue;
    if (auto* text = std::get_if<std::string>(&value))
      *text = VRSocialUtility::stringByEncodingData(kit::toBytes(*text)).value_or("");
  }
}

}  // namespace

// Creates the shared client on the first call; later calls from any thread get the same one until
// destroyAPIRequest.
std::shared_ptr<VRSocialAPIRequest> VRSocialAPIRequest::shareAPIRequest() {
  std::lock_guard lock(clientMutex());
  auto& instance = clientInstance();
  if (!instance) instance = std::make_shared<VRSocialAPIRequest>();
  return instance;
}

// old is declared before the lock, so it is destroyed after the lock is released: the client's
// destructor runs outside the mutex, and the operations it started stay in the running list.
void VRSocialAPIRequest::destroyAPIRequest() {
  std::shared_ptr<VRSocialAPIRequest> old;
  std::lock_guard lock(clientMutex());
  old = std::move(clientInstance());
}

// The weak list is taken out and emptied before any cancel, so anything a cancel triggers that
// adds operations lands in a fresh list; expired entries are skipped, and the prune then frees the
// operations that are finished after cancelling.
void VRSocialAPIRequest::cancelRequest() {
  auto mine = std::move(operations_);
  operations_.clear();
  for (const auto& weak : mine) {
    if (auto op = weak.lock()) op->cancel();
  }
  pruneRunning();
}

// Counts only references still alive and not finished; dead entries stay in the list until
// addOperation compacts it.
size_t VRSocialAPIRequest::runningOperationCount() const {
  size_t count = 0;
  for (const auto& weak : operations_) {
    if (auto op = weak.lock(); op && !op->isFinished()) ++count;
  }
  return count;
}

// Ownership: the running list holds the operation strongly, this client and the start task only
// weakly. If the operation has left the running list by the time the start task runs, it never
// starts.
void VRSocialAPIRequest::addOperation(std::optional<std::string> platform, std::string url, std::string method,
                                      std::optional<Params> params, VRSocialResultBlock result) {
  // The operation leaves the running list once it has answered.
  VRSocialResultBlock done = [result = std::move(result)](int status, std::optional<std::string> platform,
                                                          kit::Value response, std::optional<VRSocialError> error) {
    // The prune is queued rather than run here, so the operation is not removed from the list, and
    // possibly destroyed, while its own callback is still running.
    kit::mainQueue().async(pruneRunning);
    if (result) result(status, std::move(platform), std::move(response), std::move(error));
  };
  auto op = VRSocialRequestOperation::createRequest(std::move(platform), std::move(url), std::move(method),
                                                    std::move(params), std::move(done));
  // Compacts this client's list before adding, so it grows only with operations still under way.
  std::erase_if(operations_, [](const auto& weak) {
    auto op = weak.lock();
    return !op || op->isFinished();
  });
  operations_.push_back(op);
  runningOperations().push_back(op);
  std::weak_ptr<VRSocialRequestOperation> weak = op;
  // Started on a later main-queue turn, so the caller's code after this call runs before any
  // request begins.
  kit::mainQueue().async([weak] {
    if (auto op = weak.lock()) op->start();
  });
}

Params VRSocialAPIRequest::prepareParamsOfInternalAPIWithParams(const Params& params) {
  Params prepared = params;
  auto config = VRSocialConfig::currentConfig();
  prepared.set("cuid", config->cuid);
  prepared.set("cua", config->cua);
  prepared.set("cut", config->cut);
  if (config->crd) prepared.set("crd", *config->crd);
  return prepared;
}

Params VRSocialAPIRequest::prepareParamsOfAuthorizeAPIWithPlatformType(const std::string& platform,
                                                                       const Params& params) {
  Params prepared = prepareParamsOfInternalAPIWithParams(params);
  const auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
  // Without a record, or with either half of the session missing, the call goes out with only the
  // device fields: unsigned and not Base64.
  if (!info || !info->session_key || !info->session_secret) return prepared;
  prepared.set("session_key", *info->session_key);
  prepared.set("timestamp", format("%f", kit::clock().timeIntervalSince1970()));
  prepared.set("encode", "base64");
  // The signature is computed over the plain texts, timestamp and encode included, before the
  // wrapping; sign itself then becomes Base64 too.
  prepared.set("sign", VRSocialUtility::generateSig(prepared, *info->session_secret));
  wrapInBase64(prepared);
  return prepared;
}

Params VRSocialAPIRequest::prepareParamsOfAuthorizeAPIWithMultiPlatformTypes(const std::vector<std::string>& platforms,
                                                                             const Params& params) {
  Params prepared = prepareParamsOfInternalAPIWithParams(params);
  std::vector<std::string> keys;
  std::string secrets;
  auto vector = VRSocialUserVector::defaultUserVector();
  // Platforms without a full session are skipped without failing the call; the others give their
  // keys, comma-joined, and their secrets concatenated in the same order, so for platforms a then
  // b the secret is a's followed by b's.
  for (const auto& platform : platforms) {
    const auto info = vector->getUserInfoWithPlatformType(platform);
    if (!info || !info->session_key || !info->session_secret) continue;
    keys.push_back(*info->session_key);
    secrets += *info->session_secret;
  }
  prepared.set("session_keys", joined(keys, ","));
  // Whole seconds here ("%.0f" of the floor), unlike the six decimals of the single-platform form.
  prepared.set("timestamp", format("%.0f", std::floor(kit::clock().timeIntervalSince1970())));
  prepared.set("encode", "base64");
  prepared.set("sign", VRSocialUtility::generateSig(prepared, secrets));
  wrapInBase64(prepared);
  return prepared;
}

// upload becomes true only when the picture is sent as an image or bytes under "pic"; a picture
// address goes as pic_url and leaves it false, as does no picture.
Params VRSocialAPIRequest::shareParams(const std::string& title, const std::string& url,
                                       const std::string& description, const std::optional<ImageSource>& imageSource,
                                       const std::optional<kit::Location>& locationInfo, bool& upload) {
  Params params;
  params.set("title", title);
  params.set("url", url);
  params.set("content", description);
  upload = false;
  if (imageSource) {
    if (const auto* address = std::get_if<ImageURL>(&*imageSource)) {
      params.set("pic_url", address->url);
    } else if (const auto* image = std::get_if<kit::Image>(&*imageSource)) {
      params.set("pic", *image);
      upload = true;
    } else if (const auto* data = std::get_if<kit::Bytes>(&*imageSource)) {
      params.set("pic", *data);
      upload = true;
    }
  }
  if (locationInfo) {
    // Six decimals each, e.g. a latitude of 1.5 is sent as "1.500000".
    params.set("lat", format("%f", locationInfo->latitude));
    params.set("long", format("%f", locationInfo->longitude));
  }
  return params;
}

void VRSocialAPIRequest::getUserInfoWithPlatformType(const std::string& platform, VRSocialResultBlock result) {
  addOperation(platform, VRSocialSettings::openAPIBase() + "/social/api/2.0/user/info", "GET",
               prepareParamsOfAuthorizeAPIWithPlatformType(platform, Params()), std::move(result));
}

void VRSocialAPIRequest::singlePlatformShareWithPlatformType(const std::string& platform, const std::string& title,
                                                             const std::string& url, const std::string& description,
                                                             const std::optional<ImageSource>& imageSource,
                                                             const std::optional<kit::Location>& locationInfo,
                                                             VRSocialResultBlock result) {
  bool upload = false;
  Params params = shareParams(title, url, description, imageSource, locationInfo, upload);
  // Picture data needs the upload endpoint; text and picture addresses use the plain one.
  const std::string path = upload ? "/social/api/2.0/share/upload" : "/social/api/2.0/share";
  addOperation(platform, VRSocialSettings::openAPIBase() + path, "POST",
               prepareParamsOfAuthorizeAPIWithPlatformType(platform, params), std::move(result));
}

void VRSocialAPIRequest::multiplePlatformShareWithPlatformTypes(const std::vector<std::string>& platforms,
                                                                const std::string& title, const std::string& url,
                                                                const std::string& description,
                                                                const std::optional<ImageSource>& imageSource,
                                                                const std::optional<kit::Location>& locationInfo,
                                                                VRSocialResultBlock result) {
  bool upload = false;
  Params params = shareParams(title, url, description, imageSource, locationInfo, upload);
  const std::string path = upload ? "/social/api/2.0/share_batch/upload" : "/social/api/2.0/share_batch";
  // The operation's platform text is the comma-joined list, e.g. "a,b", while the signing reads
  // each platform's record separately.
  addOperation(joined(platforms, ","), VRSocialSettings::openAPIBase() + path, "POST",
               prepareParamsOfAuthorizeAPIWithMultiPlatformTypes(platforms, params), std::move(result));
}

void VRSocialAPIRequest::convertThirdPlatformTokenWithPlatformType(const std::optional<std::string>& platform,
                                                                   const std::optional<std::string>& mediaToken,
                                                                   const std::optional<std::string>& mediaUid,
                                                                   VRSocialResultBlock result) {
  // Absent optionals are left out rather than sent empty; the platform also tags the operation.
  Params params;
  params.set("grant_type", "media_token");
  params.set("client_id", apiKey());
  if (platform) params.set("media_type", *platform);
  if (mediaToken) params.set("media_token", *mediaToken);
  if (mediaUid) params.set("media_uid", *mediaUid);
  addOperation(platform, VRSocialSettings::openAPIBase() + "/social/oauth/2.0/token", "POST",
               prepareParamsOfInternalAPIWithParams(params), std::move(result));
}

void VRSocialAPIRequest::exchangeTokenWithVruss(const std::string& vruss, VRSocialResultBlock result) {
  Params params;
  params.set("grant_type", "vruss");
  params.set("client_id", apiKey());
  params.set("vruss", vruss);
  addOperation(std::nullopt, VRSocialSettings::openAPIBase() + "/social/oauth/2.0/token", "POST",
               prepareParamsOfInternalAPIWithParams(params), std::move(result));
}

// Same fields as statisticsShareUrlWithStatisticsType; the two differ only in the path.
void VRSocialAPIRequest::convertShareUrlWithStatisticsType(const std::string& statisticsType, const std::string& url,
                                                           VRSocialResultBlock result) {
  Params params;
  params.set("url", url);
  params.set("client_id", apiKey());
  params.set("media_type", statisticsType);
  addOperation(std::nullopt, VRSocialSettings::openAPIBase() + "/social/api/2.0/share/back/url", "GET",
               prepareParamsOfInternalAPIWithParams(params), std::move(result));
}

void VRSocialAPIRequest::statisticsShareUrlWithStatisticsType(const std::string& statisticsType,
                                                              const std::string& url, VRSocialResultBlock result) {
  Params params;
  params.set("url", url);
  params.set("client_id", apiKey());
  params.set("media_type", statisticsType);
  addOperation(std::nullopt, VRSocialSettings::openAPIBase() + "/social/api/2.0/share/statistics", "GET",
               prepareParamsOfInternalAPIWithParams(params), std::move(result));
}

void VRSocialAPIRequest::statisticsActivateWithresult(VRSocialResultBlock result) {
  Params params;
  params.set("client_id", apiKey());
  addOperation(std::nullopt, VRSocialSettings::openAPIBase() + "/social/api/statistics/activate_widget", "POST",
               prepareParamsOfInternalAPIWithParams(params), std::move(result));
}

// Goes to the map service, not the open API: no device fields and no signature, only the map
// access key.
void VRSocialAPIRequest::getGeoPositionInfoWithLocation(const kit::Location& location, VRSocialResultBlock result) {
  Params params;
  // location is "latitude,longitude" with six decimals each.
  params.set("location", format("%f", location.latitude) + "," + format("%f", location.longitude));
  params.set("pois", "0");
  params.set("ak", VRSocialSettings::mapAccessKey());
  params.set("output", "json");
  addOperation(std::nullopt, VRSocialSettings::mapBase() + "/geocoder/v2/", "GET", std::move(params),
               std::move(result));
}

// Any address, sent with no parameters at all.
void VRSocialAPIRequest::getWebDataWithUrl(const std::string& url, VRSocialResultBlock result) {
  addOperation(std::nullopt, url, "GET", std::nullopt, std::move(result));
}

}  // namespace social
