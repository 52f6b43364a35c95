// The writers' lock one store's processes take turns with: a holder that keeps it past the wait
// marks the store busy, and a store whose holders keep it only for a moment is still asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileLock.h"
#include "support/LockHolder.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::BusyStores::resetForTesting(); }
  void TearDown() override {
    kit::FileLock::setBusyTryHookForTesting({});
    kit::BusyStores::resetForTesting();
  }
  // Another process keeps the lock past a wait: the store is marked busy.
  void markBusyByAHungHolder() {
    testsupport::LockHolder hung(lockFile, testsupport::LockHolder::Kind::flock);
    const kit::FileLock waited(lockFile, 20ms);
    ASSERT_FALSE(waited.held());
    ASSERT_TRUE(waited.busy());
    ASSERT_TRUE(kit::BusyStores::isBusy(lockFile.string()));
  }

  testsupport::TempDir dir;
  const std::filesystem::path lockFile = dir / "store.lock";
};

TEST_F(FileLockTest, AFreeLockIsTakenAndLetGoWithItsHolder) {
  {
    const kit::FileLock first(lockFile, 0ms);
    ASSERT_TRUE(first.held());
    const kit::FileLock second(lockFile, 0ms);
    EXPECT_FALSE(second.held()) << "one holder at a time, also within one process";
    EXPECT_TRUE(second.busy());
  }
  kit::BusyStores::resetForTesting();
  const kit::FileLock again(lockFile, 0ms);
  EXPECT_TRUE(again.held());
}

// Once a wait has run out, a store is only tried: a hung holder does not stall every later call.
// A store whose holders keep it only for a moment (a rename) is still asked for a while, so another
// process's brief turn is waited for: it lets go there, and the lock is had.
TEST_F(FileLockTest, AStoreMarkedBusyIsStillAskedForWhenItsHoldersKeepItBriefly) {
  markBusyByAHungHolder();
  if (HasFatalFailure()) return;
  const int runOut = kit::BusyStores::waitsRunOut();
  for (const bool brief : {false, true}) {
    SCOPED_TRACE(brief ? "holders keep it briefly" : "any store");
    auto other = std::make_unique<testsupport::LockHolder>(lockFile, testsupport::LockHolder::Kind::flock);
    bool askedAgain = false;
    kit::FileLock::setBusyTryHookForTesting([&] {
      askedAgain = true;
      other.reset();  // the other process's turn ends while this one asks
    });
    const kit::FileLock lock(lockFile, 500ms, brief ? 500ms : 0ms);
    kit::FileLock::setBusyTryHookForTesting({});
    EXPECT_EQ(lock.held(), brief);
    EXPECT_EQ(askedAgain, brief);
    EXPECT_EQ(kit::BusyStores::isBusy(lockFile.string()), !brief);
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), runOut) << "no wait ran out: the store was only tried";
  }
}

}  // namespace
