#pragma once
// What the messaging-app adapters share: thumbnails brought under the outside SDKs' 32 KB limit,
// the "请稍后" wait notice, the app's icon, pictures made from data, the tracked share link and the
// pictures of a share made ready to send (downloaded first when they are only an address).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

// The app's icon named by the package description: the first of "CFBundleIconFiles" under
// "CFBundlePrimaryIcon" under "CFBundleIcons", else "CFBundleIconFile", else the first of the
// top-level "CFBundleIconFiles"; none when there is none or its image cannot be loaded.
std::optional<std::string> appIconName();
std::optional<kit::Image> appIcon();

// The wait notice on the key window (none without a window), and its end.
std::shared_ptr<kit::ProgressOverlay> showWaitNotice();
void hideWaitNotice(const std::shared_ptr<kit::ProgressOverlay>& notice, bool animated);

// The tracked form of `url` from the service, under the wait notice; `url` itself when the service
// gives none. `done` runs when the service answers.
void convertShareLink(const std::string& statisticsType, const std::string& url,
                      std::function<void(std::string link)> done);

// The thumbnail of a web page share: the picture's own thumbnail, else the picture itself (its
// image, its decoded data, or its download under the wait notice); none without a picture or
// when it does not decode. `done` runs at once or when the download ends.
void webPageThumbnail(const std::optional<ImageObject>& picture,
                      std::function<void(std::optional<kit::Image> thumb)> done);

// The picture of an image share as the data to send (JPEG for an image; none when a download
// fails) and its thumbnail (its own, else made from the picture). `done` runs at once or when
// the download, under the wait notice, ends.
void sharedPicture(const ImageObject& picture,
                   std::function<void(std::optional<kit::Image> thumb, std::optional<kit::Bytes> data)> done);

// The one live instance of an adapter, made on first use; destroyInstance lets it go.
template <class Adapter>
class SharedInstance {
 public:
  static std::shared_ptr<Adapter> get() {
    std::lock_guard lock(mutex());
    if (!slot()) slot() = std::make_shared<Adapter>();
    return slot();
  }
  static void destroy() {
    std::shared_ptr<Adapter> old;  // released after the lock, should its destructor call back
    std::lock_guard lock(mutex());
    old = std::move(slot());
  }

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::shared_ptr<Adapter>& slot() {
    static std::shared_ptr<Adapter> instance;
    return instance;
  }
};

}  // namespace social
