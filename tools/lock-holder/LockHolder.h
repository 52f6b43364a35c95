#pragma once
// Another process that holds a store's lock until told to let go, as a hung process would: an
// exclusive flock on a lock file, or an exclusive SQLite transaction on a database file. The lock
// is held once the constructor returns; release() (or the destructor) lets go and reaps the process.
#include <sys/types.h>

#include <filesystem>

namespace lockholder {

class LockHolder {
 public:
  enum class Kind { flock, sqlite };
  // Where SQLite's locks stand in a database file.
  static constexpr off_t kSqlitePendingByte = 0x40000000;
  static constexpr off_t kSqliteSharedSize = 510;

  // Throws std::runtime_error when the lock cannot be taken (within ten seconds of tries).
  LockHolder(const std::filesystem::path& file, Kind kind);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Lets go of the lock; true when the holder ended as planned.
  bool release();

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

}  // namespace lockholder
