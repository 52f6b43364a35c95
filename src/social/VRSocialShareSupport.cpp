#include "social/VRSocialShareSupport.h"

#include <algorithm>

#include "kit/foundation/Bundle.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Window.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

bool tooLarge(std::size_t size, bool strictlyOver) {
  return strictlyOver ? size > kThumbnailLimit : size >= kThumbnailLimit;
}

}  // namespace

ReducedThumbnail reduceThumbnail(const kit::Image& thumb, bool strictlyOver) {
  ReducedThumbnail result;
  result.jpeg = kit::encodeJpeg(thumb, 1.0);
  if (!tooLarge(result.jpeg.size(), strictlyOver)) return result;

  const kit::Size size = thumb.size();
  kit::Size target{200, 200};
  if (size.width >= size.height) {
    target.height = size.width > 0 ? size.height / size.width * 200 : 200;
  } else {
    target.width = size.height > 0 ? size.width / size.height * 200 : 200;
  }
  target.width = std::max(1.0, target.width);
  target.height = std::max(1.0, target.height);
  result.reduced = true;
  kit::Image scaled = VRSocialUtility::imageWithImageSimple(thumb, target);
  result.jpeg = kit::encodeJpeg(scaled, 1.0);
  // A busy 200-point picture can still encode above the limit: lower the quality, then the size.
  for (double quality : {0.8, 0.6, 0.4, 0.2}) {
    if (!tooLarge(result.jpeg.size(), strictlyOver)) return result;
    result.jpeg = kit::encodeJpeg(scaled, quality);
  }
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

std::optional<kit::Image> appIcon() {
  const auto name = kit::Bundle::main().infoValue("CFBundleIconFile");
  if (!name || name->empty()) return std::nullopt;
  kit::Image icon = kit::Image::named(*name);
  if (icon.isPlaceholder() || icon.isEmpty()) return std::nullopt;
  return icon;
}

std::shared_ptr<kit::ProgressOverlay> showWaitNotice() {
  auto window = kit::Window::keyWindow();
  if (!window) return nullptr;
  auto notice = kit::ProgressOverlay::showOn(*window, true);
  notice->setLabelText("请稍后");
  notice->setRemovesFromSuperviewOnHide(true);
  return notice;
}

void hideWaitNotice(const std::shared_ptr<kit::ProgressOverlay>& notice, bool animated) {
  if (notice) notice->hide(animated);
}

}  // namespace social
