/*
 * Fills the theme map of the current VRSocialConfig. buildDefaultTheme writes a set of defaults
 * for the share screens or the login screens. The header, go-back and menu-style setters change
 * single entries only when the SDK is available; otherwise they alert and write nothing. The
 * corner, status bar and shade setters always write. The default header background depends on the
 * simulated device idiom, so setPadIdiom affects only a later buildDefaultTheme.
 */
#include "social/VRSocialTheme.h"

#include "platform/utilities/DeviceInfo.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Only the exact idiom string "pad" counts as a pad.
bool padIdiom() { return orbitra::DeviceInfo::simulated().interfaceIdiom == "pad"; }

kit::Color defaultHeaderBackground() {
  // Pad headers get white at 0.97 opacity; other devices get an opaque light gray of 246/255.
  return padIdiom() ? kit::Color::white(1.0, 0.97) : kit::Color::white(246.0 / 255.0, 1.0);
}

void writeImage(const char* key, const char* fileName) {
  auto config = VRSocialConfig::currentConfig();
  // When the image is not found, the key keeps whatever value it had.
  if (auto image = VRSocialUtility::getSourceImage(fileName, config->imageBundleName))
    config->theme[key] = std::move(*image);
}

// The header setters need a registered SDK; otherwise the standard alert and nothing is written.
bool availableOrAlert() {
  // Availability is read from the current config at each call, so theme setters called before the
  // SDK is registered only alert.
  if (VRSocialConfig::currentConfig()->isSDKAvailable()) return true;
  VRSocialUtility::showErrorAlertWithError(
      VRSocialError::errorWithErrorCode(errorcode::kNotInitialised, "组件还没有进行初始化").toError());
  return false;
}

void setCommon(const char* key, ThemeValue value) { VRSocialConfig::currentConfig()->theme[key] = std::move(value); }

}  // namespace

void VRSocialShareTheme::setPadIdiom(bool pad) {
  // Only the idiom of the simulated device facts is rewritten; the rest is kept.
  auto facts = orbitra::DeviceInfo::simulated();
  facts.interfaceIdiom = pad ? "pad" : "phone";
  orbitra::DeviceInfo::setSimulated(facts);
}
bool VRSocialShareTheme::isPadIdiom() { return padIdiom(); }

void VRSocialShareTheme::buildDefaultTheme() {
  auto& theme = VRSocialConfig::currentConfig()->theme;
  theme[themekey::kHeaderBackground] = defaultHeaderBackground();
  theme[themekey::kHeaderTitle] = kit::Color::black();
  writeImage(themekey::kHeaderButton, "editmodal/VRSocialShareEditButton.png");
  theme[themekey::kHeaderButtonTitle] = kit::Color::black();
  writeImage(themekey::kGoBack, "authorizemodal/VRSocialAuthorizeReturnButton.png");
  // The menu style is stored as text, as setShareMenuStyle also does, so 2 is stored as "2".
  theme[themekey::kMenuStyle] = std::string("0");
  theme[themekey::kCornerFlag] = true;
  theme[themekey::kShadeLayerAlpha] = 0.26;
  theme[themekey::kStatusBarStyle] = 0;
}

void VRSocialShareTheme::setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                           std::optional<kit::Color> headerTitle,
                                                           std::optional<kit::Image> buttonImage,
                                                           std::optional<kit::Color> buttonTitle) {
  // Each argument left empty keeps its current entry.
  if (!availableOrAlert()) return;
  if (background) setCommon(themekey::kHeaderBackground, *background);
  if (headerTitle) setCommon(themekey::kHeaderTitle, *headerTitle);
  if (buttonImage) setCommon(themekey::kHeaderButton, *buttonImage);
  if (buttonTitle) setCommon(themekey::kHeaderButtonTitle, *buttonTitle);
}

void VRSocialShareTheme::setAuthorizeViewThemeWithGoBackImage(std::optional<kit::Image> image) {
  if (!availableOrAlert()) return;
  if (image) setCommon(themekey::kGoBack, *image);
}

void VRSocialShareTheme::setShareMenuStyle(int style) {
  if (!availableOrAlert()) return;
  setCommon(themekey::kMenuStyle, std::to_string(style));
}

void VRSocialShareTheme::setLayerRoundCorner(bool round) { setCommon(themekey::kCornerFlag, round); }
void VRSocialShareTheme::setStatusBarStyle(int style) { setCommon(themekey::kStatusBarStyle, style); }
void VRSocialShareTheme::setShadeLayerAlpha(double alpha) { setCommon(themekey::kShadeLayerAlpha, alpha); }

// The login defaults leave out the header button, its title color and the menu style.
void VRSocialLoginTheme::buildDefaultTheme() {
  auto& theme = VRSocialConfig::currentConfig()->theme;
  theme[themekey::kHeaderBackground] = defaultHeaderBackground();
  theme[themekey::kHeaderTitle] = kit::Color::black();
  writeImage(themekey::kGoBack, "authorizemodal/VRSocialAuthorizeReturnButton.png");
  theme[themekey::kCornerFlag] = true;
  theme[themekey::kShadeLayerAlpha] = 0.26;
  theme[themekey::kStatusBarStyle] = 0;
}

void VRSocialLoginTheme::setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                           std::optional<kit::Color> headerTitle,
                                                           std::optional<kit::Image> goBackImage) {
  if (!availableOrAlert()) return;
  if (background) setCommon(themekey::kHeaderBackground, *background);
  if (headerTitle) setCommon(themekey::kHeaderTitle, *headerTitle);
  if (goBackImage) setCommon(themekey::kGoBack, *goBackImage);
}

// The login setters write the same entries as the share theme and, like them, skip the
// availability check.
void VRSocialLoginTheme::setLayerRoundCorner(bool round) { VRSocialShareTheme::setLayerRoundCorner(round); }
void VRSocialLoginTheme::setStatusBarStyle(int style) { VRSocialShareTheme::setStatusBarStyle(style); }
void VRSocialLoginTheme::setShadeLayerAlpha(double alpha) { VRSocialShareTheme::setShadeLayerAlpha(alpha); }

}  // namespace social
