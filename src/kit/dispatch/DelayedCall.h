#pragma once
// A cancellable delayed call on the main run loop.

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Queue.h"
#include "kit/dispatch/Timer.h"

namespace kit {

// A delayed call on the main run loop that is cancelled when dropped: keep it as a member of what
// the call works on. For a call nobody needs to cancel, use dispatchAfter.
class [[nodiscard]] DelayedCall {
 public:
  DelayedCall() = default;
  DelayedCall(DelayedCall&&) noexcept = default;
  DelayedCall& operator=(DelayedCall&&) noexcept = default;  // cancels the call it held

  static DelayedCall after(Clock::Duration delay, Task task);
  void cancel() { timer_.cancel(); }
  bool pending() const { return timer_.isActive(); }

 private:
  TimerHandle timer_;
};

}  // namespace kit
