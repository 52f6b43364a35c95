#pragma once
// An exclusive lock on a lock file, shared by every process (and every thread: each holder opens the
// file itself) that takes turns over one store. A holder keeps it only while it reads, changes and
// writes; one that keeps it (a stuck or stopped process) must not stall the others for good, so a
// wait is bounded as BusyStores allows and asks again and again, never blocking: a wait given up on
// leaves no thread behind.

#include <chrono>
#include <filesystem>
#include <functional>

namespace kit {

class FileLock {
 public:
  // Takes the lock on `lockFile` (made, with its folder, when missing; a link is refused). `wait`:
  // how long to wait for another holder (BusyStores may shorten it); zero only tries.
  // `whileBusy`: for a store whose holders keep it only for a moment, how long it is still asked for
  // once it is marked busy (where BusyStores allows only one try): a holder in the middle of its
  // brief turn is waited for rather than taken for the one that hung. At most `wait`; it counts as
  // no wait run out.
  FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
           std::chrono::milliseconds whileBusy = std::chrono::milliseconds(0));
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Called when a lock marked busy is found held at its one try and `whileBusy` lets it be asked
  // again (tests let the other holder go there). Set it only while no other thread takes a lock.
  static void setBusyTryHookForTesting(std::function<void()> hook);
  // Another holder kept the lock past the wait (or the store is marked busy and this only tried).
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

}  // namespace kit
