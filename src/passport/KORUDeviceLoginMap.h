#pragma once
// The uids whose account came from device-id login, kept in the user defaults. Uids are compared
// as texts here (unlike the account store, which compares them as numbers).
#include "passport/KORULoginModel.h"

namespace koru {

class KORUDeviceLoginMap {
 public:
  static constexpr const char* kKey = "koru_device_login_map_key";
  static bool modelFromDeviceLogin(const KORULoginModel& model);
  static void registerLoginModel(const KORULoginModel& model);
  static void unregisterLoginModel(const KORULoginModel& model);
};

}  // namespace koru
