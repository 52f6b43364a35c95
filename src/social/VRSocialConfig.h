#pragma once
// The social SDK's shared configuration: API key, platform lists, outside app ids, the device
// identity sent to the open API (cuid, cua, cut) and the last known position (crd), screen settings
// and the theme. One per process until destroyConfig(). Main thread only.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/device/Location.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Color.h"
#include "kit/graphics/Image.h"

namespace kit {
class Window;
}

namespace social {

// A theme entry: a colour, an image, a text, a flag, or a number.
using ThemeValue = std::variant<kit::Color, kit::Image, std::string, bool, double, int>;

class VRSocialConfig : public kit::LocationManagerDelegate, public std::enable_shared_from_this<VRSocialConfig> {
 public:
  static constexpr const char* kAuthPlatform = "auth_platform";
  static constexpr const char* kSharePlatform = "share_platform";
  static constexpr const char* kCuidKey = "share_sdk_cuid";
  static constexpr double kLocationInterval = 1800;  // seconds between position updates
  static constexpr int kDefaultOrientations = 26;

  // Which outside app answers the next callback URL.
  enum HandleApp : int { kHandleNone = 0, kHandleWeiboSSO = 1, kHandleQQSSO = 2, kHandleWXShare = 3, kHandleQQShare = 4 };
  // Single sign-on permission bits.
  enum SSOFlag : int { kSSOWeibo = 1, kSSOQQ = 2 };

  static std::shared_ptr<VRSocialConfig> currentConfig();
  static void destroyConfig();

  VRSocialConfig();
  ~VRSocialConfig() override;

  void initUIConfig();
  // Builds cuid, cut and cua, then starts the position service.
  void initStatisticsConfigWithComponentName(const std::string& componentName, const std::string& version);
  void initLocationConfig();
  // The timer's tick: starts one position update.
  void updateCoordinate();
  void locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                         const std::vector<kit::Location>& locations) override;
  // The position service's last known position.
  std::optional<kit::Location> getCacheLocationInfo() const;
  bool isSDKAvailable() const;

  // The platform list under "auth_platform" or "share_platform" (empty when absent).
  std::vector<std::string> platformList(const std::string& key) const;
  // The app id registered for an outside platform ("" when none).
  std::string appIdFor(const std::string& platform) const;

  std::optional<std::string> apiKey;
  std::map<std::string, std::vector<std::string>> supportPlatforms;
  std::optional<std::map<std::string, std::string>> supportPlatformNames;
  std::map<std::string, std::string> thirdPlatformsAppID;
  int thirdPlatformsSSOFlag = 0;
  int handleApp = kHandleNone;
  double animationTime = 0.3;
  std::string imageBundleName;
  std::map<std::string, ThemeValue> theme;
  std::string cuid;
  std::string cua;
  std::string cut;
  std::optional<std::string> crd;
  bool isLocationAvailable = false;
  int supportedInterfaceOrientations = kDefaultOrientations;
  bool isStatusBarHidden = false;
  // The SDK's own overlay window, made on first use (VRSocialWindow::sdkWindow()).
  std::shared_ptr<kit::Window> window;

  // The crd text of a position: longitude, latitude, accuracy and time, "%f" each.
  static std::string coordinateText(const kit::Location& location);
  // The cua text for a screen, a density and the component.
  static std::string clientDescription(int widthPixels, int heightPixels, int ppi, const std::string& component,
                                       const std::string& version, const std::string& bundleId);

 private:
  std::shared_ptr<kit::LocationManager> locationManager_;
  kit::TimerHandle timerForUpdateCoordinate_;
};

}  // namespace social
