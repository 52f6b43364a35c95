#pragma once
// A simulated phone for session tests: a fresh device with the sample service on loopback as the
// API (both schemes) and the passport, its packaged answers loaded, a usable network, empty cookies,
// a fresh local store, the manual clock, and a window whose root screen presents the login.
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/SessionMark.h"
#include "api/SessionRecord.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Application.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"
#include "session/AccountManager.h"
#include "session/CoreDataHelper.h"
#include "session/KORUHudHelper.h"
#include "session/KORULoginViewController.h"
#include "support/Answers.h"
#include "support/PercentDecoding.h"

namespace sessiontest {

inline const std::vector<std::string>& sessionNotificationNames() {
  static const std::vector<std::string> names = {
      kestrova::UserDidLogin_Notification,          kestrova::UserDidLogout_Notification,
      kestrova::UserFaieldLogin_Notification,       kestrova::AccountInfoDidUpdate_Notification,
      kestrova::AccountAssetDidUpdate_Notification, kestrova::AccountAssetDidUpdateFail_Notification,
      kestrova::AccountImageDidUpdate_Notification, kestrova::LockDidAppear_Notification};
  return names;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << service.lastError();
    ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir())) << service.lastError();
    https_.emplace("KESTROVA_HTTPS_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    http_.emplace("KESTROVA_HTTP_HOST", "127.0.0.1:" + std::to_string(service.httpPort()));
    ca_.emplace("KESTROVA_CA_FILE", service.caFile().string());
    avatar_.emplace("KESTROVA_AVATAR_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    kit::CookieStorage::shared().clear();
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();
    manager.resetForTesting();
    for (const auto& name : sessionNotificationNames()) {
      observers_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
          name, [this](const kit::Notification& n) { posted.push_back({n.name, n.object}); }));
    }
    window->makeKeyAndVisible();
    window->setRootViewController(root);
    tester.pump();
  }
  void TearDown() override {
    observers_.clear();
    // Requests still on their way end here, not in the next test or at exit: a late one would meet
    // the next test's passport and be refused there, offering the login page over its screens.
    service.releaseStalled();
    tester.pumpUntil([] { return !kestrova::AccountManager::hasWorkInFlight(); });
    testsupport::answersHandled(tester, std::chrono::seconds(10));
    manager.resetForTesting();
    kestrova::KORUHudHelper::getInstance().hideHud();
    window->setRootViewController(nullptr);
    kit::CookieStorage::shared().clear();
    kit::Reachability::forceFlags(std::nullopt);
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();
  }

  // How often a notification was posted, and the object of its last post.
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& [posted_name, object] : posted) n += posted_name == name ? 1 : 0;
    return n;
  }
  std::optional<int32_t> lastCode(const std::string& name) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
      if (it->first != name) continue;
      if (auto* code = std::any_cast<int32_t>(&it->second)) return *code;
      return std::nullopt;
    }
    return std::nullopt;
  }
  bool waitFor(const std::string& name, size_t times = 1) {
    return tester.pumpUntil([&] { return count(name) >= times; });
  }

  // The passport holds this account as current, as after a login.
  void holdCurrentAccount(const std::string& uid, const std::optional<std::string>& ticket) {
    koru::KORULoginModel model;
    model.uid = uid;
    model.uname = "user" + uid;
    model.vruss = ticket;
    hub.loginShareService().saveCurrentLoginModel(model);
    // The app's record of the session names it, as the run that logged it in left it.
    kestrova::SessionRecord::update([&uid](kestrova::SessionRecord& record) { record.uid = uid; });
    // As a launch finds it.
    kestrova::restoreSession();
  }
  // A logged-in user: the requests that act for the user go out only with a session.
  void holdSession() { holdCurrentAccount("880001", std::string("ticket-1")); }
  std::shared_ptr<koru::KORULoginModel> loginModel(const std::string& uid, const std::optional<std::string>& ticket) {
    auto model = std::make_shared<koru::KORULoginModel>();
    model->uid = uid;
    model->uname = "user" + uid;
    model->vruss = ticket;
    return model;
  }

  // The presented flow's root screen, if any.
  kit::ViewController* presentedRoot() const {
    auto* nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front().get() : nullptr;
  }
  kestrova::KORULoginViewController* loginScreen() const {
    return dynamic_cast<kestrova::KORULoginViewController*>(presentedRoot());
  }
  // Taps the page's link showing `text` (not a bar title that reads the same).
  bool tapLink(const std::string& text) {
    auto* screen = loginScreen();
    if (!screen) return false;
    return tester.tap(kit::find::text(text).within(screen->mainWebView())) != nullptr;
  }
  // Requests the service received for a method and path.
  std::vector<sampleservice::RecordedRequest> received(const std::string& method, const std::string& path) const {
    std::vector<sampleservice::RecordedRequest> out;
    for (const auto& r : service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }
  // The query values the GET requests for `path` carried for `name`, in arrival order.
  std::vector<std::string> paramOf(const std::string& path, const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& r : received("GET", path)) out.push_back(testsupport::queryValue(r.query, name));
    return out;
  }
  // Waits, without running the main loop, until the main queue holds `tasks` tasks: answers of
  // other threads that have arrived and wait for the same turn of the loop.
  bool waitForQueuedTasks(size_t tasks) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kit::RunLoop::main().pendingTaskCount() < tasks) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // The answer the service holds back is let go and reaches this process, where it waits for the
  // main thread; the user logs out before the main thread takes it.
  void logOutOnceTheHeldAnswerWaitsForTheMainThread() {
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() > 0; }));
    tester.pump();
    const size_t queued = kit::RunLoop::main().pendingTaskCount();
    service.releaseStalled();
    ASSERT_TRUE(waitForQueuedTasks(queued + 1)) << "the answer waits for the main thread";
    manager.logoutAccount();
    ASSERT_FALSE(manager.hasLogin());
  }

  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  sampleservice::SampleService& service = server.service;
  koru::KORUMainManager& hub = koru::KORUMainManager::sharedManager();
  kestrova::AccountManager& manager = kestrova::AccountManager::currentAccountManager();
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<kestrova::XJNavigationController> root = std::make_shared<kestrova::XJNavigationController>(home);
  std::vector<std::pair<std::string, std::any>> posted;

 private:
  std::optional<testsupport::ScopedEnvironment> https_;
  std::optional<testsupport::ScopedEnvironment> http_;
  std::optional<testsupport::ScopedEnvironment> ca_;
  std::optional<testsupport::ScopedEnvironment> avatar_;
  std::vector<kit::ObserverToken> observers_;
};

}  // namespace sessiontest
