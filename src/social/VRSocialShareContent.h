#pragma once
// What a caller shares: a link, a title, a text, pictures (only the last is used), the kind of
// content for an outside app, and a position.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/device/Location.h"
#include "kit/foundation/Bytes.h"
#include "kit/graphics/Image.h"

namespace social {

// A picture's source: an address to download, an image, or encoded image data.
struct ImageURL {
  std::string url;
  bool operator==(const ImageURL&) const = default;
};
using ImageSource = std::variant<ImageURL, kit::Image, kit::Bytes>;
// A thumbnail: an image or encoded image data.
using ThumbImage = std::variant<kit::Image, kit::Bytes>;

struct ImageObject {
  ImageSource sourceImage;               // "source_image"
  std::optional<ThumbImage> thumbImage;  // "thumb_image"
};

class VRSocialShareContent {
 public:
  enum ContentType : int { kWebPage = 0, kPicture = 1 };

  // Absent texts become "". The position is the configuration's last known one at making.
  VRSocialShareContent(std::optional<std::string> description, std::optional<std::string> url,
                       std::optional<std::string> title);
  static std::shared_ptr<VRSocialShareContent> shareContentWithDescription(
      std::optional<std::string> description, std::optional<std::string> url, std::optional<std::string> title);

  std::string url;
  std::string title;
  std::string description;
  std::vector<ImageObject> imageObjects;
  int contentType = kWebPage;
  std::optional<kit::Location> location;

  // Each appends one picture; nothing when the source is absent.
  void addImageWithThumbImage(std::optional<ThumbImage> thumb, std::optional<std::string> imageUrl);
  void addImageWithThumbImage(std::optional<ThumbImage> thumb, std::optional<kit::Image> imageSource);
  void addImageWithThumbImage(std::optional<ThumbImage> thumb, std::optional<kit::Bytes> imageData);
  void addLocationInfo(std::optional<kit::Location> fix);
  // The type when the content has a picture, else the web page.
  void setShareToAPPContentType(int type);
};

}  // namespace social
