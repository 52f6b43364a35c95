#pragma once
// What the SDK's screens share: pictures from the image bundle, theme values, grey levels, the
// short notice, the platforms' display names and icons.

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"

namespace social {

// A picture of the configuration's image bundle; none when missing.
kit::ImagePtr bundleImage(const std::string& fileName);
// The same, stretching with the given caps.
kit::ImagePtr stretchableBundleImage(const std::string& fileName, double top, double left, double bottom,
                                     double right);

// Grey level out of 255.
inline kit::Color grey(double level, double alpha = 1) { return kit::Color::white(level / 255.0, alpha); }

std::optional<kit::Color> themeColor(const char* key);
kit::ImagePtr themeImage(const char* key);
bool themeFlag(const char* key);
int themeInt(const char* key, int fallback = 0);

// The menu style: 1 and 2 are dark; 2 also picks the night icons.
bool isDarkMenuStyle();
std::string iconSuffix();
std::string platformIconName(const std::string& platform, const std::string& suffix);
std::string displayName(const std::string& platform);

// A text-only notice on `container`, shown animated and hidden animated after 1.5 s.
void showShortNotice(kit::View& container, const std::string& text);
// The no-network notice on the key window's root screen.
void showNoNetworkNotice();

inline constexpr const char* kNoNetworkNotice = "目前没有网络，无法分享";

}  // namespace social
