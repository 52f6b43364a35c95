/*
 * Implements the share module in two layers. OrbitraShare is the shared module: it checks the
 * network and that all three listeners are present, stores them, and hands the content to its
 * OrbitraShareImpl. The implementation turns that content into the social SDK's content, records
 * the request as a pending ApiBehavior and calls the share facade. The facade's answer passes
 * through toSocial and outcome: a success completes the record and adds it to the behaviour log,
 * and every result then reaches the wrapper as its delegate. The wrapper clears every stored
 * listener before it calls the one that matches the result.
 */
#include "social/bridges/OrbitraShare.h"

#include "kit/dispatch/Clock.h"

#include "platform/Orbitra.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/utilities/CommonUtilitits.h"
#include "social/VRSocialError.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialShareSDK_mbaas.h"
#include "social/VRSocialTheme.h"

namespace orbitra {

namespace {

// Whole seconds since 1970 with the fraction dropped; both the request and the response timestamps
// of a record use it.
std::int64_t nowSeconds() {
  return static_cast<std::int64_t>(kit::clock().timeIntervalSince1970());
}

// The separator goes only between items: {"qq", "wx"} joined by " " gives "qq wx", and an empty
// list gives "".
std::string joinedBy(const std::vector<std::string>& list, const char* separator) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) out += (i ? separator : "") + list[i];
  return out;
}

// Description, url and title are passed to the SDK in that order. The variant's kind picks the
// addImageWithThumbImage overload, and the thumbnail is copied only when it is set.
std::shared_ptr<social::VRSocialShareContent> socialContent(const OrbitraShareContent& content,
                                                            const std::optional<OrbitraShareImage>& image) {
  auto out = social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title);
  if (image) {
    std::optional<social::ThumbImage> thumb;
    if (image->thumbImage) thumb = *image->thumbImage;
    if (const auto* data = std::get_if<kit::Bytes>(&image->sourceImage)) {
      out->addImageWithThumbImage(thumb, std::optional<kit::Bytes>(*data));
    } else if (const auto* text = std::get_if<std::string>(&image->sourceImage)) {
      out->addImageWithThumbImage(thumb, std::optional<std::string>(*text));
    } else if (const auto* picture = std::get_if<kit::Image>(&image->sourceImage)) {
      out->addImageWithThumbImage(thumb, std::optional<kit::Image>(*picture));
    }
  }
  // Only a true flag changes the content type; false leaves the SDK's default.
  if (content.isShareImageToApp) out->setShareToAPPContentType(social::VRSocialShareContent::kPicture);
  if (content.locationInfo) out->addLocationInfo(content.locationInfo);
  return out;
}

// Function-local statics are built on first use, so the lock exists before any caller needs it.
std::mutex& instanceLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<OrbitraShare>& instance() {
  static std::shared_ptr<OrbitraShare> shared;
  return shared;
}

}  // namespace

// --- Implementation -----------------------------------------------------------------------------------

OrbitraShareImpl::OrbitraShareImpl(std::string apiKey) : apiKey_(std::move(apiKey)) {
  // Each new implementation registers its key again, including the one that setApiKey makes.
  social::VRSocialShareSDK_mbaas::registerApiKey(apiKey_);
}

// Replaces any earlier record, so only the latest request is waiting for its response text.
void OrbitraShareImpl::record(const char* code, std::string requestText) {
  ApiBehavior behavior;
  behavior.actionName = code;
  behavior.timestamp = nowSeconds();
  behavior.requestParam = std::move(requestText);
  action_ = std::move(behavior);
}

// The callback holds only a weak pointer, so it never keeps the implementation alive; once the
// implementation is gone, a late result is dropped. Status 0 is success, 2 is cancel, and any
// other value is a failure that carries the code and message.
std::function<void(int, std::optional<std::string>, kit::Value, int, std::string)> OrbitraShareImpl::outcome(
    bool single, std::function<std::string(const std::optional<std::string>&)> responseText) {
  std::weak_ptr<OrbitraShareImpl> weak = weak_from_this();
  return [weak, single, responseText](int status, std::optional<std::string> platform, kit::Value response,
                                      int code, std::string message) {
    auto self = weak.lock();
    if (!self) return;
    auto delegate = self->delegate_.lock();
    if (status == 0) {
      // The record is completed and logged before the delegate is checked, so a success is logged
      // even when no wrapper is listening.
      if (self->action_) {
        self->action_->responseParam = responseText(platform);
        self->action_->resTimestamp = nowSeconds();
        VPushStatisticsManager::addAction(*self->action_);
      }
      if (!delegate) return;
      // Only shareWithPlatform asks for the single form; the menu, the edit view and community
      // sharing all report the SDK's response value.
      if (single) delegate->onSingleShareComplete();
      else delegate->onMultiShareCompleteWithRespones(response);
    } else if (status == 2) {
      if (delegate) delegate->onCancel();
    } else if (delegate) {
      delegate->onErrorCode(code, message);
    }
  };
}

namespace {

// Adapts the SDK's callback to outcome's form: when no error is given, the code is 0 and the
// message is empty.
social::VRSocialResultBlock toSocial(
    std::function<void(int, std::optional<std::string>, kit::Value, int, std::string)> handler) {
  return [handler](int status, std::optional<std::string> platform, kit::Value response,
                   std::optional<social::VRSocialError> error) {
    handler(status, std::move(platform), std::move(response), error ? error->code() : 0,
            error ? error->localizedDescription() : std::string());
  };
}

}  // namespace

void OrbitraShareImpl::shareWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                                         std::optional<OrbitraShareImage> image, int orientations,
                                         bool statusBarHidden) {
  // A missing or empty platform, or a gone delegate, ends the call with no outcome, so no listener
  // is called.
  if (delegate_.expired() || !platform || platform->empty()) return;
  auto social = socialContent(content, image);
  const std::string url = content.url.value_or("");
  record(kSingleShareCode, "single share request with platform " + *platform + ", client id " + kClientIdInRecords +
                               ", url:" + url);
  // Copied for the response text, which names the requested platform and not the one the SDK
  // reports.
  const std::string p = *platform;
  social::VRSocialShareSDK_mbaas::shareWithShareType(
      platform, social, orientations, statusBarHidden, toSocial(outcome(true, [p, url](const auto&) {
        return "single share response with platform " + p + ", client id " + kClientIdInRecords + ", url:" + url;
      })));
}

void OrbitraShareImpl::shareToCommunitiesWithPlatforms(const std::vector<std::string>& platforms,
                                                       const OrbitraShareContent& content,
                                                       std::optional<OrbitraShareImage> image) {
  // An empty platform list drops the call the same way.
  if (delegate_.expired() || platforms.empty()) return;
  auto social = socialContent(content, image);
  const std::string url = content.url.value_or("");
  const std::string names = joinedBy(platforms, " ");
  record(kMultiShareCode,
         "multi share request with platform " + names + ", client id " + kClientIdInRecords + ", url:" + url);
  // Each name becomes a kit::Value, which is the form the facade takes.
  std::vector<kit::Value> types(platforms.begin(), platforms.end());
  social::VRSocialShareSDK_mbaas::shareToCommunitiesWithShareTypes(
      types, social, toSocial(outcome(false, [names, url](const auto&) {
        return "multi share response with platform " + names + ", client id " + kClientIdInRecords + ", url:" + url;
      })));
}

// This call has no platform check; its response text names the platform the SDK reports, or
// nothing when it reports none.
void OrbitraShareImpl::showShareMenu(const OrbitraShareContent& content, std::optional<OrbitraShareImage> image,
                                     std::shared_ptr<kit::View> targetViewForPad,
                                     const std::optional<std::vector<std::string>>& displayPlatforms,
                                     int orientations, bool statusBarHidden) {
  if (delegate_.expired()) return;
  auto social = socialContent(content, image);
  const std::string url = content.url.value_or("");
  std::string line = "show share menu request with client id ";
  line.append(kClientIdInRecords).append(", url:").append(url);
  record(kMenuCode, line);
  social::VRSocialShareSDK_mbaas::showShareMenuWithShareContent(
      social, displayPlatforms, orientations, statusBarHidden, std::move(targetViewForPad),
      toSocial(outcome(false, [url](const std::optional<std::string>& platform) {
        return "show share menu response with platform " + platform.value_or("") + ", client id " +
               kClientIdInRecords + ", url:" + url;
      })));
}

void OrbitraShareImpl::showEditViewWithPlatform(const std::optional<std::string>& platform,
                                                const OrbitraShareContent& content,
                                                std::optional<OrbitraShareImage> image, int orientations,
                                                bool statusBarHidden) {
  // Same guard as shareWithPlatform, but the response text uses the platform the SDK reports.
  if (delegate_.expired() || !platform || platform->empty()) return;
  auto social = socialContent(content, image);
  const std::string url = content.url.value_or("");
  record(kEditViewCode, "show edit view request with platform " + *platform + ", client id " + kClientIdInRecords +
                            ", url:" + url);
  social::VRSocialShareSDK_mbaas::showEditViewWithShareType(
      platform, social, orientations, statusBarHidden,
      toSocial(outcome(false, [url](const std::optional<std::string>& p) {
        return "show edit view response with platform " + p.value_or("") + ", client id " + kClientIdInRecords +
               ", url:" + url;
      })));
}

bool OrbitraShareImpl::handleOpenURL(const std::string& url) { return social::VRSocialShareSDK_mbaas::handleOpenURL(url); }
void OrbitraShareImpl::registerQQAppId(const std::optional<std::string>& appId, bool sso) {
  social::VRSocialShareSDK_mbaas::registerQQApp(appId, sso);
}
void OrbitraShareImpl::registerSinaweiboAppId(const std::optional<std::string>& appId) {
  social::VRSocialShareSDK_mbaas::registerSinaWeiboApp(appId);
}
void OrbitraShareImpl::registerWeixinAppId(const std::optional<std::string>& appId) {
  social::VRSocialShareSDK_mbaas::registerWXApp(appId);
}
void OrbitraShareImpl::setSupportPlatforms(const std::optional<std::vector<std::string>>& platforms) {
  social::VRSocialShareSDK_mbaas::setSupportPlatforms(platforms);
}
void OrbitraShareImpl::setShareMenuStyle(int style) { social::VRSocialShareTheme::setShareMenuStyle(style); }
void OrbitraShareImpl::setLayerForPadRoundCorner(bool round) { social::VRSocialShareTheme::setLayerRoundCorner(round); }
void OrbitraShareImpl::setStatusBarStyle(int style) { social::VRSocialShareTheme::setStatusBarStyle(style); }
void OrbitraShareImpl::setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                         std::optional<kit::Color> title,
                                                         std::optional<kit::Image> buttonImage,
                                                         std::optional<kit::Color> buttonTitle,
                                                         std::optional<kit::Image> goBack) {
  // The back image goes to the authorize view theme with its own call; the other four values set
  // the header theme.
  social::VRSocialShareTheme::setHeaderThemeWithBackgroundColor(background, title, std::move(buttonImage), buttonTitle);
  social::VRSocialShareTheme::setAuthorizeViewThemeWithGoBackImage(std::move(goBack));
}
void OrbitraShareImpl::setDefaultTheme() { social::VRSocialShareTheme::buildDefaultTheme(); }

// --- Wrapper ------------------------------------------------------------------------------------------

std::shared_ptr<OrbitraShare> OrbitraShare::newInstanceWithApiKey(const std::string& apiKey) {
  // The lock covers creation: the first key makes the instance, and a later key returns that
  // instance unchanged.
  std::lock_guard lock(instanceLock());
  if (!instance()) {
    instance() = std::make_shared<OrbitraShare>(apiKey);
    // Runs only after make_shared, because shared_from_this needs the object to be owned by a
    // shared_ptr already; in the constructor it would throw std::bad_weak_ptr.
    instance()->adoptImplementation(apiKey);
  }
  return instance();
}

void OrbitraShare::registerModule() {
  // The facade's factory goes through the same single instance, so the facade and direct callers
  // share one module.
  Orbitra::registerModule(kModuleName, [](const std::string& key) -> std::shared_ptr<IModule> {
    return newInstanceWithApiKey(key);
  });
}

void OrbitraShare::resetForTesting() {
  std::lock_guard lock(instanceLock());
  instance().reset();
}

// The key is not used here; adoptImplementation gets it after construction.
OrbitraShare::OrbitraShare(const std::string&) {}

void OrbitraShare::adoptImplementation(const std::string& apiKey) {
  share_ = std::make_shared<OrbitraShareImpl>(apiKey);
  // The implementation keeps only a weak pointer back to the wrapper, so the wrapper alone owns
  // the pair and they form no ownership cycle.
  share_->setDelegate(std::static_pointer_cast<OrbitraShareDelegate>(shared_from_this()));
}

// Replaces the implementation; callbacks built by the old one hold only a weak pointer to it.
void OrbitraShare::setApiKey(const std::string& apiKey) { adoptImplementation(apiKey); }

// Network off or any listener missing ends in failure(-1, kShareFailed), which is called only when
// present; the caller then stores nothing and starts nothing.
bool OrbitraShare::admit(const OrbitraFailureListener& failure, bool haveAll) {
  if (CommonUtilitits::isNetworkConnectionAvailable() && haveAll) return true;
  if (failure) failure(-1, kShareFailed);
  return false;
}

// A thumbnail without an image is not handed on.
std::optional<OrbitraShareImage> OrbitraShare::imageOf(const OrbitraShareContent& content) {
  if (!content.imageObj) return std::nullopt;
  return OrbitraShareImage{*content.imageObj, content.thumbImage};
}

void OrbitraShare::showShareMenuWithShareContent(const OrbitraShareContent& content,
                                                 const std::optional<std::vector<std::string>>& displayPlatforms,
                                                 int orientations, bool statusBarHidden,
                                                 std::shared_ptr<kit::View> targetViewForPad,
                                                 OrbitraCancelListener cancel, OrbitraFailureListener failure,
                                                 OrbitraShareResultListener result) {
  // Overwrites listeners from a call that is still pending, so an earlier call's outcome reaches
  // these listeners.
  if (!admit(failure, cancel && failure && result)) return;
  onMultiShareResultCallback_ = std::move(result);
  onFailureCallback_ = std::move(failure);
  onCancelCallback_ = std::move(cancel);
  share_->showShareMenu(content, imageOf(content), std::move(targetViewForPad), displayPlatforms, orientations,
                        statusBarHidden);
}

void OrbitraShare::shareWithPlatform(const std::optional<std::string>& platform, const OrbitraShareContent& content,
                                     int orientations, bool statusBarHidden, OrbitraCancelListener cancel,
                                     OrbitraFailureListener failure, OrbitraSingleShareResultListener result) {
  // Fills the single-result slot only; a multi-result listener left by an earlier call stays until
  // the next outcome clears it.
  if (!admit(failure, cancel && failure && result)) return;
  onSingleShareResultCallback_ = std::move(result);
  onFailureCallback_ = std::move(failure);
  onCancelCallback_ = std::move(cancel);
  share_->shareWithPlatform(platform, content, imageOf(content), orientations, statusBarHidden);
}

void OrbitraShare::shareToCommunitiesWithPlatforms(const std::vector<std::string>& platforms,
                                                   const OrbitraShareContent& content, OrbitraCancelListener cancel,
                                                   OrbitraFailureListener failure, OrbitraShareResultListener result) {
  if (!admit(failure, cancel && failure && result)) return;
  onMultiShareResultCallback_ = std::move(result);
  onFailureCallback_ = std::move(failure);
  onCancelCallback_ = std::move(cancel);
  share_->shareToCommunitiesWithPlatforms(platforms, content, imageOf(content));
}

void OrbitraShare::showEditViewWithPlatform(const std::optional<std::string>& platform,
                                            const OrbitraShareContent& content, int orientations, bool statusBarHidden,
                                            OrbitraCancelListener cancel, OrbitraFailureListener failure,
                                            OrbitraShareResultListener result) {
  if (!admit(failure, cancel && failure && result)) return;
  onMultiShareResultCallback_ = std::move(result);
  onFailureCallback_ = std::move(failure);
  onCancelCallback_ = std::move(cancel);
  share_->showEditViewWithPlatform(platform, content, imageOf(content), orientations, statusBarHidden);
}

// The listener is copied before the slots are cleared, so it can start a new share whose listeners
// the clearing does not wipe. Only the first outcome of a call finds listeners.
void OrbitraShare::onSingleShareComplete() {
  auto listener = onSingleShareResultCallback_;
  cleanCallBacks();
  if (listener) listener();
}

void OrbitraShare::onMultiShareCompleteWithRespones(const kit::Value& response) {
  auto listener = onMultiShareResultCallback_;
  cleanCallBacks();
  if (listener) listener(response);
}

void OrbitraShare::onCancel() {
  auto listener = onCancelCallback_;
  cleanCallBacks();
  if (listener) listener();
}

void OrbitraShare::onErrorCode(int code, const std::string& message) {
  auto listener = onFailureCallback_;
  cleanCallBacks();
  if (listener) listener(code, message);
}

// Clears all four slots, whatever the kind of call that stored them.
void OrbitraShare::cleanCallBacks() {
  onCancelCallback_ = nullptr;
  onFailureCallback_ = nullptr;
  onSingleShareResultCallback_ = nullptr;
  onMultiShareResultCallback_ = nullptr;
}

}  // namespace orbitra
