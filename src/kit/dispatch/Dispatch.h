#pragma once
// Queues and the main run loop: UI and state on the main thread, server calls on the global
// queue, results hopping back to the main queue.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/dispatch/Clock.h"

namespace kit {

using Task = std::function<void()>;

class Queue {
 public:
  virtual ~Queue() = default;
  virtual void async(Task task) = 0;
  // Runs `task` on this queue and returns when it has run. Called on the main thread for the
  // main queue, it runs inline.
  virtual void sync(Task task) = 0;
  virtual const std::string& label() const = 0;
};

// The queue of the main run loop; its tasks run on the thread that runs the loop.
Queue& mainQueue();
// The global concurrent queue: a pool that grows while every worker is busy.
Queue& globalQueue();
// A labelled serial queue: its tasks run one at a time, in order, off the main thread.
std::shared_ptr<Queue> makeSerialQueue(std::string label);

// Runs `task` on `queue` once `delay` of the clock has passed.
void dispatchAfter(Clock::Duration delay, Queue& queue, Task task);
void dispatchAfter(Clock::Duration delay, std::shared_ptr<Queue> queue, Task task);

inline void dispatchOnce(std::once_flag& flag, const Task& task) { std::call_once(flag, task); }

bool isMainThread();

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

class TimerHandle;

// A timer on the main run loop. The loop runs it until it is invalidated (a one-shot timer
// invalidates itself after firing) or the handle that scheduled it is dropped.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // Schedules a timer; it stops when the returned handle goes. Keep the handle as a member of
  // whatever the callback works on, and the callback may use that owner freely.
  static TimerHandle scheduled(Clock::Duration interval, bool repeats, Callback callback, std::any userInfo = {});

  void invalidate();
  bool isValid() const;
  const std::any& userInfo() const { return userInfo_; }
  Clock::Duration interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  Clock::TimePoint fireDate() const;
  // Fires now without changing the schedule (a one-shot timer is then invalidated).
  void fire();

  Timer(Clock::Duration interval, bool repeats, Callback callback, std::any userInfo);

 private:
  friend class RunLoop;
  friend struct RunLoop::Impl;
  Clock::Duration interval_;
  bool repeats_;
  Callback callback_;
  std::any userInfo_;
  // Guarded by the run loop's mutex.
  Clock::TimePoint fireDate_{};
  std::uint64_t sequence_ = 0;  // orders timers and tasks that fall due at the same instant
  bool valid_ = true;
};

// Owns a scheduled timer and invalidates it when dropped or given another timer. Move-only; drop
// it on the main thread.
class [[nodiscard]] TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}
  TimerHandle(TimerHandle&& other) noexcept : timer_(std::move(other.timer_)) {}
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      timer_ = std::move(other.timer_);
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { cancel(); }

  // Stops the timer; the handle still shows it (invalid) until it is given another.
  void cancel() {
    if (timer_) timer_->invalidate();
  }
  // Whether the timer will still fire.
  bool isActive() const { return timer_ && timer_->isValid(); }
  explicit operator bool() const { return timer_ != nullptr; }
  Timer* operator->() const { return timer_.get(); }
  Timer* get() const { return timer_.get(); }
  // The timer itself, for readers that only look at it.
  const std::shared_ptr<Timer>& timer() const { return timer_; }

 private:
  std::shared_ptr<Timer> timer_;
};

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
