#include "kit/foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/BusyStores.h"

namespace kit {

namespace {

// How often a waiting holder asks for the lock again.
constexpr std::chrono::milliseconds kPoll{1};

std::function<void()>& busyTryHook() {
  static std::function<void()> hook;
  return hook;
}

bool tryLock(int fd) {
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

// The wait ends at the app clock's deadline or, on a clock that only moves when told, after as long
// in real time.
bool waitForLock(int fd, std::chrono::milliseconds wait) {
  const auto deadline = clock().now() + wait;
  const auto realDeadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    std::this_thread::sleep_for(kPoll);
    if (tryLock(fd)) return true;
    if (errno != EWOULDBLOCK) return false;
    if (clock().now() >= deadline || std::chrono::steady_clock::now() >= realDeadline) return false;
  }
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
                   std::chrono::milliseconds whileBusy) {
  std::error_code ec;
  if (lockFile.has_parent_path()) std::filesystem::create_directories(lockFile.parent_path(), ec);
  const std::string store = lockFile.string();
  const int fd = ::open(store.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (tryLock(fd)) {
    BusyStores::noteFree(store);
    fd_ = fd;
    return;
  }
  if (errno != EWOULDBLOCK) {
    ::close(fd);
    return;
  }
  // Once a wait for it has run out, no other wait starts until a holder gets it at its first try.
  const auto allowed = wait.count() > 0 ? BusyStores::waitFor(store, wait) : std::chrono::milliseconds(0);
  const auto start = std::chrono::steady_clock::now();
  if (allowed.count() > 0 && waitForLock(fd, allowed)) {
    // What it waited counts against a launch's waits.
    BusyStores::noteFree(store, std::min(allowed, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - start)));
    fd_ = fd;
    return;
  }
  if (allowed.count() == 0 && wait.count() > 0 && whileBusy.count() > 0) {
    if (const auto testHook = busyTryHook()) testHook();
    if (waitForLock(fd, std::min(whileBusy, wait))) {
      BusyStores::noteFree(store);
      fd_ = fd;
      return;
    }
  }
  ::close(fd);
  BusyStores::noteBusy(store, allowed);
  busy_ = true;
}

void FileLock::setBusyTryHookForTesting(std::function<void()> hook) { busyTryHook() = std::move(hook); }

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace kit
