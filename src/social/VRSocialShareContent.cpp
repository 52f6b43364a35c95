/*
 * Builds share content from optional texts and collects pictures, a content type and a position
 * for the share screens. At construction it copies the current configuration's cached location.
 * addLocationInfo can later replace that location, but only with a present fix. Each add call
 * appends a picture whose source is one of three kinds, paired with an optional thumbnail.
 * setShareToAPPContentType reads the picture list, so it should be called after the pictures are
 * added.
 */
#include "social/VRSocialShareContent.h"

#include "social/VRSocialConfig.h"

namespace social {

VRSocialShareContent::VRSocialShareContent(std::optional<std::string> description, std::optional<std::string> url,
                                           std::optional<std::string> title)
    : url(url.value_or("")),
      title(title.value_or("")),
      description(description.value_or("")),
      location(VRSocialConfig::currentConfig()->getCacheLocationInfo()) {}

std::shared_ptr<VRSocialShareContent> VRSocialShareContent::shareContentWithDescription(
    std::optional<std::string> description, std::optional<std::string> url, std::optional<std::string> title) {
  // Forwards to the constructor, moving the optional texts, and returns shared ownership.
  return std::make_shared<VRSocialShareContent>(std::move(description), std::move(url), std::move(title));
}

void VRSocialShareContent::addImageWithThumbImage(std::optional<ThumbImage> thumb,
                                                  std::optional<std::string> imageUrl) {
  // An absent address adds nothing. If no picture is ever added, imageObjects stays empty and the
  // content type is forced to the web page.
  if (!imageUrl) return;
  imageObjects.push_back({ImageURL{std::move(*imageUrl)}, std::move(thumb)});
}

void VRSocialShareContent::addImageWithThumbImage(std::optional<ThumbImage> thumb,
                                                  std::optional<kit::Image> imageSource) {
  if (!imageSource) return;
  imageObjects.push_back({std::move(*imageSource), std::move(thumb)});
}

void VRSocialShareContent::addImageWithThumbImage(std::optional<ThumbImage> thumb,
                                                  std::optional<kit::Bytes> imageData) {
  if (!imageData) return;
  imageObjects.push_back({std::move(*imageData), std::move(thumb)});
}

// An absent fix keeps the position already held, including the one cached at construction.
void VRSocialShareContent::addLocationInfo(std::optional<kit::Location> fix) {
  if (fix) location = *fix;
}

void VRSocialShareContent::setShareToAPPContentType(int type) {
  // The result depends on the current picture list. With no pictures, type 1 becomes kWebPage (0).
  // With one picture, type 1 stays 1. A picture added after this call does not change the stored
  // type.
  contentType = imageObjects.empty() ? kWebPage : type;
}

}  // namespace social
