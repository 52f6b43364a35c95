#pragma once
// The device facts a feedback report carries.

#include <string>

namespace feedback {

class GetPhoneInfo {
 public:
  // Link-layer address of "en0" (else of the first interface that is not loopback) as 12 upper-case
  // hexadecimal digits; "" when unreadable.
  static std::string getMacAddress();
  // The hardware machine id (uname machine).
  static std::string machine();
  // The model name of a machine id; "unknow" for any id not in the table.
  static std::string getPhoneType(const std::string& machine);
  static std::string getPhoneType();
  // YES when the well-known paths of a modified phone system exist; only reported.
  static bool isJailbroken();
  // "WiFi", "3G/GPRS" or "".
  static std::string networkType();
};

}  // namespace feedback
