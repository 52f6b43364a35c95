#pragma once
// A simulated phone whose keychain, object store or settings another process can hold, and that
// the app can be launched on again, as `kestrova` launches it: the held-session tests share it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/AccountRequests.h"
#include "api/SessionMark.h"
#include "api/SessionRecord.h"
#include "api/TradingRequests.h"
#include "app/account/PatternLockTestSupport.h"
#include "app/account/SessionTestSupport.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Keychain.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "session/AccountCoreDataHelper.h"
#include "session/CoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "support/LockHolder.h"
#include "support/QuickStoreWaits.h"

namespace heldsessiontest {

using namespace kestrova;
using sampleservice::Answer;

inline constexpr const char* kPayPath = "/_u/app/cashdesk/pay";
inline constexpr const char* kAssetPath = "/app/0/account/0/get_asset_info/0";
inline constexpr const char* kInfoPath = "/app/user/get_account_info/";
inline constexpr const char* kPattern = "0102030406";

class HeldSessionTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    waits_.emplace();
    service.on("POST", kPayPath, Answer::json(R"({"ret":"0","ret_info":{"order_id":"P-1"}})"));
    hub.setDelegate(AccountManager::shared());
    // The lock's dots take their size from their pictures: a finger finds them only so.
    kit::setImageResolver(
        [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
  }
  void TearDown() override {
    kit::setImageResolver({});
    holder_.reset();
    waits_.reset();
    SessionTest::TearDown();
  }

  // The passport reports a login, as its pages and plugins do.
  void passportLogin(const std::string& uid, const std::string& ticket) {
    kit::NotificationCenter::defaultCenter().post(koru::kLoginSucceedNotification, loginModel(uid, ticket));
    tester.pump(1.0);
  }
  // Another process takes the keychain, as a second app of the device does for a moment.
  void holdKeychain() {
    holder_ = std::make_unique<testsupport::LockHolder>(testsupport::QuickStoreWaits::keychainFile(),
                                                        testsupport::LockHolder::Kind::sqlite);
  }
  void releaseKeychain() {
    holder_.reset();
    testsupport::QuickStoreWaits::forgetBusyStores();
  }
  // The session tickets the requests for `path` carried, in arrival order.
  std::vector<std::string> ticketsSentTo(const std::string& method, const std::string& path) const {
    std::vector<std::string> tickets;
    for (const auto& request : received(method, path)) {
      const std::string cookie = request.header("Cookie").value_or("");
      const auto at = cookie.find("VRUSS=");
      tickets.push_back(at == std::string::npos ? "" : cookie.substr(at + 6, cookie.find(';', at) - at - 6));
    }
    return tickets;
  }
  // An account request sent off the main thread, as the managers send them.
  int32_t sendAssetRequest() {
    auto request = std::make_shared<KestrovaAccountAssetRequest>();
    std::async(std::launch::async, [request] { request->sendHttpRequest(); }).get();
    return request->resultCode();
  }

  // A screen pushed and an alert shown for the user logged in now.
  std::pair<std::shared_ptr<kit::ViewController>, std::shared_ptr<kit::AlertView>> showFirstUsersScreens() {
    auto form = std::make_shared<kit::ViewController>();
    root->pushViewController(form, false);
    auto alert = std::make_shared<kit::AlertView>(*form, "", "first user's question",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                                  std::vector<std::string>{"确定"});
    alert->show();
    tester.pump(1.0);
    return {form, alert};
  }

  // Another process holds the object store, or the settings' lock, until the holder goes.
  std::unique_ptr<testsupport::LockHolder> holdObjectStore() {
    // The app opens its store at every launch (the region tables): there is a file to hold.
    CoreDataHelper::sharedCoreDataHelper().context();
    return std::make_unique<testsupport::LockHolder>(CoreDataHelper::storePath(),
                                                     testsupport::LockHolder::Kind::sqlite);
  }
  std::unique_ptr<testsupport::LockHolder> holdSettings() {
    return std::make_unique<testsupport::LockHolder>(
        kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
        testsupport::LockHolder::Kind::flock);
  }

  // The app starts again over the same data folder, as `kestrova` launches it: what the last run held
  // in memory (changes the stores had not taken yet among it) is gone.
  void relaunch() {
    quitApp();
    launchApp();
  }
  // The app's process ends: what it held in memory, and every write it had yet to make, is gone
  // with it. A store another process frees after this sees nothing more of this run.
  void quitApp() {
    tester.pump();
    hub.forgetUnwrittenAccountChange();  // as the end of the process does
    kit::UserDefaults::resetStandard();
    AccountCoreDataHelper::forgetHeldAccount();
    SessionRecord::forgetHeld();
    manager.resetForTesting();
    window->setRootViewController(nullptr);
  }
  // The app starts over the same data folder.
  void launchApp() {
    root = std::make_shared<kestrova::XJNavigationController>(std::make_shared<kit::ViewController>());
    window->setRootViewController(root);
    // In the app's own launch order: the stored session is taken up before the passport is
    // configured, with its share mode still off.
    const long shareMode = hub.loginShareMode();
    hub.setLoginShareMode(0);
    manager.takeUpStoredSession();
    hub.setLoginShareMode(shareMode);
    tester.pump();
  }

  // The offer after a login: the pattern drawn twice.
  void createPatternAtTheOffer(const std::vector<int>& pattern) {
    tester.pump(1.0);
    auto* offer = lockShown();
    ASSERT_NE(offer, nullptr);
    ASSERT_EQ(offer->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
    drawOnLock(pattern);
    drawOnLock(pattern);
    tester.pump(1.0);
    ASSERT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
    ASSERT_EQ(lockShown(), nullptr);
  }
  // A finger draws `dots` on the lock that is up.
  void drawOnLock(const std::vector<int>& dots) {
    auto* lock = lockShown();
    ASSERT_NE(lock, nullptr);
    patternlocktest::draw(*window, tester, *lock, dots);
  }

  // The app starts again while another process holds the keychain, and the lock guards the session
  // the record names.
  void relaunchUnderTheLockWithTheKeychainHeld() {
    holdKeychain();
    relaunch();
    manager.checkPassword();
    tester.pump(1.0);
    ASSERT_NE(lockShown(), nullptr);
  }

  // The lock over the window's root, if it is up.
  DrawPatternLockViewController* lockShown() const {
    return dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  }
  // Whether the app's session record holds something the stores have not taken yet.
  static bool recordHasUnwritten() {
    const auto record = SessionRecord::load();
    return record && record->hasUnwritten();
  }
  static std::optional<std::string> recordedUid() {
    const auto record = SessionRecord::load();
    return record ? record->uid : std::nullopt;
  }
  // The ticket the passport's local list, or its shared copy, keeps for `uid`; none: not listed.
  std::optional<std::string> localListTicket(const std::string& uid) const {
    return ticketIn(hub.loginShareService().readLocalLoginModelList(), uid);
  }
  std::optional<std::string> sharedCopyTicket(const std::string& uid) const {
    return ticketIn(hub.loginShareService().readAllSharedLoginModels().value_or(koru::TransferModels{}), uid);
  }
  static std::optional<std::string> ticketIn(const koru::TransferModels& models, const std::string& uid) {
    for (const auto& model : models)
      if (model->uid == uid) return model->vruss.value_or("");
    return std::nullopt;
  }
  // Who the keychain names as current, read as another process would.
  std::optional<std::string> storedCurrentUid() const {
    auto stored = hub.loginShareService().readCurrentLoginModel();
    return stored ? stored->uid : std::nullopt;
  }

  // An SDK's screen (the compose sheet) in a window of its own, made key over the app's.
  std::shared_ptr<kit::Window> openSdkWindow() {
    auto sdk = std::make_shared<kit::Window>();
    sdk->setWindowLevel(kit::Window::kLevelAlert);
    sdk->setRootViewController(std::make_shared<kit::ViewController>());
    sdk->makeKeyAndVisible();
    tester.pump(0.5);
    return sdk;
  }
  // The SDK's screen closes, and its window with it: the app's is key again.
  void closeSdkWindow(std::shared_ptr<kit::Window>& sdk) {
    sdk->setHidden(true);
    sdk.reset();
    window->makeKey();
    tester.pump(1.0);
  }

  std::optional<testsupport::QuickStoreWaits> waits_;
  std::unique_ptr<testsupport::LockHolder> holder_;
};

// The application delegate, naming the app's own window (for the time of one test).
class AppWindow : public kit::ApplicationDelegate {
 public:
  explicit AppWindow(std::shared_ptr<kit::Window> window) : window_(std::move(window)) {}
  std::shared_ptr<kit::Window> window() const override { return window_; }

 private:
  std::shared_ptr<kit::Window> window_;
};
struct InstalledAppWindow {
  explicit InstalledAppWindow(std::shared_ptr<kit::Window> window) {
    kit::Application::shared().setDelegate(std::make_shared<AppWindow>(std::move(window)));
  }
  ~InstalledAppWindow() { kit::Application::shared().setDelegate(nullptr); }
};

}  // namespace heldsessiontest
