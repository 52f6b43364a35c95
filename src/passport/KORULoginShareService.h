#pragma once
// The passport accounts kept on the device. This app's own view lives in the user defaults (the
// current account, and the list of accounts that logged in here, oldest first); what apps of the
// same maker share lives in keychain items (recent accounts, newest first and at most five; the
// silent-login copy; login action records; the device-id token), encrypted under the share key and
// IV settings. The tickets of this app's accounts are kept apart from the user defaults, in a keychain
// item of the app's own (one left in the defaults by an older version moves there at the next
// read). Every read of the current account or of a list first brings this app's view up to
// date from the shared copy and, in silent mode, takes over the newest shared account when nobody
// is logged in here.
//
// Accounts are told apart by uid, compared as numbers. Operations run synchronously on the calling
// thread; one refused answers false and changes nothing: every operation refuses an account without
// a uid, and whatever adds or saves an account also refuses one without a ticket ("vruss").
#include "kit/foundation/ApplicationNotifications.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "passport/KORULoginModel.h"

namespace koru {

using TransferModels = std::vector<std::shared_ptr<KORUTOLoginModel>>;

class KORULoginShareService {
 public:
  static constexpr const char* kCurrentLoginModelKey = "koru_current_login_model_key";
  static constexpr const char* kLocalLoginModelListKey = "koru_local_login_model_list_key";
  static constexpr const char* kSelectShareModelOnKey = "koru_select_share_model_on_key";

  static constexpr const char* kShareService = "koru_share_login_model_service";
  static constexpr const char* kShareAccount = "koru_share_login_model_account";
  static constexpr const char* kSilenceService = "koru_silence_login_model_service";
  static constexpr const char* kSilenceAccount = "koru_silence_login_model_account";
  static constexpr const char* kActionInfoService = "koru_share_login_action_info_service";
  static constexpr const char* kActionInfoAccount = "koru_share_login_action_info_account";
  static constexpr const char* kDeviceTokenService = "koru_device_token_service";
  static constexpr const char* kDeviceTokenAccount = "koru_device_token_account";
  // This app's accounts' tickets ("vruss", "ptoken", "stoken"), by uid, under the app's bundle id as
  // the account: the user defaults keep the accounts without them.
  static constexpr const char* kTicketsService = "koru_login_tickets_service";

  // Posted by the application when it is about to come back to the foreground.
  static constexpr const char* kWillEnterForegroundNotification = kit::kApplicationWillEnterForegroundNotification;

  static constexpr std::size_t kMaxSharedAccounts = 5;

  // Created once; from then on it runs autoSilenceLogin() at every return to the foreground.
  static KORULoginShareService& sharedInstance();

  std::shared_ptr<KORUTOLoginModel> readCurrentLoginModel();
  // The current account as above, or none while the keychain is held by another process and an
  // account is current: its tickets are unknown then, which is not the same as nobody being logged
  // in. With no current account, nobody is, whatever the keychain.
  std::optional<std::shared_ptr<KORUTOLoginModel>> readCurrentLoginModelIfKnown();
  bool saveCurrentLoginModel(const KORULoginModel& model);
  bool removeCurrentLoginModel();

  TransferModels readLocalLoginModelList();
  bool addLocalLoginModel(const KORULoginModel& model);
  bool removeLocalLoginModel(const KORULoginModel& model);

  void syncLoginModelInfo();

  // Every shared account in stored order; none when the item is missing (it is then created empty),
  // cannot be read or does not parse.
  std::optional<TransferModels> readAllSharedLoginModels();
  // The shared accounts that are not in this app's local list, in shared order.
  TransferModels readSharedLoginModels();
  bool addSharedLoginModel(const KORULoginModel& model);
  bool removeSharedLoginModel(const KORULoginModel& model);

  bool saveSilenceLoginModel(const KORULoginModel& model);
  std::shared_ptr<KORUTOLoginModel> readSilenceLoginModel();
  bool removeSilenceLoginModel();

  void openSelectShareMode();
  void autoSilenceLogin();

  bool saveDeviceToken(const std::string& token);
  std::optional<std::string> readDeviceToken();
  bool clearDeviceToken();

  // Records with non-empty "uid", "account", "accounttype", "password" and "ubi", kept per uid.
  bool saveLoginActionInfo(const kit::Value& info);
  std::optional<kit::Value> readLoginActionInfoByUid(const std::string& uid);

  // Numeric uid comparison: the leading digits of each text as a 64-bit integer (none reads 0).
  static bool sameUid(const std::string& a, const std::string& b);

 private:
  KORULoginShareService();
  kit::ObserverToken foregroundObserver_;
};

}  // namespace koru
