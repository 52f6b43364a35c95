#pragma once
// The look of the SDK's screens, written into the configuration's theme: the share and the login
// defaults and their setters. Both write into the one configuration, so the last writer wins.

#include <optional>

#include "kit/foundation/Color.h"
#include "kit/graphics/Image.h"

namespace social {

namespace themekey {
inline constexpr const char* kHeaderBackground = "vrs_color_headerBackground";
inline constexpr const char* kHeaderTitle = "vrs_color_headerTitle";
inline constexpr const char* kHeaderButton = "vrs_image_headerButton";
inline constexpr const char* kHeaderButtonTitle = "vrs_color_headerButtonTitle";
inline constexpr const char* kGoBack = "vrs_image_goBack";
inline constexpr const char* kMenuStyle = "vrs_style_menu";
inline constexpr const char* kCornerFlag = "vrs_corner_flag";
inline constexpr const char* kShadeLayerAlpha = "vrs_shade_layer_alpha";
inline constexpr const char* kStatusBarStyle = "vrs_status_bar_style";
}  // namespace themekey

class VRSocialShareTheme {
 public:
  static void buildDefaultTheme();
  static void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                std::optional<kit::Color> headerTitle,
                                                std::optional<kit::Image> buttonImage,
                                                std::optional<kit::Color> buttonTitle);
  static void setAuthorizeViewThemeWithGoBackImage(std::optional<kit::Image> image);
  static void setShareMenuStyle(int style);
  static void setLayerRoundCorner(bool round);
  static void setStatusBarStyle(int style);
  static void setShadeLayerAlpha(double alpha);
  // Whether the device reports the pad idiom (the device facts carry it); a phone by default.
  static void setPadIdiom(bool pad);
  static bool isPadIdiom();
};

class VRSocialLoginTheme {
 public:
  static void buildDefaultTheme();
  static void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                std::optional<kit::Color> headerTitle,
                                                std::optional<kit::Image> goBackImage);
  static void setLayerRoundCorner(bool round);
  static void setStatusBarStyle(int style);
  static void setShadeLayerAlpha(double alpha);
};

}  // namespace social
