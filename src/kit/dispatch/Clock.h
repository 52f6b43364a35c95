#pragma once
// The clock behind every timer, delayed call and background wait.
// SystemClock follows real time; ManualClock only moves when told to, so tests never sleep.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kit {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  // Told whenever a manual clock moves. Must not call back into the clock.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The next time this observer wants the clock to stop at while advancing, if any.
    virtual std::optional<TimePoint> nextDeadline() { return std::nullopt; }
    virtual void timeChanged() = 0;
  };

  virtual ~Clock() = default;

  // Monotonic time, for timers and time-outs.
  virtual TimePoint now() const = 0;
  // Calendar time, for dates and stored timestamps.
  virtual WallTime wallNow() const = 0;
  // The real instant at which this clock will read `t`; none when only an explicit advance gets there.
  virtual std::optional<TimePoint> realTimeOf(TimePoint t) const = 0;
  // For a run loop with nothing to do before `limit`: a clock that moves only when told jumps to
  // the earliest deadline any observer asks for (or to `limit`), tells its observers, and returns
  // true; a real clock cannot be moved and returns false, so the loop waits for it instead.
  virtual bool skipAhead(TimePoint limit) {
    (void)limit;
    return false;
  }

  void addObserver(const std::shared_ptr<Observer>& observer);
  void removeObserver(const std::shared_ptr<Observer>& observer);

  // Waits on `cv` (with `lock` held on entry and exit) until `pred` holds or this clock reaches
  // `deadline`. Returns pred(). Whoever makes `pred` true must notify `cv` under the same mutex.
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& pred);
  bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
               const std::function<bool()>& pred) {
    return waitUntil(lock, cv, now() + timeout, pred);
  }
  // Blocks the calling (background) thread for `d` of this clock's time.
  void sleepFor(Duration d) { sleepUntil(now() + d); }
  void sleepUntil(TimePoint deadline);

  // Seconds since 1970 of wallNow(), as the app stores timestamps.
  double timeIntervalSince1970() const;

 protected:
  std::vector<std::shared_ptr<Observer>> observersSnapshot() const;

 private:
  mutable std::mutex observersMutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  std::optional<TimePoint> realTimeOf(TimePoint t) const override { return t; }
};

class ManualClock final : public Clock {
 public:
  // Starts at the given calendar time (default 2015-03-05 09:07:00 UTC).
  explicit ManualClock(WallTime start = WallTime(std::chrono::seconds(1425546420)));

  TimePoint now() const override;
  WallTime wallNow() const override;
  std::optional<TimePoint> realTimeOf(TimePoint) const override { return std::nullopt; }
  bool skipAhead(TimePoint limit) override;

  // Moves time forward by `d`, stopping at every deadline an observer asks for on the way. Tests
  // move time with the run loop's fastForward, which runs the main queue between those stops;
  // this is for the clock on its own.
  void advance(Duration d);
  void setWallTime(WallTime t);

 private:
  // One stop: to the earliest observer deadline after now, or to `limit`; returns where it stopped.
  TimePoint stepLocked(TimePoint limit);

  mutable std::mutex mutex_;
  std::mutex advanceMutex_;
  TimePoint now_;
  WallTime wallAtNow_;
};

// The process's clock: SystemClock unless a test or the simulator installs another.
Clock& clock();
std::shared_ptr<Clock> sharedClock();
void setClock(std::shared_ptr<Clock> clock);

template <class Rep, class Period>
constexpr Clock::Duration seconds(std::chrono::duration<Rep, Period> d) {
  return std::chrono::duration_cast<Clock::Duration>(d);
}
inline Clock::Duration secondsF(double s) {
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

}  // namespace kit
