#pragma once
// The platform's Base64: standard alphabet, "=" padding, CR LF after every 64 characters when more
// follow. Headers must not carry line breaks, so they use kit::base64Encode without them.

#include <string>

#include "kit/foundation/Bytes.h"

namespace orbitra {

class Base64NSDataHelper {
 public:
  static std::string base64EncodedString(const kit::Bytes& data);
};

}  // namespace orbitra
