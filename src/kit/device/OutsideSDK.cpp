#include "kit/device/OutsideSDK.h"

#include <mutex>

namespace kit {

namespace {

struct Registry {
  std::mutex mutex;
  // The transparent comparator lets lookup and remove search with a string_view without building a
  // string.
  std::map<std::string, std::shared_ptr<OutsideSDK>, std::less<>> sdks;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::shared_ptr<OutsideSDK> OutsideSDKs::lookup(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.sdks.find(name);
  return it == r.sdks.end() ? nullptr : it->second;
}

void OutsideSDKs::install(const std::string& name, std::shared_ptr<OutsideSDK> sdk) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (sdk) {
    r.sdks[name] = std::move(sdk);
  } else {
    r.sdks.erase(name);
  }
}

void OutsideSDKs::remove(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.sdks.find(name); it != r.sdks.end()) r.sdks.erase(it);
}

void OutsideSDKs::removeAll() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sdks.clear();
}

bool FakeOutsideSDK::registerApp(const std::string& appId) {
  registered_.push_back(appId);
  return !appId.empty();
}

int FakeOutsideSDK::sendRequest(const OutsideMessage& request) {
  sent_.push_back(request);
  return sendCode;
}

void FakeOutsideSDK::answerAt(std::string url, OutsideMessage answer) {
  answers_.emplace_back(std::move(url), std::move(answer));
}

bool FakeOutsideSDK::handleOpenURL(const std::string& url, const Delegate& delegate) {
  // The first queued answer with a matching URL wins; it is moved out and erased before the
  // delegate runs, so a repeated URL gets the next answer or false.
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->first != url) continue;
    OutsideMessage answer = std::move(it->second);
    answers_.erase(it);
    if (delegate) delegate(answer);
    return true;
  }
  return false;
}

}  // namespace kit
