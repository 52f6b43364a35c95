/*
 * Shared helpers for the share adapters. reduceThumbnail re-encodes a picture until its JPEG fits
 * kThumbnailLimit. The image helpers decode pictures, and appIconName reads the icon name from the
 * main bundle's info entries. convertShareLink and downloadPicture show the wait notice, make a
 * request on the shared VRSocialAPIRequest, and hide the notice in the reply before calling
 * `done`. webPageThumbnail and sharedPicture choose between a picture's own thumbnail, its image,
 * its bytes and its download, and call `done` either at once or after the download.
 */
#include "social/VRSocialShareSupport.h"

#include <algorithm>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/Json.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Window.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// By default a JPEG of exactly 32768 bytes is already too large; with `strictlyOver` it still
// fits, and only 32769 bytes or more is too large.
bool tooLarge(std::size_t size, bool strictlyOver) {
  return strictlyOver ? size > kThumbnailLimit : size >= kThumbnailLimit;
}

}  // namespace

ReducedThumbnail reduceThumbnail(const kit::Image& thumb, bool strictlyOver) {
  ReducedThumbnail result;
  result.jpeg = kit::encodeJpeg(thumb, 1.0);
  // A thumbnail that fits at full quality is returned as encoded, with `reduced` left false.
  if (!tooLarge(result.jpeg.size(), strictlyOver)) return result;

  const kit::Size size = thumb.size();
  kit::Size target{200, 200};
  // The longer side becomes 200 and the other keeps the ratio, so 400 by 300 gives 200 by 150 and
  // 300 by 400 gives 150 by 200. A zero width or height gives 200.
  if (size.width >= size.height) {
    target.height = size.width > 0 ? size.height / size.width * 200 : 200;
  } else {
    target.width = size.height > 0 ? size.width / size.height * 200 : 200;
  }
  // Keeps each side at least 1 point, so a thin picture of 1000 by 2 scales to 200 by 1 rather
  // than 200 by 0.4.
  target.width = std::max(1.0, target.width);
  target.height = std::max(1.0, target.height);
  result.reduced = true;
  kit::Image scaled = VRSocialUtility::imageWithImageSimple(thumb, target);
  result.jpeg = kit::encodeJpeg(scaled, 1.0);
  // A busy 200-point picture can still encode above the limit: lower the quality, then the size.
  for (double quality : {0.8, 0.6, 0.4, 0.2}) {
    // This check runs before each lower quality, so the first quality that fits is returned. The
    // encoding at 0.2 is checked by the loop below.
    if (!tooLarge(result.jpeg.size(), strictlyOver)) return result;
    result.jpeg = kit::encodeJpeg(scaled, quality);
  }
  // Each pass halves both sides from the last target, rescales from the original picture and
  // encodes at 0.2: 200 by 150 goes to 100 by 75, then 50 by 37.5. The loop stops once both sides
  // are 1 point, whatever the size then.
  while (tooLarge(result.jpeg.size(), strictlyOver) && (target.width > 1 || target.height > 1)) {
    target = kit::Size{std::max(1.0, target.width / 2), std::max(1.0, target.height / 2)};
    scaled = VRSocialUtility::imageWithImageSimple(thumb, target);
    result.jpeg = kit::encodeJpeg(scaled, 0.2);
  }
  return result;
}

std::optional<kit::Image> imageFromData(const kit::Bytes& data) { return kit::decodeImage(data, 1.0); }

std::optional<kit::Image> imageOf(const ThumbImage& thumb) {
  if (const auto* image = std::get_if<kit::Image>(&thumb)) return *image;
  return imageFromData(std::get<kit::Bytes>(thumb));
}

namespace {

// The first text of a list of file names; none for anything else.
std::optional<std::string> firstFileName(const kit::Value* list) {
  // Anything but a non-empty array whose first element is a string gives none; later entries are
  // never read.
  if (!list || !list->is_array() || list->empty() || !list->front().is_string()) return std::nullopt;
  return list->front().get<std::string>();
}

}  // namespace

std::optional<std::string> appIconName() {
  const auto& bundle = kit::Bundle::main();
  std::optional<std::string> name;
  // The three places are tried in turn, each only while no name has been found. An empty name
  // found early still stops the search and becomes none below.
  if (const auto icons = bundle.infoEntry("CFBundleIcons"))
    if (const auto* primary = kit::memberOf(*icons, "CFBundlePrimaryIcon"))
      name = firstFileName(kit::memberOf(*primary, "CFBundleIconFiles"));
  if (!name) name = bundle.infoValue("CFBundleIconFile");
  if (!name) {
    const auto files = bundle.infoEntry("CFBundleIconFiles");
    name = firstFileName(files ? &*files : nullptr);
  }
  if (!name || name->empty()) return std::nullopt;
  return name;
}

std::optional<kit::Image> appIcon() {
  const auto name = appIconName();
  if (!name) return std::nullopt;
  kit::Image icon = kit::Image::named(*name);
  // A name that loads only a placeholder or an empty image counts as no icon.
  if (icon.isPlaceholder() || icon.isEmpty()) return std::nullopt;
  return icon;
}

std::shared_ptr<kit::ProgressOverlay> showWaitNotice() {
  auto window = kit::Window::keyWindow();
  // Without a key window callers get a null pointer, which hideWaitNotice accepts.
  if (!window) return nullptr;
  auto notice = kit::ProgressOverlay::showOn(*window, true);
  notice->setLabelText("请稍后");
  notice->setRemovesFromSuperviewOnHide(true);
  return notice;
}

void hideWaitNotice(const std::shared_ptr<kit::ProgressOverlay>& notice, bool animated) {
  if (notice) notice->hide(animated);
}

void convertShareLink(const std::string& statisticsType, const std::string& url,
                      std::function<void(std::string link)> done) {
  auto notice = showWaitNotice();
  VRSocialAPIRequest::shareAPIRequest()->convertShareUrlWithStatisticsType(
      statisticsType, url,
      [notice, url, done = std::move(done)](int status, std::optional<std::string>, kit::Value response,
                                            std::optional<VRSocialError>) {
        hideWaitNotice(notice, true);
        // A failure status, a reply that is not an object, or a missing or non-string "url" leaves
        // the original address, so `done` always gets a link.
        std::string link = url;
        if (status == kStatusSuccess && response.is_object() && response.contains("url") &&
            response["url"].is_string())
          link = response["url"].get<std::string>();
        done(std::move(link));
      });
}

namespace {

// The picture at `address`, downloaded under the wait notice; none when the download fails.
void downloadPicture(const std::string& address, std::function<void(std::optional<kit::Bytes>)> done) {
  auto notice = showWaitNotice();
  VRSocialAPIRequest::shareAPIRequest()->getWebDataWithUrl(
      address, [notice, done = std::move(done)](int status, std::optional<std::string>, kit::Value response,
                                                std::optional<VRSocialError>) {
        // The notice is hidden without animation here, unlike the link notice. Only a success
        // status with a binary reply counts as data.
        hideWaitNotice(notice, false);
        std::optional<kit::Bytes> data;
        if (status == kStatusSuccess && response.is_binary()) data = response.get_binary();
        done(std::move(data));
      });
}

}  // namespace

void webPageThumbnail(const std::optional<ImageObject>& picture,
                      std::function<void(std::optional<kit::Image> thumb)> done) {
  // The order is: no picture gives none, then the picture's own thumbnail, then a download of its
  // address, then its image, then its decoded bytes.
  if (!picture) return done(std::nullopt);
  if (picture->thumbImage) return done(imageOf(*picture->thumbImage));
  if (const auto* address = std::get_if<ImageURL>(&picture->sourceImage)) {
    downloadPicture(address->url, [done = std::move(done)](std::optional<kit::Bytes> data) {
      done(data ? imageFromData(*data) : std::nullopt);
    });
    return;
  }
  if (const auto* image = std::get_if<kit::Image>(&picture->sourceImage)) return done(*image);
  done(imageFromData(std::get<kit::Bytes>(picture->sourceImage)));
}

void sharedPicture(const ImageObject& picture,
                   std::function<void(std::optional<kit::Image> thumb, std::optional<kit::Bytes> data)> done) {
  std::optional<kit::Image> thumb;
  if (picture.thumbImage) thumb = imageOf(*picture.thumbImage);
  if (const auto* address = std::get_if<ImageURL>(&picture.sourceImage)) {
    // A given thumbnail that fails to decode leaves `thumb` empty, and the downloaded data still
    // does not replace it; the flag records that one was given.
    const bool hasThumb = picture.thumbImage.has_value();
    downloadPicture(address->url, [thumb, hasThumb, done = std::move(done)](std::optional<kit::Bytes> data) mutable {
      if (data && !hasThumb) thumb = imageFromData(*data);
      done(std::move(thumb), std::move(data));
    });
  } else if (const auto* image = std::get_if<kit::Image>(&picture.sourceImage)) {
    // An image source is sent as JPEG at quality 1.0 and is its own thumbnail when none was given.
    done(thumb ? thumb : std::optional<kit::Image>(*image), kit::encodeJpeg(*image, 1.0));
  } else {
    const auto& data = std::get<kit::Bytes>(picture.sourceImage);
    done(thumb ? thumb : imageFromData(data), data);
  }
}

}  // namespace social
