#include "app/AppDelegate.h"

#include <signal.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "addresses/AddressManager.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/ProductRequests.h"
#include "api/SessionMark.h"
#include "app/AppNavigator.h"
#include "app/AppSettings.h"
#include "app/AppStatus.h"
#include "app/CardScreens.h"
#include "app/OrbitraStatisticsRecorder.h"
#include "app/UpdateCheck.h"
#include "app/UserCenterController.h"
#include "base/BaseViewController.h"
#include "base/StatisticsRecorder.h"
#include "base/SystemVersion.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportSettings.h"
#include "platform/Orbitra.h"
#include "platform/modules/deeplink/DLDataClient.h"
#include "platform/modules/push/OrbitraPush.h"
#include "platform/modules/statistics/OrbitraStatistics.h"
#include "platform/utilities/OrbitraSettings.h"
#include "products/FinanceManager.h"
#include "products/KTHomeViewController.h"
#include "session/AccountManager.h"
#include "social/bridges/OrbitraAuthorization.h"
#include "social/bridges/OrbitraShare.h"
#include "ui/DateFormatting.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

// The launch picture may come from anywhere the service names: plain web addresses only, no more
// than a picture's worth of bytes, and no more pixels than a picture for a phone screen needs.
std::optional<kit::Image> downloadImage(const std::string& url) {
  if (!(url.starts_with("http://") || url.starts_with("https://"))) return std::nullopt;
  auto request = kit::HttpRequest::make(url);
  request->setTimeout(15);
  request->setMaxResponseSize(AppDelegate::kLaunchImageMaxDownloadBytes);
  request->startSynchronous();
  if (request->responseStatusCode() != 200) return std::nullopt;
  return kit::decodeImageWithin(request->responseData(), AppDelegate::kLaunchImageMaxPixels, 2.0);
}

// At most `limit` bytes of a file; none when it is missing, unreadable or larger.
std::optional<std::string> readFileWithin(const std::filesystem::path& path, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size + 1, '\0');  // one more: a file that grew meanwhile shows
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::uintmax_t>(in.gcount());
  if (got > size || in.bad()) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

// The stored picture, as the next launch shows it: decoded within the same caps.
std::optional<kit::Image> loadStoredLaunchImage() {
  const auto bytes =
      readFileWithin(AppDelegate::launchImageFile(), AppDelegate::kLaunchImageMaxDownloadBytes);
  if (!bytes) return std::nullopt;
  return kit::decodeImageWithin(*bytes, AppDelegate::kLaunchImageMaxPixels, 2.0);
}

// Kept at the screen's own pixel size (no picture is shown larger), as PNG in the caches folder:
// the settings hold only what describes it.
bool storeLaunchImageFile(const kit::Image& image, kit::Size screen) {
  const int width = std::max(1, static_cast<int>(std::lround(screen.width * 2)));
  const int height = std::max(1, static_cast<int>(std::lround(screen.height * 2)));
  const kit::Image fitted = (image.pixelWidth() > width || image.pixelHeight() > height)
                                ? kit::resized(image, width, height, 2.0)
                                : image;
  const auto png = kit::encodePng(fitted);
  if (png.empty()) return false;
  return kit::writeFileAtomically(AppDelegate::launchImageFile(),
                                  std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace

struct AppDelegate::LaunchImageUpdate {
  LaunchImageItem item;
  bool stored = false;  // a picture is in the caches folder
  bool stampChanged = false;
};

std::filesystem::path AppDelegate::launchImageFile() {
  return kit::AppFolders::caches() / "launch_image.png";
}

// --- Launch ------------------------------------------------------------------------------------------

bool AppDelegate::didFinishLaunching(kit::Application& app, const kit::Value& options) {
  // A peer closing its socket while we write (an answer given up on) is an error of that write,
  // never the end of the app.
  ::signal(SIGPIPE, SIG_IGN);
  // The launch goes on after this call, through the launch animation and picture to the pattern
  // lock's check: the stores it waits for on the way share the launch's one bound with those
  // waited for here.
  launchWaits_ = std::make_unique<kit::BusyStores::LaunchWaits>();
  // Every screen's named pictures come from the package.
  kit::setImageResolver(
      [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
  // 1-2. Portrait only (every screen answers so); the window first, key and visible, still empty.
  window_ = std::make_shared<kit::Window>();
  window_->makeKeyAndVisible();
  // 3. No resign yet: the first activation does nothing.
  resignedAt_ = 0.0;
  defaults().setDouble(kPasswordOutTimeKey, 0.0);
  // Who the last run left logged in, held in memory from now on (the stores only keep a copy), read
  // before the screens that show it are made. While another process holds the keychain that cannot
  // be told yet; the session is taken up, and announced, once it answers.
  AccountManager::currentAccountManager().takeUpStoredSession();
  // 4. The root screen tree.
  buildRootTree();
  // 5.
  if (systemVersionAtLeast("7.0")) app.setStatusBarStyle(kit::StatusBarStyle::LightContent);
  // 6-7.
  initPass();
  initOrbitraWithApplication(app, options);
  // 8.
  appStatus_ = AppStatus::checkAppStatus();
  // 9. The region tables, by launch state.
  auto seedProvinces = [this] {
    const bool saved = regionTables_.initProvincesCoreData && regionTables_.initProvincesCoreData();
    defaults().setBool(kProvincesInitKey, saved);
    defaults().synchronize();
  };
  auto seedRegions = [this] {
    if (regionTables_.initCoreData) regionTables_.initCoreData();
  };
  switch (appStatus_) {
    case AppStatus::kSameVersion:
      if (!defaults().boolForKey(kProvincesInitKey)) seedProvinces();
      break;
    case AppStatus::kVersionChanged:
      seedProvinces();
      seedRegions();
      KestrovaRequest::removeAllCache();
      break;
    case AppStatus::kFirstRun:
      seedProvinces();
      defaults().setString(kJumpUrlKey, AppSettings::reviewAddress());
      defaults().synchronize();
      seedRegions();
      break;
    default:
      break;
  }
  // 10. The root becomes visible only now, with the tables in place.
  window_->setRootViewController(navigationController_);
  // 11-12.
  displayAnimationgLaunchImage();
  doCheckUpdate();
  return true;
}

AppDelegate::CenterScreenFactory AppDelegate::defaultCenterScreen() {
  return []() -> std::shared_ptr<kit::ViewController> { return KTHomeViewController::create(); };
}

AppDelegate::RegionTables AppDelegate::defaultRegionTables() {
  return RegionTables{[] { return ProvincesCoreDataHelper::initProvincesCoreData(); },
                      [] { return ProvinceCityCoreDataHelper::initCoreData(); }};
}

void AppDelegate::buildRootTree() {
  // Every screen one feature opens of another comes from the app's navigator.
  installNavigator(std::make_shared<AppNavigator>());
  userCenter_ = UserCenterController::create();
  std::shared_ptr<kit::ViewController> home = centerScreenFactory_ ? centerScreenFactory_() : nullptr;
  if (!home) home = std::make_shared<BaseViewController>();
  frameController_ = XJMenuFrameController::create(userCenter_, home);
  userCenter_->setFrameController(frameController_);
  userCenter_->setHomeViewController(home);
  if (auto* child = dynamic_cast<XJMenuChildController*>(home.get())) child->setFrameController(frameController_);
  installCardScreens();
  if (userCenterWiring_) userCenterWiring_(*userCenter_);
  navigationController_ = std::make_shared<XJNavigationController>(frameController_);
}

void AppDelegate::initPass() {
  auto& passport = koru::KORUMainManager::sharedManager();
  passport.setEnvironmentType(1);
  passport.setAppid(std::string("1"));
  passport.setTpl(AppSettings::passportTpl());
  passport.setPackageSign(AppSettings::passportPackageSign());
  passport.setDeviceIdEncryptKey(koru::PassportSettings::deviceIdKey());
  passport.setImei(AppSettings::passportImei());
  passport.setAppkey(koru::PassportSettings::appKey());
  passport.setAppName(AppSettings::passportTpl());
  passport.setLoginShareMode(1);
  passport.setWebNavigationBarHidden(false);
  passport.syncCacheOnCompletion([] {}, [] {});
  AccountManager::installLookups();
  FinanceManager::installLookups();
  AddressManager::installAreaLookup();
}

void AppDelegate::initOrbitraWithApplication(kit::Application& app, const kit::Value& launchOptions) {
  orbitra::Orbitra::registerModule("OrbitraPush", [](const std::string& apiKey) -> std::shared_ptr<orbitra::IModule> {
    return orbitra::OrbitraPush::newInstanceWithApiKey(apiKey);
  });
  // The share module for the detail screens' share runs, the authorization bridge for outside
  // logins, and the deep-link client.
  orbitra::OrbitraShare::registerModule();
  orbitra::OrbitraAuthorization::registerModule();
  orbitra::OrbitraDeepLink::registerModule();
  orbitra::Orbitra::initWithApiKey(orbitra::OrbitraSettings::apiKey());
  (void)orbitra::Orbitra::getPush();
  orbitra::OrbitraPush::setupChannel(launchOptions);

  const unsigned types = kit::notificationtype::Badge | kit::notificationtype::Sound | kit::notificationtype::Alert;
  app.registerUserNotificationSettings(types);
  app.registerForRemoteNotifications();

  if (auto statistics = orbitra::Orbitra::getStatistics()) {
    statistics->setEnableExceptionLog(true);
    statistics->setLogStrategy(2);
    statistics->setLogSendInterval(1);
    statistics->setLogSendWifiOnly(true);
    statistics->setSessionResumeInterval(60);
    statistics->setShortAppVersion(AppStatus::checkCurrentVersion());
    statistics->startWithReportId(orbitra::OrbitraSettings::statisticsReportId());
  }
  // Every screen's page views and events go to the platform from now on.
  setStatisticsRecorder(std::make_shared<OrbitraStatisticsRecorder>());
}

// --- Lifecycle -----------------------------------------------------------------------------------------

void AppDelegate::willResignActive(kit::Application&) {
  // Held here: settings another process holds for a moment must not lose it, or the return would
  // show no lock. The settings keep a copy.
  resignedAt_ = kit::clock().timeIntervalSince1970();
  defaults().setDouble(kPasswordOutTimeKey, resignedAt_);
}

void AppDelegate::didBecomeActive(kit::Application&) {
  const double now = kit::clock().timeIntervalSince1970();
  const double resigned = resignedAt_;
  // The 0 stored at launch never passes, so the first activation after a launch does nothing.
  if (appStatus_ != AppStatus::kSameVersion || !(resigned > std::numeric_limits<double>::min())) return;
  if (now - resigned < kPatternLockSeconds) {
    updateAccountInfo();
  } else {
    AccountManager::currentAccountManager().checkPassword();
  }
}

void AppDelegate::updateAccountInfo() {
  auto& manager = AccountManager::currentAccountManager();
  if (manager.hasLogin()) manager.updateAccountInfo();
}

// --- Remote notifications ----------------------------------------------------------------------------

void AppDelegate::didRegisterForRemoteNotifications(kit::Application&, const kit::Bytes& deviceToken) {
  orbitra::OrbitraPush::registerDeviceToken(deviceToken);
  if (auto push = std::dynamic_pointer_cast<orbitra::OrbitraPush>(orbitra::Orbitra::getPush())) {
    push->bindChannel([](const std::string&, const std::string&, const std::string&) {},
                      [](const std::string&, int, const std::string&) {});
  }
}

void AppDelegate::didReceiveRemoteNotification(kit::Application& app, const kit::Value& payload) {
  std::string message;
  if (payload.is_object()) {
    if (auto aps = payload.find("aps"); aps != payload.end() && aps->is_object()) {
      if (auto alert = aps->find("alert"); alert != aps->end() && !alert->is_null())
        message = alert->is_string() ? alert->get<std::string>() : alert->dump();
    }
  }
  if (app.state() == kit::ApplicationState::Active) {
    // The app's own notice: it outlives a session's end.
    notificationAlert_ =
        std::make_shared<KTAlertView>(kit::Asker::app(false), AppStatus::checkCurrentAppName(), message,
                                      weak_from_this(), kit::localizedString("alert_confirm"));
    notificationAlert_->show();
  }
  app.setApplicationIconBadgeNumber(0);
  orbitra::OrbitraPush::handleNotification(payload);
}

// --- Update check ------------------------------------------------------------------------------------

void AppDelegate::doCheckUpdate() {
  ++updateChecks_;
  kit::postTaskAndReply(
      weak_from_this(),
      [] {
        auto request = std::make_shared<KestrovaUpdateRequest>();
        request->sendHttpRequest();
        return request;
      },
      [](AppDelegate& self, std::shared_ptr<KestrovaUpdateRequest> request) {
        --self.updateChecks_;
        if (request->resultCode() != KTResultCodeSuccess) return;
        if (auto item = request->item()) self.afterCheckUpdate(*item);
      });
}

void AppDelegate::afterCheckUpdate(const UpdateItem& item) {
  UpdateCheck::storeJumpUrl(item);
  if (!UpdateCheck::offersUpdate(AppStatus::checkCurrentVersion(), item.versionString)) return;
  // Both buttons whatever the service says about forcing: the app keeps running either way.
  alertViewUpdate_ = std::make_shared<KTAlertView>(
      kit::Asker::app(false), kUpdateAlertTitle, kUpdateAlertMessage, weak_from_this(),
      kit::localizedString("alert_confirm"), std::vector<std::string>{kUpdateNowTitle});
  alertViewUpdate_->show();
}

void AppDelegate::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  if (buttonIndex == 1 && &alert == alertViewUpdate_.get()) UpdateCheck::openStoredJumpUrl();
}

// --- Launch screens ----------------------------------------------------------------------------------

void AppDelegate::displayAnimationgLaunchImage() {
  decodeStoredLaunchImage();
  if (kit::mainScreenSize().height >= kTallScreenHeight) {
    launchAnimation_ = std::make_shared<KTLaunchAnimationVC>();
    launchAnimation_->setDelegate(std::weak_ptr<KTLaunchAnimationPortocal>(shared_from_this()));
    auto& view = launchAnimation_->view();
    view->setFrame(window_->bounds());
    window_->addSubview(view);
  } else {
    displayCustomLaunchImage();
  }
}

void AppDelegate::afterAnimationActions(KTLaunchAnimationVC& controller) {
  auto view = controller.view();
  // The screen goes once its fade has ended.
  auto keep = std::move(launchAnimation_);
  kit::View::animate(
      kFadeSeconds, [view] { view->setAlpha(0); },
      [view, keep](bool) { view->removeFromSuperview(); });
  displayCustomLaunchImage();
}

void AppDelegate::decodeStoredLaunchImage() {
  auto& store = defaults();
  // Older versions kept the picture itself in the settings, where its size slowed every write.
  if (store.objectForKey(kLaunchImageImageKey)) store.removeObjectForKey(kLaunchImageImageKey);
  storedLaunchImage_.reset();
  storedLaunchImageReady_ = true;
  if (!store.boolForKey(kLaunchImageDisplayFlagKey)) return;
  // Decoding is slow work for the main thread: it starts at once and the launch screens wait for
  // it only if it has not ended by their time.
  storedLaunchImageReady_ = false;
  ++launchImageRequests_;
  kit::postTaskAndReply(
      weak_from_this(), [] { return loadStoredLaunchImage(); },
      [](AppDelegate& self, std::optional<kit::Image> image) {
        --self.launchImageRequests_;
        self.storedLaunchImage_ = std::move(image);
        self.storedLaunchImageReady_ = true;
        if (self.launchImageAwaited_) {
          self.launchImageAwaited_ = false;
          self.showCustomLaunchImage();
        }
      });
}

void AppDelegate::displayCustomLaunchImage() {
  doLaunchImageRequest();
  if (!storedLaunchImageReady_) {
    launchImageAwaited_ = true;
    return;
  }
  showCustomLaunchImage();
}

void AppDelegate::showCustomLaunchImage() {
  auto& store = defaults();
  const std::string today = normalDateString(kit::Date::now());
  std::optional<kit::Image> image;
  if (store.boolForKey(kLaunchImageDisplayFlagKey)) image = std::move(storedLaunchImage_);
  storedLaunchImage_.reset();
  const std::string expires = store.stringForKey(kLaunchImageExpiresKey).value_or("");
  const double seconds = store.doubleForKey(kLaunchImageDisplayTimeKey);
  if (image && !(expires < today) && seconds > 0) {
    launchImageView_ = std::make_shared<kit::ImageView>(kit::mainScreenBounds());
    launchImageView_->setBackgroundColor(kit::Color::clear());
    launchImageView_->setImage(std::make_shared<const kit::Image>(std::move(*image)));
    launchImageView_->setContentMode(kit::ContentMode::ScaleToFill);
    window_->addSubview(launchImageView_);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    launchImageTimer_ = kit::Timer::scheduled(
        kit::secondsF(seconds), false,
        [weak](kit::Timer& timer) {
          if (auto self = weak.lock()) self->hideLaunchImage(timer);
        },
        launchImageView_);
    return;
  }
  checkAfterLaunchImage();
}

void AppDelegate::hideLaunchImage(kit::Timer& timer) {
  if (auto* view = std::any_cast<std::shared_ptr<kit::ImageView>>(&timer.userInfo())) (*view)->removeFromSuperview();
  timer.invalidate();
  launchImageView_.reset();
  checkAfterLaunchImage();
}

void AppDelegate::doLaunchImageRequest() {
  struct Start {
    kit::Size screen;
    std::string today;
    std::string storedStamp;
  };
  auto& store = defaults();
  Start start{window_ ? window_->bounds().size : kit::mainScreenSize(), normalDateString(kit::Date::now()),
              store.stringForKey(kLaunchImageTimeStampKey).value_or("")};
  ++launchImageRequests_;
  kit::postTaskAndReply(
      weak_from_this(),
      [start = std::move(start)]() -> std::optional<LaunchImageUpdate> {
        auto request = std::make_shared<KestrovaLaunchImageRequest>();
        request->screenHeight = start.screen.height;
        request->sendHttpRequest();
        if (request->resultCode() != KTResultCodeSuccess) return std::nullopt;
        auto item = request->item();
        if (!item) return std::nullopt;
        LaunchImageUpdate update{*item, false, false};
        std::error_code ec;
        bool stored = std::filesystem::exists(launchImageFile(), ec);
        std::optional<kit::Image> image;
        if (start.storedStamp.empty() || start.storedStamp < item->timeStamp) {
          // A new picture replaces the old one, even when its download fails.
          stored = false;
          image = downloadImage(item->imgUrl);
          update.stampChanged = true;
        }
        if (!stored && !image && item->displayFlag && !(item->expierdDate < start.today))
          image = downloadImage(item->imgUrl);
        if (image) stored = storeLaunchImageFile(*image, start.screen);
        if (!stored) std::filesystem::remove(launchImageFile(), ec);
        update.stored = stored;
        return update;
      },
      [](AppDelegate& self, std::optional<LaunchImageUpdate> update) {
        --self.launchImageRequests_;
        if (update) self.storeLaunchImage(*update);
      });
}

void AppDelegate::storeLaunchImage(const LaunchImageUpdate& update) {
  auto& store = defaults();
  if (update.stampChanged) store.setString(kLaunchImageTimeStampKey, update.item.timeStamp);
  store.setString(kLaunchImageExpiresKey, update.item.expierdDate);
  // The configuration's own display time is not used.
  store.setDouble(kLaunchImageDisplayTimeKey, kLaunchImageSeconds);
  store.setBool(kLaunchImageDisplayFlagKey, update.item.displayFlag && update.stored);
  store.synchronize();
}

void AppDelegate::checkAfterLaunchImage() {
  // The launch ends with this check.
  const auto launchEnds = std::move(launchWaits_);
  switch (appStatus_) {
    case AppStatus::kSameVersion:
      AccountManager::currentAccountManager().checkPassword();
      break;
    case AppStatus::kFirstRun:
    case AppStatus::kVersionChanged: {
      igvc_ = std::make_shared<KTUserGuideViewController>();
      igvc_->setDelegate(std::weak_ptr<UserGuideDelegate>(shared_from_this()));
      auto& view = igvc_->view();
      view->setFrame(window_->bounds());
      window_->addSubview(view);
      break;
    }
    default:
      break;
  }
}

void AppDelegate::intoMainViewController(KTUserGuideViewController& guide) {
  auto view = guide.view();
  auto keep = std::move(igvc_);
  kit::View::animate(
      kFadeSeconds, [view] { view->setAlpha(0); },
      [view, keep](bool) { view->removeFromSuperview(); });
  appStatus_ = AppStatus::checkAppStatus();
  AccountManager::currentAccountManager().checkPassword();
}

}  // namespace kestrova
