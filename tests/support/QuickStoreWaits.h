#pragma once
// While one lives, a store another process holds (the keychain above all) answers "busy" within
// 50 ms rather than after the app's real bound, so tests of held stores need not wait that out.
// There is a keychain file to hold from the start. The app's bounds come back when it goes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "kit/foundation/BusyStores.h"
#include "kit/foundation/Bytes.h"
#include "kit/security/Keychain.h"

namespace testsupport {

class QuickStoreWaits {
 public:
  static constexpr std::chrono::milliseconds kWait{50};

  QuickStoreWaits() : saved_(kit::Keychain::shared().waitLimit()) {
    kit::Keychain::shared().setWaitLimit(kWait);
    forgetBusyStores();
    EXPECT_EQ(kit::Keychain::shared().save("kestrova.test", "warm-up", kit::toBytes("x")),
              kit::KeychainStatus::ok);
  }
  ~QuickStoreWaits() {
    kit::Keychain::shared().setWaitLimit(saved_);
    kit::BusyStores::resetForTesting();
  }
  QuickStoreWaits(const QuickStoreWaits&) = delete;
  QuickStoreWaits& operator=(const QuickStoreWaits&) = delete;

  // A store found busy is tried again at once, as when its holder has just let go.
  static void forgetBusyStores() { kit::BusyStores::resetForTesting(kWait); }
  static std::filesystem::path keychainFile() {
    return kit::Keychain::shared().folder() / kit::Keychain::kFileName;
  }

 private:
  std::chrono::milliseconds saved_;
};

}  // namespace testsupport
