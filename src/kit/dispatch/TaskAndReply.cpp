/*
 * Enforces the main-thread rules: when built without NDEBUG, a call on the wrong side prints the
 * rule and its `what` to stderr and aborts; otherwise the checks do nothing.
 */
#include "kit/dispatch/TaskAndReply.h"

#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

[[noreturn]] void broken(const char* rule, const char* what) {
  std::fprintf(stderr, "thread rule broken: %s: %s\n", rule, what);
  // Flushed before abort so the message is not lost.
  std::fflush(stderr);
  std::abort();
}

}  // namespace

bool threadRulesChecked() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void requireMainThread(const char* what) {
  if (threadRulesChecked() && !isMainThread()) broken("main thread only", what);
}

void requireOffMainThread(const char* what) {
  if (threadRulesChecked() && isMainThread()) broken("not on the main thread", what);
}

}  // namespace kit
