#pragma once
// The statistics device id: a random per-device id kept in the device keychain, so it survives
// reinstalls and is the same for every app on the device.

#include <string>

#include "kit/security/Keychain.h"

namespace orbitra {

class VarnoUDID {
 public:
  static constexpr const char* kServiceAndAccount = "zbgausjrkdvsa";

  // The stored id, or a fresh one stored in its place. When the keychain fails the fresh id is
  // returned anyway (and a new one made at the next launch).
  static std::string value();
  static std::string value(const kit::Keychain& keychain);
};

}  // namespace orbitra
