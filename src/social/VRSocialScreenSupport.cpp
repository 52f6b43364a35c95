/*
 * Reads images and theme settings from the current config and shows short notices. bundleImage and
 * stretchableBundleImage load an image from the config's image bundle and return it as a shared
 * read-only image. The theme helpers each look up one key in the config's theme and accept only
 * certain stored kinds. Anything else, or a missing key, gives none, false or the fallback.
 * showShortNotice and showNoNetworkNotice put a brief text overlay on a view.
 */
#include "social/VRSocialScreenSupport.h"

#include "kit/foundation/Json.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUtility.h"

namespace social {

kit::ImagePtr bundleImage(const std::string& fileName) {
  auto image = VRSocialUtility::getSourceImage(fileName, VRSocialConfig::currentConfig()->imageBundleName);
  if (!image) return nullptr;
  // A missing image gives a null pointer rather than an empty image.
  return std::make_shared<const kit::Image>(std::move(*image));
}

kit::ImagePtr stretchableBundleImage(const std::string& fileName, double top, double left, double bottom,
                                     double right) {
  auto image = VRSocialUtility::getSourceImage(fileName, VRSocialConfig::currentConfig()->imageBundleName);
  if (!image) return nullptr;
  // The insets mark the edges that stay fixed while the middle stretches.
  image->setCapInsets(kit::EdgeInsets{top, left, bottom, right});
  return std::make_shared<const kit::Image>(std::move(*image));
}

namespace {

const ThemeValue* themeValue(const char* key) {
  const auto& theme = VRSocialConfig::currentConfig()->theme;
  auto it = theme.find(key);
  // The pointer refers into the current config's theme map.
  return it == theme.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<kit::Color> themeColor(const char* key) {
  if (const auto* value = themeValue(key))
    if (const auto* color = std::get_if<kit::Color>(value)) return *color;
  return std::nullopt;
}

kit::ImagePtr themeImage(const char* key) {
  if (const auto* value = themeValue(key))
    if (const auto* image = std::get_if<kit::Image>(value)) return std::make_shared<const kit::Image>(*image);
  return nullptr;
}

// Booleans are read as they are, and ints or doubles are true when non-zero; text and every other
// kind read as false.
bool themeFlag(const char* key) {
  if (const auto* value = themeValue(key)) {
    if (const auto* flag = std::get_if<bool>(value)) return *flag;
    if (const auto* i = std::get_if<int>(value)) return *i != 0;
    if (const auto* d = std::get_if<double>(value)) return *d != 0;
  }
  return false;
}

int themeInt(const char* key, int fallback) {
  if (const auto* value = themeValue(key)) {
    if (const auto* i = std::get_if<int>(value)) return *i;
    // Doubles are truncated toward zero, so 2.9 reads as 2.
    if (const auto* d = std::get_if<double>(value)) return static_cast<int>(*d);
    // Settings such as the menu style are kept as decimal text.
    if (const auto* text = std::get_if<std::string>(value))
      if (const auto number = kit::exactIntegerOfText(*text)) return kit::saturatedInt32(*number);
  }
  return fallback;
}

bool isDarkMenuStyle() {
  const int style = themeInt(themekey::kMenuStyle);
  // Styles 1 and 2 both count as dark.
  return style == 1 || style == 2;
}

// Only style 2 gets night icons; the result is passed as the suffix to platformIconName.
std::string iconSuffix() { return themeInt(themekey::kMenuStyle) == 2 ? "_night" : ""; }

std::string platformIconName(const std::string& platform, const std::string& suffix) {
  // For a platform "P" and the suffix "_night" this gives
  // "platform_icon/VRSocialSharePlatformIcon_P_night.png".
  return "platform_icon/VRSocialSharePlatformIcon_" + platform + suffix + ".png";
}

std::string displayName(const std::string& platform) {
  const auto& names = VRSocialConfig::currentConfig()->supportPlatformNames;
  if (names) {
    if (auto it = names->find(platform); it != names->end()) return it->second;
  }
  // An unknown platform, or a config with no names, gives empty text.
  return "";
}

void showShortNotice(kit::View& container, const std::string& text) {
  auto overlay = kit::ProgressOverlay::showOn(container, true);
  overlay->setMode(kit::ProgressOverlayMode::Text);
  overlay->setLabelText(text);
  // The notice lets touches through to the views under it and removes itself once hidden.
  overlay->setUserInteractionEnabled(false);
  overlay->setRemovesFromSuperviewOnHide(true);
  overlay->hide(true, 1.5);
}

void showNoNetworkNotice() {
  auto window = kit::Window::keyWindow();
  // Does nothing when there is no key window.
  if (!window) return;
  auto root = window->rootViewController();
  // Uses the root controller's view when there is one, else the window itself.
  kit::View& host = root ? *root->view() : static_cast<kit::View&>(*window);
  showShortNotice(host, kNoNetworkNotice);
}

}  // namespace social
