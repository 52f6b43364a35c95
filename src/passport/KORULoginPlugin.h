#pragma once
// The login page's bridge commands: saved accounts, login success, login with a saved account, the
// fast-login options and the preset phone number.
#include <memory>
#include <optional>

#include "passport/KORULoginModel.h"
#include "passport/KORUPlugin.h"

namespace koru {

class KORULoginPlugin : public KORUPlugin {
 public:
  static constexpr size_t kMaxSharedAccounts = 5;

  KORULoginPlugin();
  static KORULoginPlugin& sharedPlugin();

  void getAccountsInfo(const KORUInvokeCommand& command);
  void loginSucceed(const KORUInvokeCommand& command);
  void loginWithExistedAccount(const KORUInvokeCommand& command);
  void getFastLoginOptionList(const KORUInvokeCommand& command);
  void get_preset_phone_number(const KORUInvokeCommand& command);

  // Drops the native login requests in flight.
  void cancelAllRequest();

  // A login result's account, only when it carries both a uid and a session ticket.
  static bool isCompleteLogin(const KORULoginModel& model);
};

}  // namespace koru
