#pragma once
// The application delegate: the launch sequence (window, root screen tree, passport and cloud
// platform set-up, launch state, region tables, launch screens, update check), the return from the
// background (the 180-second rule), remote notifications and the update alert.
//
// What other parts of the app provide comes in through seams set before launch: the centre screen
// of the root frame, the region tables the launch seeds, and the screens the user centre opens.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/ContentRecords.h"
#include "app/KTLaunchAnimationVC.h"
#include "app/KTUserGuideViewController.h"
#include "base/XJMenuFrameController.h"
#include "base/XJNavigationController.h"
#include "kit/dispatch/Timer.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kestrova {

class UserCenterController;

inline constexpr const char* kPasswordOutTimeKey = "password_out_time";
inline constexpr const char* kProvincesInitKey = "provinces_core_data_init_success";
inline constexpr const char* kLaunchImageDisplayFlagKey = "launch_image_key_display_flag";
inline constexpr const char* kLaunchImageImageKey = "launch_image_key_image";
inline constexpr const char* kLaunchImageExpiresKey = "launch_image_key_expires";
inline constexpr const char* kLaunchImageDisplayTimeKey = "launch_image_key_display_time";
inline constexpr const char* kLaunchImageTimeStampKey = "launch_image_key_time_stamp";

class AppDelegate : public kit::ApplicationDelegate,
                    public kit::AlertViewDelegate,
                    public UserGuideDelegate,
                    public KTLaunchAnimationPortocal,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr double kPatternLockSeconds = 180;
  static constexpr float kLaunchImageSeconds = 2.0f;
  // The launch picture's download, and its pixels once decoded (a few times a phone screen's).
  static constexpr std::int64_t kLaunchImageMaxDownloadBytes = 8 * 1024 * 1024;
  static constexpr std::uint64_t kLaunchImageMaxPixels = 16'000'000;
  // Where the launch picture is kept between launches (the caches folder).
  static std::filesystem::path launchImageFile();
  static constexpr double kTallScreenHeight = 568;
  static constexpr double kFadeSeconds = 0.5;

  // --- Seams, set before launch.
  // Makes the root frame's centre screen: the home screen unless set otherwise (none: a plain screen).
  using CenterScreenFactory = std::function<std::shared_ptr<kit::ViewController>()>;
  void setCenterScreenFactory(CenterScreenFactory factory) { centerScreenFactory_ = std::move(factory); }
  // The region tables of the local store: the province list and the three-level table. Each answers
  // whether its store was saved. By default the packaged tables; an empty function seeds nothing and
  // the province seeding then counts as failed.
  struct RegionTables {
    std::function<bool()> initProvincesCoreData;
    std::function<bool()> initCoreData;
  };
  void setRegionTables(RegionTables tables) { regionTables_ = std::move(tables); }
  // Called once the user centre exists, to give it the screens of its rows.
  using UserCenterWiring = std::function<void(UserCenterController& userCenter)>;
  void setUserCenterWiring(UserCenterWiring wiring) { userCenterWiring_ = std::move(wiring); }

  // --- The platform's callbacks.
  bool didFinishLaunching(kit::Application& app, const kit::Value& options) override;
  void willResignActive(kit::Application& app) override;
  void didBecomeActive(kit::Application& app) override;
  void didRegisterForRemoteNotifications(kit::Application& app, const kit::Bytes& deviceToken) override;
  void didFailToRegisterForRemoteNotifications(kit::Application&, const kit::Error&) override {}
  void didReceiveRemoteNotification(kit::Application& app, const kit::Value& payload) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  // --- Launch steps.
  void initPass();
  void initOrbitraWithApplication(kit::Application& app, const kit::Value& launchOptions);
  void updateAccountInfo();
  // Runs the update request off the main thread and hands its item to afterCheckUpdate.
  void doCheckUpdate();
  void afterCheckUpdate(const UpdateItem& item);

  // --- Launch screens.
  void displayAnimationgLaunchImage();
  void afterAnimationActions(KTLaunchAnimationVC& controller) override;
  void displayCustomLaunchImage();
  void showCustomLaunchImage();
  void decodeStoredLaunchImage();
  void hideLaunchImage(kit::Timer& timer);
  // Refreshes the stored launch image for the next launch (request and downloads off the main thread).
  void doLaunchImageRequest();
  void checkAfterLaunchImage();
  void intoMainViewController(KTUserGuideViewController& guide) override;

  // --- State.
  std::shared_ptr<kit::Window> window() const override { return window_; }
  const std::shared_ptr<XJNavigationController>& navigationController() const { return navigationController_; }
  const std::shared_ptr<XJMenuFrameController>& frameController() const { return frameController_; }
  const std::shared_ptr<UserCenterController>& userCenter() const { return userCenter_; }
  int appStatus() const { return appStatus_; }
  const std::shared_ptr<kit::AlertView>& alertViewUpdate() const { return alertViewUpdate_; }
  const std::shared_ptr<KTUserGuideViewController>& igvc() const { return igvc_; }
  const std::shared_ptr<kit::ImageView>& launchImageView() const { return launchImageView_; }
  bool launchImageRequestInFlight() const { return launchImageRequests_ > 0; }
  bool updateCheckInFlight() const { return updateChecks_ > 0; }

 private:
  struct LaunchImageUpdate;
  void buildRootTree();
  void storeLaunchImage(const LaunchImageUpdate& update);

  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<XJNavigationController> navigationController_;
  std::shared_ptr<XJMenuFrameController> frameController_;
  std::shared_ptr<UserCenterController> userCenter_;
  int appStatus_ = -1;
  // When the app last went to the background (0: not since the launch).
  double resignedAt_ = 0.0;
  std::shared_ptr<kit::AlertView> alertViewUpdate_;
  std::shared_ptr<kit::AlertView> notificationAlert_;
  std::shared_ptr<KTUserGuideViewController> igvc_;
  std::shared_ptr<KTLaunchAnimationVC> launchAnimation_;
  std::shared_ptr<kit::ImageView> launchImageView_;
  kit::TimerHandle launchImageTimer_;
  int launchImageRequests_ = 0;
  std::optional<kit::Image> storedLaunchImage_;
  bool storedLaunchImageReady_ = true;
  bool launchImageAwaited_ = false;
  // The launch's one bound on the main thread's waits for stores other processes hold, kept through
  // the launch screens to the check that follows them (the pattern lock, or the guide).
  std::unique_ptr<kit::BusyStores::LaunchWaits> launchWaits_;
  int updateChecks_ = 0;

  // The home screen and the packaged region tables unless a test sets others.
  CenterScreenFactory centerScreenFactory_ = defaultCenterScreen();
  RegionTables regionTables_ = defaultRegionTables();
  static CenterScreenFactory defaultCenterScreen();
  static RegionTables defaultRegionTables();
  UserCenterWiring userCenterWiring_;
};

}  // namespace kestrova
