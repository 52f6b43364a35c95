/*
 * Turns a deep link into links to open and opens one; the link comes as service path, URI path and
 * query, or as a full URL on the data service's host. A lookup tries the SQLite cache first and,
 * when that answers, still refetches after a delay; otherwise it fetches synchronously and caches
 * a newer answer. Placeholders in the chosen links are filled from the query. The service's client
 * priority then picks the link to open, falling back to a default page. OrbitraDeepLink is one
 * shared module, registered with Orbitra.
 */
#include "platform/modules/deeplink/DLDataClient.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/URL.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "platform/Orbitra.h"
#include "platform/modules/deeplink/DLDBDataHandler.h"
#include "platform/modules/push/OrbitraPushUtility.h"
#include "platform/utilities/CommonUtilitits.h"

namespace orbitra {

namespace {

// Every byte but the unreserved ones escaped: a path or key cannot add path segments or members.
std::string escapeComponent(const std::string& text) { return OrbitraPushUtility::formEscape(text); }

// Keeps empty pieces and always returns at least one: "a&&b" gives "a", "", "b", and "" gives one
// empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement that contains the placeholder is
  // not replaced again: "{id}" → "x{id}" ends after one pass.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool openable(const std::optional<std::string>& link) {
  return link && !link->empty() && kit::Application::shared().canOpenURL(*link);
}

// The data service's host name alone (no port), as a parsed URL gives it.
std::string dataServiceHostName() {
  std::string host = DLDataClient::dataServiceHost();
  // Drops a trailing port, so "Deep.Example:8080" becomes "deep.example"; a host containing ']' is
  // left uncut.
  if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
    host.erase(colon);
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

std::shared_ptr<OrbitraDeepLink>& sharedModule() {
  static std::shared_ptr<OrbitraDeepLink> module;
  return module;
}

std::mutex& moduleMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string DLDataClient::dataServiceHost() {
  // A non-empty value of this environment variable replaces the built-in host; an empty one is
  // ignored.
  if (const char* value = std::getenv("KESTROVA_DEEPLINK_HOST"); value && *value) return value;
  return "deeplink.varno.example";
}

std::string DLDataClient::dataServiceBase() { return "http://" + dataServiceHost(); }

DLQueryParams DLDataClient::calculateKeyValuePairs(const std::string& query) {
  DLQueryParams pairs;
  if (query.empty()) return pairs;
  for (const auto& piece : split(query, '&')) {
    const auto parts = split(piece, '=');
    // Pieces without '=' are skipped, and anything after a second '=' is dropped:
    // "a=1&b&c=2=3&a=4" gives a → "4", c → "2". Keys and values are kept as they stand, without
    // percent-decoding.
    if (parts.size() >= 2) pairs[parts[0]] = parts[1];
  }
  return pairs;
}

std::optional<DLServiceInfo> DLDataClient::readServiceAnswer(std::string_view data) {
  const auto parsed = parseDeepLinkJSON(data);
  if (!parsed || !parsed->is_array()) {
    ORBITRA_DEBUG("error happens");
    return std::nullopt;
  }
  // An empty array means the service is unknown; only the first element of a longer one is read.
  if (parsed->empty()) return std::nullopt;
  return DLServiceInfo(parsed->front());
}

std::optional<DLServiceInfo> DLDataClient::getDataFromServerWithServicePath(
    const std::string& servicePath, const std::string& uriPath) const {
  // Both paths and the key are escaped, so a path "a/b" stays one segment instead of adding one.
  const std::string address =
      dataServiceBase() + "/deeplink/data/" + escapeComponent(servicePath) + "/" + escapeComponent(uriPath);
  const std::string url = address + "?client_id=" + escapeComponent(mApiKey_) + "&platform=iphone";
  // Debug lines say what happened, never which link or key: paths and links come from outside.
  ORBITRA_DEBUG("deeplink request sent");
  auto request = kit::HttpRequest::make(url);
  request->setMethod("GET");
  request->setTimeout(kTimeoutSeconds);
  request->setHeader("Cache-Control", "no-cache");
  request->startSynchronous();
  if (request->error()) {
    ORBITRA_DEBUG("getDataFromServerWithServicePath: Can not get data from server");
    return std::nullopt;
  }
  const kit::Bytes& data = request->responseData();
  // A transport error and an empty body both give none; the status code is not checked.
  if (data.empty()) return std::nullopt;
  // Its size only: the answer names the app's links and keys.
  ORBITRA_DEBUG("getDataFromServerWithServicePath: data:" + std::to_string(data.size()) + " bytes");
  auto info = readServiceAnswer(kit::toString(data));
  if (!info) return std::nullopt;
  if (info->hasURIInfos()) {
    // The description is kept under the asked path, whatever path the answer names.
    info->servicePath = servicePath;
    const auto cached = DLDBDataHandler::getinfoFromDBWithServicePath(servicePath, uriPath);
    // The answer replaces the cache only when it is at least as new as the stored entry for this
    // URI path, so an equal update_time still rewrites it.
    if (!cached || info->updateTime >= cached->updateTime) {
      ORBITRA_DEBUG("update service data with " + std::to_string(info->uriInfos->size()) + " uri entries");
      DLDBDataHandler::saveServiceData(*info);
    }
  }
  // An answer without URI entries is returned but not stored.
  return info;
}

std::optional<DLAccessUri> DLDataClient::getAccessUriWithServicePath(const std::string& servicePath,
                                                                     const std::string& uriPath,
                                                                     const DLQueryParams& queryParams) {
  // An empty URI path still asks the service, whose first URI entry then answers.
  if (servicePath.empty() && uriPath.empty()) return std::nullopt;
  std::optional<DLServiceInfo> service = DLDBDataHandler::getinfoFromDBWithServicePath(servicePath, uriPath);
  bool refresh = false;
  if (service && service->hasURIInfos()) {
    refresh = true;
  } else {
    service = getDataFromServerWithServicePath(servicePath, uriPath);
  }

  std::optional<DLAccessUri> result;
  if (service && service->hasURIInfos()) {
    const auto& infos = *service->uriInfos;
    // Falls back to the first entry when no entry's path equals the asked one, which is how an
    // empty URI path is answered.
    const DLURIInfo* chosen = &infos.front();
    for (const auto& info : infos) {
      if (info.uriPath == uriPath) {
        chosen = &info;
        break;
      }
    }
    DLAccessUri access;
    access.webUri = chosen->webUri;
    access.iosUri = chosen->iosUri;
    access.appUri = chosen->appUri;
    // A declared parameter missing from the query keeps its placeholder.
    if (chosen->uriParams && !queryParams.empty()) {
      for (const auto& param : *chosen->uriParams) {
        if (!param.name) continue;
        const auto value = queryParams.find(*param.name);
        if (value == queryParams.end()) continue;
        // Each declared parameter found in the query replaces every "{name}" in all three links:
        // webUri ".../item/{id}" with id=7 becomes ".../item/7", the value inserted as it stands.
        const std::string placeholder = "{" + *param.name + "}";
        for (auto* link : {&access.webUri, &access.iosUri, &access.appUri})
          if (*link) replaceAll(**link, placeholder, value->second);
      }
    }
    access.iOSPriority = service->clientVisitPriority;
    access.webPriority = service->webVisitPriority;
    ORBITRA_DEBUG("DL uri chosen iosPriority:" + std::to_string(access.iOSPriority) +
                  " webPriority:" + std::to_string(access.webPriority));
    result = std::move(access);
  }

  if (refresh) {
    // shared_from_this needs the client to be owned by a shared_ptr. The capture keeps it alive
    // until the delayed fetch has run, and that fetch's result only updates the cache.
    auto self = shared_from_this();
    kit::dispatchAfter(kit::secondsF(kRefreshDelaySeconds), kit::globalQueue(), [self, servicePath, uriPath] {
      self->getDataFromServerWithServicePath(servicePath, uriPath);
    });
  }
  return result;
}

void DLDataClient::launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                                const DLQueryParams& queryParams) {
  const auto access = getAccessUriWithServicePath(servicePath, uriPath, queryParams);
  if (!access) {
    showDefaultPage(servicePath, uriPath);
    return;
  }
  ORBITRA_DEBUG("DL launch with iosPriority:" + std::to_string(access->iOSPriority));
  auto& application = kit::Application::shared();
  // Priority 2 prefers the iOS link and 1 the web link, each falling back to the other, and
  // nothing happens when neither opens. Any other value tries the app link and otherwise shows the
  // default page.
  switch (access->iOSPriority) {
    case 2:
      if (openable(access->iosUri)) {
        application.openURL(*access->iosUri);
      } else if (openable(access->webUri)) {
        application.openURL(*access->webUri);
      }
      break;
    case 1:
      if (openable(access->webUri)) {
        application.openURL(*access->webUri);
      } else if (openable(access->iosUri)) {
        application.openURL(*access->iosUri);
      }
      break;
    default:
      if (openable(access->appUri)) {
        application.openURL(*access->appUri);
      } else {
        showDefaultPage(servicePath, uriPath);
      }
  }
}

void DLDataClient::launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                                const std::string& queryString) {
  launchServiceWithServicePath(servicePath, uriPath, calculateKeyValuePairs(queryString));
}

void DLDataClient::showDefaultPage(const std::string& servicePath, const std::string& uriPath) const {
  auto& application = kit::Application::shared();
  // The developer site is opened when the application can open it; otherwise an alert names the
  // service and URI path.
  if (application.canOpenURL(kDeveloperSite)) {
    application.openURL(kDeveloperSite);
    return;
  }
  auto alert = std::make_shared<kit::AlertView>(kit::Asker::app(false),
                                                "Can not launch " + servicePath + "/" + uriPath, "",
                                                std::weak_ptr<kit::AlertViewDelegate>(), std::string("OK"));
  alert->show();
}

std::shared_ptr<OrbitraDeepLink> OrbitraDeepLink::newInstanceWithApiKey(const std::string& apiKey) {
  // Only the first call creates the module, so the key passed to a later call is not used.
  std::lock_guard<std::mutex> guard(moduleMutex());
  auto& module = sharedModule();
  if (!module) module = std::make_shared<OrbitraDeepLink>(Token{}, apiKey);
  return module;
}

void OrbitraDeepLink::registerModule() {
  Orbitra::registerModule(kModuleName, [](const std::string& key) -> std::shared_ptr<IModule> {
    return newInstanceWithApiKey(key);
  });
}

void OrbitraDeepLink::resetForTesting() {
  std::lock_guard<std::mutex> guard(moduleMutex());
  sharedModule().reset();
}

OrbitraDeepLink::OrbitraDeepLink(Token, const std::string& apiKey)
    : mApiKey_(apiKey), client_(std::make_shared<DLDataClient>(apiKey)) {}

void OrbitraDeepLink::setApiKey(const std::string& apiKey) {
  if (!apiKey.empty()) mApiKey_ = apiKey;
}

void OrbitraDeepLink::launchServiceWithServicePath(const std::string& servicePath, const std::string& uriPath,
                                                   const DLQueryParams& queryParams) {
  // An empty service path is ignored here, before any cache or network lookup.
  if (client_ && !servicePath.empty())
    client_->launchServiceWithServicePath(servicePath, uriPath, queryParams);
}

void OrbitraDeepLink::launchServiceWithServiceUrl(const std::string& url) {
  if (url.empty()) return;
  const auto parsed = kit::parseURL(url);
  if (!parsed || parsed->path.empty()) return;
  // Only links on the data service's host are followed.
  if (parsed->host != dataServiceHostName()) return;
  std::string path = parsed->path;
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  // "/svc/item/extra" gives "svc" and "item"; later segments are ignored, and a single segment
  // launches nothing.
  const auto parts = split(path, '/');
  if (parts.size() < 2) return;
  launchServiceWithServicePath(parts[0], parts[1], DLDataClient::calculateKeyValuePairs(parsed->query));
}

}  // namespace orbitra
