/*
 * Encodes bytes as the platform's Base64 text, with CR LF after every 64 characters.
 */
#include "platform/utilities/Base64NSDataHelper.h"

#include "kit/security/Base64.h"

namespace orbitra {

std::string Base64NSDataHelper::base64EncodedString(const kit::Bytes& data) {
  return kit::base64Encode(data, kit::Base64Lines::crlfEvery64);
}

}  // namespace orbitra
