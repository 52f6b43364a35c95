#pragma once
// The passport's result codes as messages for users.
#include <string>

namespace koru {

class KoruError {
 public:
  static std::string getErrorStrWithCode(long code);
  // Outside-account (OAuth) login.
  static std::string getOauthErrorStrWithCode(long code);
  // SMS registration; codes it does not know read as in the general table.
  static std::string getSmsRegErrorStrWithCode(long code);
};

}  // namespace koru
