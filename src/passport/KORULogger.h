#pragma once
// The library's log sink. Messages go nowhere: they may name key material or accounts.
#include <string_view>

namespace koru {

class KORULogger {
 public:
  static void writeLog(std::string_view) {}
};

}  // namespace koru
