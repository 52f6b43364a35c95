#pragma once
// The one object through which an app uses the passport library: its configuration, the addresses
// of the passport's web pages, its services, and the passport notifications turned into delegate
// calls (storing the logged-in account on the way, clearing it on logout).
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/DelayedCall.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "passport/KORULoginModel.h"

namespace koru {

class KORUMainManager;
class KORULoginService;
class KORULoginShareService;
class KORURegisterService;

// Notification names; the object is the login model concerned (a std::shared_ptr to either model
// class, or empty).
inline constexpr const char* kLoginSucceedNotification = "kLoginSucceedNotification";
inline constexpr const char* kLoginFailNotification = "kLoginFailNotification";
inline constexpr const char* kFillUnameSucceedNotification = "kFillUnameSucceedNotification";
inline constexpr const char* kOauthLoginNotification = "kOauthLoginNotification";
inline constexpr const char* kRegistVerifiedNotification = "kRegistVerifiedNotification";
inline constexpr const char* kLogOutNotification = "kLogOutNotification";

// The model carried by a passport notification, whichever class it is; null when there is none.
std::shared_ptr<KORULoginModel> loginModelOfNotification(const kit::Notification& notification);

class KORUMainManagerDelegate {
 public:
  virtual ~KORUMainManagerDelegate() = default;
  virtual void koruManagerDidLoginSucceed(KORUMainManager& manager,
                                          std::shared_ptr<KORULoginModel> model) = 0;
  virtual void koruManagerDidLoginFail(KORUMainManager& manager, std::shared_ptr<KORULoginModel> model) = 0;
  virtual void koruManagerDidFillUnameSucceed(KORUMainManager& manager,
                                              std::shared_ptr<KORULoginModel> model) = 0;
  virtual void koruManagerDidRegistVerified(KORUMainManager& manager,
                                            std::shared_ptr<KORULoginModel> model) = 0;
  virtual void koruManagerDidOauthLoginSucceed(KORUMainManager& manager,
                                               std::shared_ptr<KORULoginModel> model) = 0;
  virtual void koruManagerDidLogOut(KORUMainManager& manager, std::shared_ptr<KORULoginModel> model) = 0;
};

class KORUMainManager {
 public:
  using Text = std::optional<std::string>;
  using LoginModels = std::vector<std::shared_ptr<KORULoginModel>>;

  static KORUMainManager& sharedManager();

  static constexpr const char* kVersion = "6.4.0";
  static constexpr const char* kCacheStatusKey = "koru_cache_status";

  // Fast-login option names by index.
  static const std::vector<std::string>& optionTypeList();

  // --- Configuration (takes effect at the next address or service call) ---
  long environmentType() const;
  void setEnvironmentType(long value);
  Text appid() const;
  void setAppid(Text value);
  Text tpl() const;
  void setTpl(Text value);
  // The signing key; unless the app sets one, the KESTROVA_PASSPORT_APPKEY setting.
  std::string appkey() const;
  void setAppkey(Text value);
  // The device-id key; unless the app sets one, the KESTROVA_PASSPORT_DEVICE_ID_KEY setting.
  std::string deviceIdEncryptKey() const;
  void setDeviceIdEncryptKey(Text value);
  Text packageSign() const;
  void setPackageSign(Text value);
  Text imei() const;
  void setImei(Text value);
  Text appName() const;
  void setAppName(Text value);
  // 0 off, 1 share, 2 silent, 3 choice.
  long loginShareMode() const;
  void setLoginShareMode(long value);
  bool webNavigationBarHidden() const;
  void setWebNavigationBarHidden(bool value);
  bool loginOptionHidden() const;
  void setLoginOptionHidden(bool value);
  bool showRegLink() const;
  void setShowRegLink(bool value);
  bool showIPlayout() const;
  void setShowIPlayout(bool value);
  bool showFastRegLink() const;
  void setShowFastRegLink(bool value);
  Text fastRegText() const;
  void setFastRegText(Text value);
  bool showLoginLink() const;
  void setShowLoginLink(bool value);
  bool showSMSLoginLink() const;
  void setShowSMSLoginLink(bool value);
  bool connect() const;
  void setConnect(bool value);
  Text connectURL() const;
  void setConnectURL(Text value);
  Text forgetPwdSkinUrl() const;
  void setForgetPwdSkinUrl(Text value);
  long shareBindMode() const;
  void setShareBindMode(long value);
  // The preset number, only while it looks like a mobile number.
  Text inputPlaceholderPhoneNumber() const;
  void setInputPlaceholderPhoneNumber(Text value);
  bool deviceIdLoginForceReg() const;
  void setDeviceIdLoginForceReg(bool value);
  bool oldDeviceTokenEnabled() const;
  void setOldDeviceTokenEnabled(bool value);
  std::vector<std::string> optionList() const;
  void clearLoginOptions();
  // Indexes outside the option table are ignored.
  void addLoginOption(int index);

  // The delegate is not owned.
  void setDelegate(std::weak_ptr<KORUMainManagerDelegate> delegate);
  std::shared_ptr<KORUMainManagerDelegate> delegate() const;

  std::string version() const { return kVersion; }
  bool cacheEnabled() const;

  // --- Services ---
  KORULoginService& loginService();
  KORULoginShareService& loginShareService();
  // The SMS registration service, made on first use (call on the main thread).
  std::shared_ptr<KORURegisterService> registerService();
  // The login-page cache: synchronise with the remote configuration (one block runs, on the main
  // thread), load the stored pages into memory, and forget them.
  void syncCacheOnCompletion(std::function<void()> completion, std::function<void()> error);
  // Loads the stored pages into memory on the page-cache queue; the hub does it once when created.
  void syncCachePage();
  // Returns once the page-cache queue has run what was queued before.
  void waitForPagePreload();
  void clearCachePage();

  // --- Accounts ---
  // The note of a logout the stores had not taken when an older version ended (a file of the
  // passport's folder; older still, the settings' kUnwrittenLogoutKey). Read once, by a launch over
  // such a folder: the app's own session record has taken its place.
  static constexpr const char* kUnwrittenLogoutNoteName = "unwritten_logout";
  static constexpr const char* kUnwrittenLogoutKey = "koru_unwritten_logout_uid";
  static std::filesystem::path unwrittenLogoutNotePath();
  // The noted logout, if there is a note: the uid it names (empty when it named none).
  static std::optional<std::string> olderLogoutNote();
  static void removeOlderLogoutNote();
  // How often a login or logout the stores refused is written again, until it is.
  static constexpr double kUnwrittenRetrySeconds = 1.0;

  // The current account as the stores keep it, with a login or logout they have not taken yet in
  // its place; none while the keychain is held by another process.
  std::optional<std::shared_ptr<KORULoginModel>> storedLoginModel();
  // The same, with nobody standing for "cannot tell".
  std::shared_ptr<KORULoginModel> currentLoginModel();
  // Whether a login or logout has not reached the stores yet (it is written again every
  // kUnwrittenRetrySeconds on the main loop until it has).
  bool hasUnwrittenAccountChange() const;
  // Writes it now if the stores take it; true when nothing is left unwritten.
  bool writeUnwrittenAccountChange();
  // Drops a change not written yet: another process of the app decided since, and its decision is
  // the one the stores are to take.
  void forgetUnwrittenAccountChange();
  LoginModels localLoginModelList();
  // None when sharing is off.
  std::optional<LoginModels> sharedLoginModelList();
  void clearAllSharedLoginModels();
  std::optional<std::string> deviceToken();
  void loginWithLoginModel(const std::shared_ptr<KORULoginModel>& model);
  void clearAllRequest();

  // --- Page addresses (built anew on every call) ---
  std::string mainLoginUrl();
  std::string smsLoginUrl();
  std::string mainRegistUrl();
  std::string forgetPwdUrl();
  std::string bindMobileUrl();
  std::string bindEmailUrl();
  std::string rebindMobileUrl();
  std::string rebindEmailUrl();
  std::string unbindMobileUrl();
  std::string unbindEmailUrl();
  std::string normalizeAccountUrl();
  std::string enforceBindingURLWithToken(const std::string& token, const Text& adtext, const Text& adhref,
                                         const std::string& returnURL);
  std::string sinaLoginUrl();
  std::string qqLoginUrl();
  std::string qqWeiboLoginUrl();
  std::string renrenLoginUrl();
  Text sinaSSOLoginUrl();
  Text qrcodeLoginApp2PcUrl();
  Text qrcodeLoginPc2AppUrl();

  // --- Notification handlers (only the notification centre calls them) ---
  void loginSucceed(const kit::Notification& notification);
  void loginFail(const kit::Notification& notification);
  void fillUnameSucceed(const kit::Notification& notification);
  void oauthLoginSucceed(const kit::Notification& notification);
  void registVerifiedSucceed(const kit::Notification& notification);
  void logoutSucceed(const kit::Notification& notification);
  // Stores a logged-in account; one without both a uid and a session ticket (vruss) leaves nothing.
  void persistentModel(const KORULoginModel& model);

  // Puts every setting back to its default (tests).
  void resetConfigurationForTesting();

 private:
  KORUMainManager();
  struct Config;
  Config config() const;
  void addBaseInfoQuery(std::string& url) const;
  void addBaseQuery(std::string& url) const;
  std::string getOauthUrl(int type);
  void notifyDelegate(void (KORUMainManagerDelegate::*operation)(KORUMainManager&,
                                                                 std::shared_ptr<KORULoginModel>),
                      const std::shared_ptr<KORULoginModel>& model);

  mutable std::mutex mutex_;
  std::unique_ptr<Config> config_;
  std::weak_ptr<KORUMainManagerDelegate> delegate_;
  // A login or logout not yet in the stores: the account that is to be current (null: nobody).
  struct Unwritten {
    std::shared_ptr<KORULoginModel> current;
  };
  // Makes `change` the current account in the stores, or keeps it to be written again.
  void changeCurrentAccount(Unwritten change);
  void scheduleUnwrittenRetry();
  mutable std::recursive_mutex unwrittenMutex_;
  std::optional<Unwritten> unwritten_;
  kit::DelayedCall unwrittenRetry_;

  std::unique_ptr<KORULoginService> loginService_;
  std::vector<kit::ObserverToken> observers_;
  std::shared_ptr<kit::Queue> syncPageQueue_;
  std::shared_ptr<KORURegisterService> registerService_;
};

// Prefixes page paths with the WAP host of the hub's current environment.
class KORUURLFactory {
 public:
  static KORUURLFactory& factory();
  std::string getUrlStringByPath(const std::string& path) const;
  std::string getCurrentDomainName() const;
};

}  // namespace koru
