#pragma once
// An exclusive lock on a lock file, shared by every process (and every thread: each holder opens the
// file itself) that takes turns over one store. A holder keeps it only while it reads, changes and
// writes; one that keeps it (a stuck or stopped process) must not stall the others for good, so a
// wait is bounded as BusyStores allows and asks again and again, never blocking: a wait given up on
// leaves no thread behind.

#include <chrono>
#include <filesystem>

namespace kit {

class FileLock {
 public:
  // Takes the lock on `lockFile` (made, with its folder, when missing; a link is refused). `wait`:
  // how long to wait for another holder (BusyStores may shorten it); zero only tries.
  FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Another holder kept the lock past the wait (or the store is marked busy and this only tried).
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

}  // namespace kit
