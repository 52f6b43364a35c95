#pragma once
// The platform's door to the social SDK's sharing: the app fills an OrbitraShareContent and starts a
// share with three listeners (cancel, failure, result); the module checks the network and the
// listeners, keeps them until the first outcome, and the implementation calls the share facade and
// records each successful call in the behaviour log. It lives beside the social SDK, which builds
// on the platform; the platform's facade reaches it by its module name. Main thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/device/Location.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Color.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"
#include "platform/behavior/Behavior.h"
#include "platform/utilities/IModule.h"

namespace orbitra {

using OrbitraCancelListener = std::function<void()>;
using OrbitraFailureListener = std::function<void(int code, const std::string& message)>;
using OrbitraSingleShareResultListener = std::function<void()>;
using OrbitraShareResultListener = std::function<void(const kit::Value& response)>;

// The image the app shares: an image, encoded data, or the text of an address.
using OrbitraImageObject = std::variant<kit::Image, kit::Bytes, std::string>;

class OrbitraShareContent {
 public:
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<OrbitraImageObject> imageObj;
  std::optional<kit::Image> thumbImage;
  bool isShareImageToApp = false;
  std::optional<kit::Location> locationInfo;

  // All three set the thumbnail and the image alike; the image's kind decides how it travels.
  void addImageWithThumbImage(std::optional<kit::Image> thumb, std::optional<OrbitraImageObject> image) {
    thumbImage = std::move(thumb);
    imageObj = std::move(image);
  }
};

// The image as the wrapper hands it on: "source_image" and, when set, "thumb_image".
struct OrbitraShareImage {
  OrbitraImageObject sourceImage;
  std::optional<kit::Image> thumbImage;
};

class OrbitraShareDelegate {
 public:
  virtual ~OrbitraShareDelegate() = default;
  virtual void onSingleShareComplete() = 0;
  virtual void onMultiShareCompleteWithRespones(const kit::Value& response) = 0;
  virtual void onCancel() = 0;
  virtual void onErrorCode(int code, const std::string& message) = 0;
};

class OrbitraShareImpl : public std::enable_shared_from_this<OrbitraShareImpl> {
 public:
  static constexpr const char* kSingleShareCode = "010901";
  static constexpr const char* kMultiShareCode = "010902";
  static constexpr const char* kMenuCode = "010903";
  static constexpr const char* kEditViewCode = "010904";

  explicit OrbitraShareImpl(std::string apiKey);

  void setDelegate(std::weak_ptr<OrbitraShareDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<ApiBehavior>& action() const { return action_; }

  void shareWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                         std::optional<OrbitraShareImage> image, int orientations, bool statusBarHidden);
  void shareToCommunitiesWithPlatforms(const std::vector<std::string>& platforms, const OrbitraShareContent& content,
                                       std::optional<OrbitraShareImage> image);
  void showShareMenu(const OrbitraShareContent& content, std::optional<OrbitraShareImage> image,
                     std::shared_ptr<kit::View> targetViewForPad,
                     const std::optional<std::vector<std::string>>& displayPlatforms, int orientations,
                     bool statusBarHidden);
  void showEditViewWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                                std::optional<OrbitraShareImage> image, int orientations, bool statusBarHidden);

  // Pass-throughs to the social SDK.
  bool handleOpenURL(const std::string& url);
  void registerQQAppId(const std::optional<std::string>& appId, bool enableSSO);
  void registerSinaweiboAppId(const std::optional<std::string>& appId);
  void registerWeixinAppId(const std::optional<std::string>& appId);
  void setSupportPlatforms(const std::optional<std::vector<std::string>>& platforms);
  void setShareMenuStyle(int style);
  void setLayerForPadRoundCorner(bool round);
  void setStatusBarStyle(int style);
  void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background, std::optional<kit::Color> title,
                                         std::optional<kit::Image> buttonImage, std::optional<kit::Color> buttonTitle,
                                         std::optional<kit::Image> authPageGoBackImage);
  void setDefaultTheme();

  // The client id as records carry it: the key itself never reaches the behaviour log.
  static constexpr const char* kClientIdInRecords = "***";

 private:
  void record(const char* code, std::string requestText);
  // The social SDK's result callback for one call: `responseText` fills the record on success.
  std::function<void(int, std::optional<std::string>, kit::Value, int, std::string)> outcome(
      bool single, std::function<std::string(const std::optional<std::string>&)> responseText);

  std::weak_ptr<OrbitraShareDelegate> delegate_;
  std::string apiKey_;
  std::optional<ApiBehavior> action_;
};

class OrbitraShare : public IModule, public OrbitraShareDelegate, public std::enable_shared_from_this<OrbitraShare> {
 public:
  static constexpr const char* kModuleName = "OrbitraShare";
  static constexpr const char* kShareFailed = "share failed";

  // The shared instance, made with the first key; a later key is ignored.
  static std::shared_ptr<OrbitraShare> newInstanceWithApiKey(const std::string& apiKey);
  // Lets the platform facade's getShare() make the module.
  static void registerModule();
  static void resetForTesting();

  explicit OrbitraShare(const std::string& apiKey);
  void setApiKey(const std::string& apiKey) override;

  void showShareMenuWithShareContent(const OrbitraShareContent& content,
                                     const std::optional<std::vector<std::string>>& displayPlatforms, int orientations,
                                     bool statusBarHidden, std::shared_ptr<kit::View> targetViewForPad,
                                     OrbitraCancelListener cancel, OrbitraFailureListener failure,
                                     OrbitraShareResultListener result);
  void shareWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                         int orientations, bool statusBarHidden, OrbitraCancelListener cancel,
                         OrbitraFailureListener failure, OrbitraSingleShareResultListener result);
  void shareToCommunitiesWithPlatforms(const std::vector<std::string>& platforms, const OrbitraShareContent& content,
                                       OrbitraCancelListener cancel, OrbitraFailureListener failure,
                                       OrbitraShareResultListener result);
  void showEditViewWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                                int orientations, bool statusBarHidden, OrbitraCancelListener cancel,
                                OrbitraFailureListener failure, OrbitraShareResultListener result);

  bool handleOpenURL(const std::string& url) { return share_->handleOpenURL(url); }
  void registerQQAppId(const std::optional<std::string>& appId, bool sso) { share_->registerQQAppId(appId, sso); }
  void registerSinaweiboAppId(const std::optional<std::string>& appId) { share_->registerSinaweiboAppId(appId); }
  void registerWeixinAppId(const std::optional<std::string>& appId) { share_->registerWeixinAppId(appId); }
  void setSupportPlatforms(const std::optional<std::vector<std::string>>& platforms) {
    share_->setSupportPlatforms(platforms);
  }
  void setShareMenuStyle(int style) { share_->setShareMenuStyle(style); }
  void setLayerForPadRoundCorner(bool round) { share_->setLayerForPadRoundCorner(round); }
  void setStatusBarStyle(int style) { share_->setStatusBarStyle(style); }
  void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background, std::optional<kit::Color> title,
                                         std::optional<kit::Image> buttonImage, std::optional<kit::Color> buttonTitle,
                                         std::optional<kit::Image> goBack) {
    share_->setHeaderThemeWithBackgroundColor(background, title, std::move(buttonImage), buttonTitle,
                                              std::move(goBack));
  }
  void setDefaultTheme() { share_->setDefaultTheme(); }

  void onSingleShareComplete() override;
  void onMultiShareCompleteWithRespones(const kit::Value& response) override;
  void onCancel() override;
  void onErrorCode(int code, const std::string& message) override;
  void cleanCallBacks();

  const std::shared_ptr<OrbitraShareImpl>& share() const { return share_; }

 private:
  bool admit(const OrbitraFailureListener& failure, bool haveAll);
  static std::optional<OrbitraShareImage> imageOf(const OrbitraShareContent& content);
  void adoptImplementation(const std::string& apiKey);

  std::shared_ptr<OrbitraShareImpl> share_;
  OrbitraCancelListener onCancelCallback_;
  OrbitraFailureListener onFailureCallback_;
  OrbitraSingleShareResultListener onSingleShareResultCallback_;
  OrbitraShareResultListener onMultiShareResultCallback_;
};

}  // namespace orbitra
