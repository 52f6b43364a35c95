#pragma once
// The app's session owner. The passport keeps the logged-in account and its session ticket; this
// manager starts the passport login, takes the passport's login and logout callbacks, holds the
// account's info, asset summary and avatar, refreshes them from the service, ends a session the
// service no longer accepts, and carries the account requests of the identity screens.
//
// All of it belongs to the main thread. Requests are sent on the global queue; their answers come
// back to the main queue only while the manager lives, and only then touch its state.

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/AccountRecords.h"
#include "api/AddressRecords.h"
#include "api/SessionRecord.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ViewController.h"
#include "passport/KORUMainManager.h"

namespace kestrova {

class AccountPatternLock;

// Notifications of the session, posted on the main thread.
inline constexpr const char* UserDidLogin_Notification = "UserDidLogin_Notification";
inline constexpr const char* UserDidLogout_Notification = "UserDidLogout_Notification";
// The object is the int32_t -1 (passport failure, or a login without a ticket) or the result code.
inline constexpr const char* UserFaieldLogin_Notification = "UserFaieldLogin_Notification";
inline constexpr const char* AccountInfoDidUpdate_Notification = "AccountInfoDidUpdate_Notification";
inline constexpr const char* AccountAssetDidUpdate_Notification = "AccountAssetDidUpdate_Notification";
inline constexpr const char* AccountAssetDidUpdateFail_Notification =
    "AccountAssetDidUpdateFail_Notification";
inline constexpr const char* AccountImageDidUpdate_Notification = "AccountImageDidUpdate_Notification";
inline constexpr const char* AccountImageDidUpload_Notification = "AccountImageDidUpload_Notification";
inline constexpr const char* AccountImageDidFailUpload_Notification =
    "AccountImageDidFailUpload_Notification";
inline constexpr const char* LockDidAppear_Notification = "LockDidAppear_Notification";
// A switch that could not be told at a login (it guarded as on) has settled: every lock opened
// meanwhile follows it.
inline constexpr const char* PatternSwitchDidSettle_Notification = "PatternSwitchDidSettle_Notification";

// User-defaults keys of the session.
inline constexpr const char* kPatternErrorCountKey = SessionRecord::kTriesKey;
inline constexpr const char* kPatternSwitchKey = SessionRecord::kPatternSwitchKey;
inline constexpr const char* kHeaderImageKey = "header_image_key";
inline constexpr const char* kNewIncomeDateKey = "new_income_date_dic";
inline constexpr const char* kNewIncomeIndicatorKey = "new_income_indicator_dic";

// (error, result): on failure the error's domain is the request's message and its code the result
// code, and the result is empty. Called on the main queue.
template <class Result>
using KTCompletionBlock = std::function<void(const std::optional<kit::Error>&, Result)>;

class AccountManager : public koru::KORUMainManagerDelegate,
                       public std::enable_shared_from_this<AccountManager> {
 public:
  static constexpr const char* kDefaultPortrait = "koru_default_portrait.jpg";
  static constexpr const char* kPortraitPath = "/sys/portrait/item/%@.jpg";
  static constexpr double kToastDuration = 3.0;
  // The account picture's download and, once decoded, its pixels: a portrait, not a poster.
  static constexpr std::int64_t kAvatarMaxBytes = 4 * 1024 * 1024;
  static constexpr std::uint64_t kAvatarMaxPixels = 16'000'000;
  // Where the account picture is kept (the caches folder), never in the settings.
  static std::filesystem::path storedAvatarFile();

  // The shared instance, made on first use.
  static AccountManager& currentAccountManager();
  static std::shared_ptr<AccountManager> shared();

  // Where avatars are fetched (over HTTPS): KESTROVA_AVATAR_HOST ("HOST:PORT"), else the default.
  static std::string avatarHost();
  static constexpr const char* kDefaultAvatarHost = "himg.kestrova.example";

  // --- Session ------------------------------------------------------------------------------------
  // Logged in: the passport holds a current account with both a uid and a session ticket.
  bool hasLogin() const;
  // Presents the passport login over the window's root screen (a toast only, without network).
  void loginAccount();
  // Asks the passport to log the current account out; the session record and the local state follow
  // in didLogOut. When the launch could not tell who is logged in, the record's account is logged
  // out, and so is whoever the stores hold.
  void logoutAccount();
  // What a launch does: takes who is logged in as the session record and the stores tell, and hands
  // the stores what the record holds that they have not taken yet. While another process holds the
  // keychain that cannot be told: it asks again every kUntoldRetrySeconds on the app's clock until a
  // login or a logout decides, or the keychain answers; the record's session is then announced as a
  // login (UserDidLogin_Notification) and the lock guards it, unless the user has just opened it;
  // or, when the keychain names another account or none, nobody is logged in and the lock that
  // guarded goes.
  void takeUpStoredSession();
  static constexpr double kUntoldRetrySeconds = 1.0;
  static constexpr double kCatchUpSeconds = 1.0;
  // Writes to the stores what the session record holds that they have not taken yet; asks again
  // every kCatchUpSeconds while something is left.
  void catchUpStores();
  // Whether the passport login flow is up now.
  bool isShowingLogin() const;

  // --- The passport's callbacks -------------------------------------------------------------------
  void koruManagerDidLoginSucceed(koru::KORUMainManager& manager,
                                  std::shared_ptr<koru::KORULoginModel> model) override;
  void koruManagerDidLoginFail(koru::KORUMainManager& manager,
                               std::shared_ptr<koru::KORULoginModel> model) override;
  void koruManagerDidFillUnameSucceed(koru::KORUMainManager&,
                                      std::shared_ptr<koru::KORULoginModel>) override {}
  // A fast registration ends logged in as the new account, as its page tells the user: the same
  // as a login.
  void koruManagerDidRegistVerified(koru::KORUMainManager& manager,
                                    std::shared_ptr<koru::KORULoginModel> model) override;
  void koruManagerDidOauthLoginSucceed(koru::KORUMainManager&,
                                       std::shared_ptr<koru::KORULoginModel>) override {}
  void koruManagerDidLogOut(koru::KORUMainManager& manager,
                            std::shared_ptr<koru::KORULoginModel> model) override;

  // --- Pattern lock ----------------------------------------------------------------------------------
  // Offers to create a pattern when the active account has none.
  void createPassword();
  // Asks for the pattern when the lock is on and the account has one.
  void checkPassword();

  // --- Account data -------------------------------------------------------------------------------
  // The held value; read from the answer cache (or the stored avatar) when nothing is held.
  std::shared_ptr<AccountInfoModel> accountInfo();
  std::shared_ptr<AccountAssetModel> accountAsset();
  // The avatar: the held picture; else, when a picture is stored, the default portrait while the
  // stored one is decoded on the global queue (AccountImageDidUpdate_Notification announces it).
  kit::ImagePtr accountImage();
  // Whether a value is held now (no lazy read).
  bool holdsAccountInfo() const { return accountInfo_ != nullptr; }
  bool holdsAccountAsset() const { return accountAsset_ != nullptr; }
  bool holdsAccountImage() const { return accountImage_ != nullptr; }

  void updateAccountInfo(KTCompletionBlock<std::shared_ptr<AccountInfoModel>> completion = nullptr);
  // Reports by notification only.
  void updateAccountAsset();
  // The holding tables from the held asset summary.
  void dealAccountAsset();
  void updateAccountImage();
  void uploadAccountImage(const kit::ImagePtr& image);

  void updateRiskLevel(const std::string& score, KTCompletionBlock<std::optional<kit::Value>> completion);
  void uploadIdCardWithFrontId(const std::string& frontId, const std::string& backId,
                               KTCompletionBlock<std::optional<kit::Value>> completion);
  void checkAccountConstraintsId(const std::string& itemId,
                                 KTCompletionBlock<std::shared_ptr<AccountConstraintModel>> completion);

  // The account's own contact information (read and save); defined in AccountManagerContacts.cpp.
  void getUserContactsWithBlock(KTCompletionBlock<std::shared_ptr<ContactsModel>> block);
  void modifyUserContactsWithData(std::shared_ptr<ContactsModel> contacts,
                                  KTCompletionBlock<std::shared_ptr<ContactsModel>> block);

  // Product id → booked by a transfer agent that does not work in real time.
  const std::map<std::string, bool>& notRealTimeTaDic() const { return notRealTimeTaDic_; }
  void setNotRealTimeTaDic(std::map<std::string, bool> dic) { notRealTimeTaDic_ = std::move(dic); }
  const std::shared_ptr<AddressModel>& contactAddress() const { return contactAddress_; }
  void setContactAddress(std::shared_ptr<AddressModel> address) { contactAddress_ = std::move(address); }

  // The display name the API's contact records fall back to; safe on any thread.
  std::string displayNameForLookup() const;
  // Hands the API records the lookups of this subsystem (done when the manager is made).
  static void installLookups();

  // The root screen of the app's own window (never an SDK's), from which the login and the lock are
  // presented.
  static std::shared_ptr<kit::ViewController> rootViewController();

  // Whether requests started here have not yet been answered on the main queue (work on other
  // threads that must end before the process does).
  static bool hasWorkInFlight();

  // Forgets everything held and pending (between tests).
  void resetForTesting();

  struct Token {
    explicit Token() = default;
  };
  explicit AccountManager(Token) {}

 private:
  // Runs `work` on the global queue and `reply` with its result on the main queue, only while the
  // manager lives and the session it was started in goes on; when that session has ended, `ended`
  // runs instead (a caller waiting on a completion still hears of it); `ended` takes the result, never to be
  // applied.
  template <class Work, class Reply, class Ended = std::nullptr_t>
  void postTaskAndReply(Work work, Reply reply, Ended ended = nullptr);

  // Asks the stores again after kUntoldRetrySeconds while the launch cannot tell who is logged in.
  void askAgainWhileUntold();
  // A login that could not tell whether its account has a pattern left the switch not known (it
  // guards as on): once a store tells, it settles, on with a pattern and off without one (the
  // guarding lock then goes, and a pattern is offered). False while it is still to be told.
  bool settlePatternSwitch();
  // Writes the login of `join` to the passport's local list (and the shared copy when it shares),
  // with the session's ticket; false while the session is not told or the keychain refuses.
  bool joinLists(const SessionRecord::Join& join);
  // A session taken up from the stores once they answered: shown as after a login.
  void announceTakenUpSession();
  // The server no longer accepts the session: log out and present the login once.
  void sessionExpired(bool cancelPending);
  // Presents the login on the next turn of the loop, unless it is up or about to be.
  void offerLogin();
  // A login without a ticket or uid: nothing of it may stay.
  void dropIncompleteLogin(const std::shared_ptr<koru::KORULoginModel>& model);
  void clearLocalSession(bool announce);
  void setAccountInfo(std::shared_ptr<AccountInfoModel> info);
  kit::ImagePtr defaultPortrait();
  // Decodes the stored avatar off the main thread and holds it (accountImage() starts one at a time).
  void decodeStoredAccountImage();
  // Drops the held avatar; decodes and fetches under way for it are dropped when they come back.
  void forgetAccountImage();
  // The pattern lock, made on first use with this manager's login, logout and refresh as its hooks.
  AccountPatternLock& patternLock();
  static kit::Error errorOf(int32_t code, const std::string& message);

  std::shared_ptr<AccountInfoModel> accountInfo_;
  std::shared_ptr<AccountAssetModel> accountAsset_;
  kit::ImagePtr accountImage_;
  std::shared_ptr<const kit::Bytes> accountImageData_;  // the bytes accountImage_ was decoded from
  kit::ImagePtr defaultPortrait_;
  bool decodingStoredImage_ = false;
  uint64_t avatarEpoch_ = 0;
  std::map<std::string, bool> notRealTimeTaDic_;
  std::shared_ptr<AddressModel> contactAddress_;
  kit::DelayedCall pendingLogin_;
  kit::DelayedCall untoldRetry_;  // asks the stores again while the launch cannot tell
  kit::DelayedCall storesCatchUp_;  // writes the record's unwritten part again
  std::shared_ptr<AccountPatternLock> patternLock_;
  // Answers of work started before the last reset are dropped (tests share the one manager).
  uint64_t generation_ = 0;

  mutable std::mutex displayNameMutex_;
  std::optional<std::string> displayName_;  // of the held info; none while nothing is held
};

}  // namespace kestrova
