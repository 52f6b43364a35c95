#pragma once
// Another process of the app over the same folder, for the length of one piece of work: a fork of
// this one, so it starts from what this process holds in memory, as a second launch would from the
// same files.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// Runs `work` in another process, started once this one is ready too (`alongside` runs here
// meanwhile); true when that process ended well.
inline bool inAnotherProcess(const std::function<void()>& work, const std::function<void()>& alongside = {}) {
  int go[2];
  if (::pipe(go) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    char byte = 0;
    const bool started = ::read(go[0], &byte, 1) == 1;
    if (started) work();
    ::_exit(started ? 0 : 1);
  }
  const bool told = ::write(go[1], "G", 1) == 1;
  if (alongside) alongside();
  int status = 0;
  const bool reaped = ::waitpid(child, &status, 0) == child;
  ::close(go[0]);
  ::close(go[1]);
  return told && reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
