#pragma once
// What the messaging-app adapters share: thumbnails brought under the outside SDKs' 32 KB limit,
// the "请稍后" wait notice, the app's icon and pictures made from data.

#include <memory>
#include <optional>

#include "kit/foundation/Bytes.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ProgressOverlay.h"
#include "social/VRSocialShareContent.h"

namespace social {

inline constexpr std::size_t kThumbnailLimit = 32768;

struct ReducedThumbnail {
  kit::Bytes jpeg;       // always under the limit (empty only when the image cannot be encoded)
  bool reduced = false;  // scaled down: sent as a thumbnail image rather than as thumbnail data
};

// The thumbnail as JPEG at quality 1.0; when that is too large (at the limit or more, or with
// `strictlyOver` only above it), scaled so its longer side is 200 points, and then, should that
// still be too large, at lower qualities and smaller sizes until it fits: the outside apps refuse
// a larger one.
ReducedThumbnail reduceThumbnail(const kit::Image& thumb, bool strictlyOver = false);

// An image from encoded data or the image itself; none when the data does not decode.
std::optional<kit::Image> imageOf(const ThumbImage& thumb);
std::optional<kit::Image> imageFromData(const kit::Bytes& data);

// The app's icon from the package description ("CFBundleIconFile"), when there is one.
std::optional<kit::Image> appIcon();

// The wait notice on the key window (none without a window), and its end.
std::shared_ptr<kit::ProgressOverlay> showWaitNotice();
void hideWaitNotice(const std::shared_ptr<kit::ProgressOverlay>& notice, bool animated);

}  // namespace social
