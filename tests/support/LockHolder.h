#pragma once
// Another process that holds a store's lock until told to let go, as a hung process would: an
// exclusive flock on a lock file, or an exclusive SQLite transaction on a database file. The lock
// is held once the constructor returns; release() (or the destructor) lets go and reaps the process.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {

class LockHolder {
 public:
  enum class Kind { flock, sqlite };
  // Where SQLite's locks stand in a database file.
  static constexpr off_t kSqlitePendingByte = 0x40000000;
  static constexpr off_t kSqliteSharedSize = 510;

  LockHolder(const std::filesystem::path& file, Kind kind) {
    int locked[2];
    if (::pipe(locked) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Only the two pipe ends stay open: an inherited descriptor holding the same flock would
      // keep the lock from this process itself, and an inherited write end of the release pipe
      // would keep it waiting after the test process is gone.
      for (int fd = 3; fd < 4096; ++fd)
        if (fd != locked[1] && fd != release_[0]) ::close(fd);
      char byte = 'L';
      // The test process may itself hold the store for a moment (a read on a worker queue): try
      // for a while rather than fail or block for good.
      bool held = false;
      if (kind == Kind::flock) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
        held = fd >= 0 && retried([fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; });
      } else {
        // An exclusive SQLite lock is a write lock on the lock bytes of the file (pending, reserved
        // and the shared range): taken with calls that are safe in a fork of a threaded process,
        // where SQLite's own (which allocate) may hang on a lock another thread held.
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock bytes {};
        bytes.l_type = F_WRLCK;
        bytes.l_whence = SEEK_SET;
        bytes.l_start = kSqlitePendingByte;
        bytes.l_len = 2 + kSqliteSharedSize;
        held = fd >= 0 && retried([fd, &bytes] { return ::fcntl(fd, F_SETLK, &bytes) == 0; });
      }
      if (!held) ::_exit(3);
      if (::write(locked[1], &byte, 1) != 1) ::_exit(4);
      ::read(release_[0], &byte, 1);  // until told, or until the test process is gone
      ::_exit(0);
    }
    // Closed before reading, so a holder that gave up reads as end of file rather than a hang.
    // (The read end of the release pipe stays open here, so telling a holder that already ended
    // raises no SIGPIPE.)
    ::close(locked[1]);
    char byte = 0;
    const bool ok = ::read(locked[0], &byte, 1) == 1;
    ::close(locked[0]);
    if (!ok) {
      release();
      throw std::runtime_error("the holder could not take the lock");
    }
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Lets go of the lock; true when the holder ended as planned.
  bool release() {
    if (pid_ <= 0) return true;
    const bool wrote = ::write(release_[1], "R", 1) == 1;
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    ::close(release_[0]);
    ::close(release_[1]);
    return wrote && reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // Up to ten seconds of tries, with calls safe in a fork.
  template <class Take>
  static bool retried(Take take) {
    for (int tries = 0; tries < 1000; ++tries) {
      if (take()) return true;
      ::usleep(10000);
    }
    return false;
  }

  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

}  // namespace testsupport
