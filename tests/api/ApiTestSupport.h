#pragma once
// A sample service on loopback with the API's two schemes pointed at it, a fresh app sandbox for
// the user-defaults store, a usable network and an empty cookie store.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "api/KestrovaRequest.h"
#include "api/SessionMark.h"
#include "api/SessionRecord.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/Reachability.h"
#include "kit/net/TextEncoding.h"
#include "passport/KORULoginModel.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "sample-service/SampleService.h"
#include "support/PercentDecoding.h"
#include "support/TestSupport.h"

namespace apitest {

using testsupport::percentDecode;

// name → value of a query or URL-encoded form, decoded from `encoding` to UTF-8 ("<bad>" when the
// bytes are not valid in it). A repeated name keeps its last value.
inline std::map<std::string, std::string> decodePairs(std::string_view text, kit::TextEncoding encoding) {
  std::map<std::string, std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    auto decode = [&](std::string_view part) {
      return kit::decodeText(percentDecode(part), encoding).value_or("<bad>");
    };
    out[decode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

inline std::vector<std::string> cookieNames(const sampleservice::RecordedRequest& request) {
  std::vector<std::string> names;
  const std::string line = request.header("Cookie").value_or("");
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(';', start);
    if (end == std::string::npos) end = line.size();
    std::string pair = line.substr(start, end - start);
    while (!pair.empty() && pair.front() == ' ') pair.erase(0, 1);
    names.push_back(pair);
    start = end + 1;
  }
  return names;
}

// Runs the blocking send on a worker, as the app does: the main thread never waits on the wire.
inline void sendOffMain(kestrova::KestrovaRequest& request) {
  std::thread([&request] { request.sendHttpRequest(); }).join();
}

using ScopedEnvironment = testsupport::ScopedEnvironment;

class ApiServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    https_.emplace("KESTROVA_HTTPS_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    http_.emplace("KESTROVA_HTTP_HOST", "127.0.0.1:" + std::to_string(service.httpPort()));
    ca_.emplace("KESTROVA_CA_FILE", service.caFile().string());
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    kit::AppFolders::configure(dir.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
    kit::CookieStorage::shared().clear();
    // A logged-in user: the requests that act for the user go out only with a session.
    setTicket("T-SESSION");
  }
  void TearDown() override {
    kit::CookieStorage::shared().clear();
    kit::Reachability::forceFlags(std::nullopt);
    service.stop();
  }

  // The passport's current account becomes one with this session ticket (possibly empty).
  void setTicket(const std::string& ticket) {
    koru::KORULoginModel model;
    model.uid = "10001";
    model.uname = "kestrova_demo";
    model.vruss = ticket;
    koru::KORUMainManager::sharedManager().loginShareService().saveCurrentLoginModel(model);
    // The app's record names it, as the run that logged it in left it; then as a launch finds it.
    kestrova::SessionRecord::update([&model](kestrova::SessionRecord& record) { record.uid = model.uid; });
    kestrova::restoreSession();
  }
  void logOut() {
    koru::KORUMainManager::sharedManager().loginShareService().removeCurrentLoginModel();
    kestrova::SessionRecord::update([](kestrova::SessionRecord& record) { record.uid.reset(); });
    kestrova::restoreSession();
  }
  void goOffline() { kit::Reachability::forceFlags(std::optional<uint32_t>(0u)); }

  testsupport::TempDir dir;
  sampleservice::SampleService service;

 private:
  std::optional<ScopedEnvironment> https_;
  std::optional<ScopedEnvironment> http_;
  std::optional<ScopedEnvironment> ca_;
};

}  // namespace apitest
