#pragma once
// The platform's door to the social SDK's login: the app logs a user in with an outside account and
// reads that account's profile, each with its listeners. The module checks the network and the
// listeners, keeps them until the first outcome, and turns the implementation's answers into an
// OrbitraUser or an OrbitraUserDetail. The implementation calls the login facade, records each
// successful login in the behaviour log and registers the fresh token with the platform hub.
// It lives beside the social SDK, which builds on the platform; the platform's facade reaches it by
// its module name. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "platform/behavior/Behavior.h"
#include "platform/modules/users/OrbitraUser.h"
#include "platform/utilities/IModule.h"

namespace orbitra {

using OrbitraCancelListener = std::function<void()>;
using OrbitraFailureListener = std::function<void(std::int32_t code, const std::string& message)>;
using OrbitraAuthorizationResultListener = std::function<void(std::shared_ptr<OrbitraUser> user)>;
using OrbitraUserInfoResultListener = std::function<void(std::shared_ptr<OrbitraUserDetail> detail)>;

// One login result as the social SDK gave it.
class OrbitraAuthorizeResponse {
 public:
  std::optional<std::string> accessToken;  // "access_token"
  std::optional<std::string> expiresDate;  // "expires_in", as given
  std::optional<std::string> platform;
  std::optional<std::string> userName;   // "name"
  std::optional<std::string> socialUid;  // "social_uid"
  std::optional<std::string> mediaUid;   // "media_uid"

  static OrbitraAuthorizeResponse fromResult(const kit::Value& dictionary, const std::optional<std::string>& platform);
  bool isValid() const;
};

// One outside profile, each value as the profile gave it.
class OrbitraAuthorizeUserInfoResponse {
 public:
  std::string social_uid;
  std::string userName;  // "username"
  std::string birthday;
  std::string city;
  std::string province;
  std::string sex;
  std::string headUrl;  // "headurl"
  std::string media_uid;

  static OrbitraAuthorizeUserInfoResponse fromProfile(const kit::Value& profile);
};

class OrbitraAuthorizationDelegate {
 public:
  virtual ~OrbitraAuthorizationDelegate() = default;
  virtual void onCompleteWithResponse(const std::optional<OrbitraAuthorizeResponse>& response) = 0;
  virtual void onCancel() = 0;
  virtual void onErrorCode(std::int32_t code, const std::string& message) = 0;
};

class OrbitraAuthorizeUserInfoDelegate {
 public:
  virtual ~OrbitraAuthorizeUserInfoDelegate() = default;
  virtual void onGetUserInfoSuccessWithResponse(const std::optional<OrbitraAuthorizeUserInfoResponse>& response) = 0;
  virtual void onGetUserInfoFailWithErrorCode(std::int32_t code, const std::string& message) = 0;
};

class OrbitraAuthorizationImpl : public std::enable_shared_from_this<OrbitraAuthorizationImpl> {
 public:
  static constexpr const char* kLoginCode = "010101";
  // The client id as records carry it: the key itself never reaches the behaviour log.
  static constexpr const char* kClientIdInRecords = "***";
  static constexpr const char* kNoNetwork = "network connection is not available";

  explicit OrbitraAuthorizationImpl(std::string apiKey);

  void setDelegate(std::weak_ptr<OrbitraAuthorizationDelegate> delegate) { delegate_ = std::move(delegate); }
  void setUserInfoDelegate(std::weak_ptr<OrbitraAuthorizeUserInfoDelegate> delegate) {
    userInfoDelegate_ = std::move(delegate);
  }
  const std::optional<ApiBehavior>& action() const { return action_; }

  void authorizeWithPlatform(const std::optional<std::string>& platform, int orientations, bool statusBarHidden);
  void authorizeWithPlatform(const std::optional<std::string>& platform,
                             const std::optional<std::vector<std::string>>& scope, int orientations,
                             bool statusBarHidden);
  void getUserInfoWithPlatform(const std::optional<std::string>& platform);

  // Pass-throughs to the social SDK.
  bool handleOpenURL(const std::string& url);
  void enableQQSSOWithQQApiKey(const std::optional<std::string>& appId);
  void enableSinaWeiboSSOWithSinaWeiboApiKey(const std::optional<std::string>& appKey);
  bool isAuthorizationInfoValidWithPlatform(const std::optional<std::string>& platform);
  // False for a missing or empty name, which clears nothing.
  bool clearAuthorizationInfoByType(const std::optional<std::string>& platform);
  bool clearAllAuthorizationInfo();
  void setLayerForPadRoundCorner(bool round);
  void setStatusBarStyle(int style);
  void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background, std::optional<kit::Color> title,
                                         std::optional<kit::Image> authPageGoBackImage);
  void setDefaultTheme();

 private:
  void loginFinished(int status, const std::optional<std::string>& platform, const kit::Value& result,
                     std::int32_t code, const std::string& message);
  void profileFinished(int status, const std::string& platform, const kit::Value& profile, bool haveError,
                       std::int32_t code, const std::string& message);

  std::weak_ptr<OrbitraAuthorizationDelegate> delegate_;
  std::weak_ptr<OrbitraAuthorizeUserInfoDelegate> userInfoDelegate_;
  std::string apiKey_;
  std::optional<ApiBehavior> action_;
};

class OrbitraAuthorization : public IModule,
                             public OrbitraAuthorizationDelegate,
                             public OrbitraAuthorizeUserInfoDelegate,
                             public std::enable_shared_from_this<OrbitraAuthorization> {
 public:
  static constexpr const char* kModuleName = "OrbitraAuthorization";
  static constexpr const char* kAuthorizationFailed = "authorization failed";
  static constexpr const char* kUnknownError = "unknown error";
  static constexpr const char* kGetUserInfoFailed = "get user info failed";
  // The only platform whose login takes a scope: the maker's own account service.
  static constexpr const char* kScopedPlatform = "varno";

  // The shared instance, made with the first key; a later key is ignored.
  static std::shared_ptr<OrbitraAuthorization> newInstanceWithApiKey(const std::string& apiKey);
  // Lets the platform facade's getAuthorization() make the module.
  static void registerModule();
  static void resetForTesting();

  OrbitraAuthorization() = default;
  void setApiKey(const std::string& apiKey) override;

  void authorizeWithPlatform(const std::optional<std::string>& platform, int orientations, bool statusBarHidden,
                             OrbitraCancelListener cancel, OrbitraFailureListener failure,
                             OrbitraAuthorizationResultListener result);
  void authorizeWithPlatform(const std::optional<std::string>& platform,
                             const std::optional<std::vector<std::string>>& scope, int orientations,
                             bool statusBarHidden, OrbitraCancelListener cancel, OrbitraFailureListener failure,
                             OrbitraAuthorizationResultListener result);
  void getUserInfoWithPlatform(const std::optional<std::string>& platform, OrbitraFailureListener failure,
                               OrbitraUserInfoResultListener result);

  bool handleOpenURL(const std::string& url) { return auth_->handleOpenURL(url); }
  void enableQQSSOWithQQApiKey(const std::optional<std::string>& appId) { auth_->enableQQSSOWithQQApiKey(appId); }
  void enableSinaWeiboSSOWithSinaWeiboApiKey(const std::optional<std::string>& appKey) {
    auth_->enableSinaWeiboSSOWithSinaWeiboApiKey(appKey);
  }
  bool isAuthorizationInfoValidWithPlatform(const std::optional<std::string>& platform) {
    return auth_->isAuthorizationInfoValidWithPlatform(platform);
  }
  bool clearAuthorizationInfoWithPlatform(const std::optional<std::string>& platform);
  bool clearAllAuthorizationInfo() { return auth_->clearAllAuthorizationInfo(); }
  void setLayerForPadRoundCorner(bool round) { auth_->setLayerForPadRoundCorner(round); }
  void setStatusBarStyle(int style) { auth_->setStatusBarStyle(style); }
  // The button image and the button title colour have no place on the login pages.
  void setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background, std::optional<kit::Color> title,
                                         std::optional<kit::Image> buttonImage, std::optional<kit::Color> buttonTitle,
                                         std::optional<kit::Image> authPageGoBackImage);
  void setDefaultTheme() { auth_->setDefaultTheme(); }
  void cleanAuthorizeCallBacks();
  void cleanUserInfoCallBacks();

  void onCompleteWithResponse(const std::optional<OrbitraAuthorizeResponse>& response) override;
  void onCancel() override;
  void onErrorCode(std::int32_t code, const std::string& message) override;
  void onGetUserInfoSuccessWithResponse(const std::optional<OrbitraAuthorizeUserInfoResponse>& response) override;
  void onGetUserInfoFailWithErrorCode(std::int32_t code, const std::string& message) override;

  const std::shared_ptr<OrbitraAuthorizationImpl>& auth() const { return auth_; }

 private:
  void adoptImplementation(const std::string& apiKey);

  std::shared_ptr<OrbitraAuthorizationImpl> auth_;
  OrbitraCancelListener onCancelCallback_;
  OrbitraFailureListener onFailureCallback_;
  OrbitraAuthorizationResultListener onResultCallback_;
  OrbitraUserInfoResultListener onUserInfoSuccessCallback_;
  OrbitraFailureListener onUserInfoFailureCallback_;
};

}  // namespace orbitra
