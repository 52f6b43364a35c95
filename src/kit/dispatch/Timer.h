#pragma once
// Timers on the main run loop, and the handle that stops one when it goes.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/RunLoop.h"

namespace kit {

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

}  // namespace kit
