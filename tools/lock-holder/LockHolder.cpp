#include "LockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace lockholder {

namespace {

// Up to ten seconds of tries, with calls safe in a fork.
template <class Take>
bool retried(Take take) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (take()) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace

LockHolder::LockHolder(const std::filesystem::path& file, Kind kind) {
  int locked[2];
  if (::pipe(locked) != 0) throw std::runtime_error("pipe");
  if (::pipe(release_) != 0) {
    ::close(locked[0]);
    ::close(locked[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    for (int fd : {locked[0], locked[1], release_[0], release_[1]}) ::close(fd);
    throw std::runtime_error("fork");
  }
  if (pid_ == 0) {
    // Only the two pipe ends stay open: an inherited descriptor holding the same flock would
    // keep the lock from this process itself, and an inherited write end of the release pipe
    // would keep it waiting after the parent process is gone.
    for (int fd = 3; fd < 4096; ++fd)
      if (fd != locked[1] && fd != release_[0]) ::close(fd);
    char byte = 'L';
    // The parent may itself hold the store for a moment (a read on a worker queue): try for a
    // while rather than fail or block for good.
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
    [[maybe_unused]] const auto told = ::read(release_[0], &byte, 1);  // until told, or the parent is gone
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

LockHolder::~LockHolder() { release(); }

bool LockHolder::release() {
  if (pid_ <= 0) return true;
  const bool wrote = ::write(release_[1], "R", 1) == 1;
  int status = 0;
  const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
  pid_ = -1;
  ::close(release_[0]);
  ::close(release_[1]);
  return wrote && reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lockholder
