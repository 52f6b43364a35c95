/*
 * Keeps one shared configuration behind a mutex-guarded, lazily made instance and fills in the
 * device identity the open API receives. initStatisticsConfigWithComponentName reuses a cuid
 * stored in user defaults or stores a new one, builds cut and cua from device facts, then starts
 * location: a repeating timer starts an update every kLocationInterval seconds, and the first
 * report received becomes crd and stops updates until the next tick. The timer and the location
 * delegate get weak references, so destroyConfig can drop the instance, and its destructor stops
 * location updates.
 */
#include "social/VRSocialConfig.h"

#include <cstdio>

#include "kit/device/OpenDeviceId.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/UserDefaults.h"
#include "platform/utilities/DeviceInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

std::mutex& configMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<VRSocialConfig>& configInstance() {
  static std::shared_ptr<VRSocialConfig> instance;
  return instance;
}

std::string formatDouble(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

}  // namespace

std::shared_ptr<VRSocialConfig> VRSocialConfig::currentConfig() {
  std::lock_guard lock(configMutex());
  auto& instance = configInstance();
  // After destroyConfig the next call builds a fresh instance with default UI settings and no
  // identity strings.
  if (!instance) instance = std::make_shared<VRSocialConfig>();
  return instance;
}

void VRSocialConfig::destroyConfig() {
  std::shared_ptr<VRSocialConfig> old;
  {
    std::lock_guard lock(configMutex());
    // The instance is moved out under the lock and released when `old` leaves scope after the lock
    // is dropped, so destruction never runs while the mutex is held.
    old = std::move(configInstance());
  }
}

VRSocialConfig::VRSocialConfig() { initUIConfig(); }

VRSocialConfig::~VRSocialConfig() {
  if (locationManager_) locationManager_->stopUpdatingLocation();
}

void VRSocialConfig::initUIConfig() {
  supportedInterfaceOrientations = kDefaultOrientations;
  isStatusBarHidden = false;
  theme.clear();
  animationTime = 0.3;
}

std::string VRSocialConfig::clientDescription(int widthPixels, int heightPixels, int ppi,
                                              const std::string& component, const std::string& version,
                                              const std::string& bundleId) {
  // For example (640, 1136, 326, "c", "v", "b") gives "640_1136_326_ios_c_v_b".
  return std::to_string(widthPixels) + "_" + std::to_string(heightPixels) + "_" + std::to_string(ppi) + "_ios_" +
         component + "_" + version + "_" + bundleId;
}

void VRSocialConfig::initStatisticsConfigWithComponentName(const std::string& componentName,
                                                           const std::string& version) {
  auto& defaults = kit::UserDefaults::standard();
  // A stored cuid is used only when present and non-empty; otherwise the device id is saved and
  // synchronized so later launches reuse it.
  if (auto stored = defaults.stringForKey(kCuidKey); stored && !stored->empty()) {
    cuid = *stored;
  } else {
    cuid = kit::OpenDeviceId::value();
    defaults.setString(kCuidKey, cuid);
    defaults.synchronize();
  }
  const std::string system = orbitra::DeviceInfo::systemVersion();
  cut = VRSocialUtility::getMachine() + "_" + system + "_" + system + "_Apple";
  const auto [width, height] = orbitra::DeviceInfo::getScreenResolution();
  cua = clientDescription(width, height, VRSocialUtility::getDevicePpi(), componentName, version,
                          kit::Bundle::main().bundleIdentifier());
  initLocationConfig();
}

void VRSocialConfig::initLocationConfig() {
  // A repeat call makes no second manager or timer.
  if (locationManager_) return;
  locationManager_ = kit::LocationManager::make();
  // When no manager can be made, location is marked unavailable and no timer is scheduled.
  if (!locationManager_) {
    isLocationAvailable = false;
    return;
  }
  isLocationAvailable = true;
  locationManager_->setDelegate(weak_from_this());
  locationManager_->setDesiredAccuracyBest();
  std::weak_ptr<VRSocialConfig> weak = weak_from_this();
  // Repeating, with a weak capture: the timer does not keep the config alive, and ticks after
  // destroyConfig do nothing.
  timerForUpdateCoordinate_ = kit::Timer::scheduled(kit::secondsF(kLocationInterval), true, [weak](kit::Timer&) {
    if (auto self = weak.lock()) self->updateCoordinate();
  });
  // Fired once now so the first update starts immediately rather than after a full interval.
  timerForUpdateCoordinate_->fire();
}

void VRSocialConfig::updateCoordinate() {
  if (locationManager_) locationManager_->startUpdatingLocation();
}

std::string VRSocialConfig::coordinateText(const kit::Location& location) {
  return formatDouble(location.longitude) + "_" + formatDouble(location.latitude) + "_" +
         formatDouble(location.horizontalAccuracy) + "_" + formatDouble(location.timestamp);
}

void VRSocialConfig::locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                                       const std::vector<kit::Location>& locations) {
  // Uses the last location of the report; an empty report yields the text of a default-constructed
  // location. Stopping afterwards limits the service to one report per tick.
  crd = coordinateText(locations.empty() ? kit::Location{} : locations.back());
  manager.stopUpdatingLocation();
}

std::optional<kit::Location> VRSocialConfig::getCacheLocationInfo() const {
  // Null when no manager exists, either before initLocationConfig or after it failed to make one.
  if (!locationManager_) return std::nullopt;
  return locationManager_->location();
}

// Requires an API key and at least one entry in the platform lists.
bool VRSocialConfig::isSDKAvailable() const { return apiKey.has_value() && !supportPlatforms.empty(); }

std::vector<std::string> VRSocialConfig::platformList(const std::string& key) const {
  auto it = supportPlatforms.find(key);
  return it == supportPlatforms.end() ? std::vector<std::string>{} : it->second;
}

std::string VRSocialConfig::appIdFor(const std::string& platform) const {
  auto it = thirdPlatformsAppID.find(platform);
  return it == thirdPlatformsAppID.end() ? "" : it->second;
}

}  // namespace social
