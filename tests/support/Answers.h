#pragma once
// Waiting for an outcome, never for a while: the answers of the requests on their way come back
// and are handled on the main queue before a test looks, or lets the clock move on. On a loaded
// machine this waits longer; it never passes early.
#include <chrono>

#include "kit/dispatch/Queue.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/ui/ScreenTester.h"

namespace testsupport {

// True once no work is left on the global queue and the main queue is drained; false when
// `limit` of real time passes first (a request the sample service holds back, say).
inline bool answersHandled(kit::ScreenTester& tester, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; }, left)) return false;
    tester.pump(0);
    if (kit::globalQueueTaskCount() == 0 && kit::RunLoop::main().pendingTaskCount() == 0) return true;
  }
}

}  // namespace testsupport
