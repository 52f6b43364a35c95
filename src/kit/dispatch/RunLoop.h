#pragma once
// The main run loop: it runs the main queue's tasks and the timers on the thread that runs it,
// and is how tests let time pass.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Queue.h"

namespace kit {

class Timer;

class RunLoop {
 public:
  static RunLoop& main();

  // Makes the calling thread the loop's thread (the "main thread") without running anything.
  void bindToCurrentThread();
  bool isCurrentThread() const;

  void post(Task task);

  // Runs tasks and timers until stop().
  void run();
  void stop();

  // Lets `d` of the clock pass while the loop runs. Every timer and every task on the main queue
  // runs in the order of its due time: a task posted now runs before a timer due later, and a task
  // a timer posts runs before the next timer. A manual clock jumps from one due time to the next;
  // a real one is waited for. fastForward() with no argument runs what is due now and returns.
  // Work that other threads have already posted to the main queue runs as it is found; work still
  // under way on another thread is waited for with runUntil.
  void fastForward(Clock::Duration d = Clock::Duration::zero());
  // Fast-forwards from one due time to the next until neither a task nor a timer is left. False
  // when `limit` of the clock is used up first (a repeating timer never settles); the clock then
  // stands `limit` later.
  [[nodiscard]] bool settle(Clock::Duration limit = std::chrono::minutes(10));
  // Runs tasks and timers, without moving a manual clock, until `pred` holds: for waiting on work
  // on another thread (network, disk). `realTimeout` is a safety net in real time; false when it
  // ran out first.
  bool runUntil(const std::function<bool()>& pred,
                std::chrono::milliseconds realTimeout = std::chrono::seconds(10));
  // Forgets every queued task and timer (between tests).
  void reset();

  size_t pendingTaskCount() const;
  size_t timerCount() const;

  struct Impl;

 private:
  RunLoop();
  // Keeps `timer` on this loop with no handle, to fire once `delay` from now (dispatchAfter).
  void schedule(std::shared_ptr<Timer> timer, Clock::Duration delay);
  friend void dispatchAfter(Clock::Duration delay, Queue& queue, Task task);
  friend class Timer;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kit
