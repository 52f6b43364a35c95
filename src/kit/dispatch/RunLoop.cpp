#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "kit/dispatch/Dispatch.h"

namespace kit {

struct RunLoop::Impl : Clock::Observer, std::enable_shared_from_this<RunLoop::Impl> {
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<Task> tasks;
  std::vector<std::shared_ptr<Timer>> timers;
  bool stopRequested = false;
  std::atomic<std::thread::id> owner{};
  std::shared_ptr<Clock> observedClock;

  // Keeps this loop registered with whichever clock is installed now.
  Clock& currentClock() {
    auto c = sharedClock();
    std::lock_guard<std::mutex> guard(mutex);
    if (c != observedClock) {
      if (observedClock) observedClock->removeObserver(shared_from_this());
      c->addObserver(shared_from_this());
      observedClock = c;
    }
    return *c;
  }

  std::optional<Clock::TimePoint> nextDeadline() override {
    std::lock_guard<std::mutex> guard(mutex);
    return earliestLocked();
  }

  std::optional<Clock::TimePoint> earliestLocked() const {
    std::optional<Clock::TimePoint> earliest;
    for (auto& t : timers) {
      if (t->valid_ && (!earliest || t->fireDate_ < *earliest)) earliest = t->fireDate_;
    }
    return earliest;
  }

  void timeChanged() override {
    if (owner.load() == std::this_thread::get_id()) {
      // The clock was advanced on the loop's own thread: fire what fell due right here, so
      // each timer sees its own fire time as now().
      fireDueTimers();
      return;
    }
    std::lock_guard<std::mutex> guard(mutex);
    cv.notify_all();
  }

  bool fireDueTimers() {
    Clock& clk = currentClock();
    const auto now = clk.now();
    std::vector<std::shared_ptr<Timer>> due;
    {
      std::lock_guard<std::mutex> guard(mutex);
      for (auto& t : timers) {
        if (t->valid_ && t->fireDate_ <= now) due.push_back(t);
      }
      std::stable_sort(due.begin(), due.end(),
                       [](const auto& a, const auto& b) { return a->fireDate_ < b->fireDate_; });
    }
    for (auto& t : due) {
      {
        std::lock_guard<std::mutex> guard(mutex);
        if (!t->valid_) continue;
        if (t->repeats_) {
          const auto step = std::max(t->interval_, Clock::Duration(std::chrono::milliseconds(1)));
          while (t->fireDate_ <= now) t->fireDate_ += step;
        } else {
          t->valid_ = false;
        }
      }
      t->callback_(*t);
    }
    pruneInvalid();
    return !due.empty();
  }

  void pruneInvalid() {
    std::lock_guard<std::mutex> guard(mutex);
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->valid_; }),
                 timers.end());
  }

  bool runQueuedTasks() {
    std::deque<Task> batch;
    {
      std::lock_guard<std::mutex> guard(mutex);
      batch.swap(tasks);
    }
    for (auto& task : batch) task();
    return !batch.empty();
  }

  // One pass: timers, tasks; when neither had work, wait for work until `realDeadline`.
  void runOnce(std::optional<std::chrono::steady_clock::time_point> realDeadline) {
    bool worked = fireDueTimers();
    worked = runQueuedTasks() || worked;
    if (worked) return;
    Clock& clk = currentClock();
    std::unique_lock<std::mutex> lock(mutex);
    if (!tasks.empty() || stopRequested) return;
    std::optional<std::chrono::steady_clock::time_point> wake = realDeadline;
    if (auto earliest = earliestLocked()) {
      if (*earliest <= clk.now()) return;
      if (auto real = clk.realTimeOf(*earliest); real && (!wake || *real < *wake)) wake = real;
    }
    if (wake) {
      cv.wait_until(lock, *wake);
    } else {
      cv.wait(lock);
    }
  }
};

RunLoop::RunLoop() : impl_(std::make_shared<Impl>()) {}

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop();  // lives for the whole process; workers may post late
  return *loop;
}

void RunLoop::bindToCurrentThread() { impl_->owner.store(std::this_thread::get_id()); }

bool RunLoop::isCurrentThread() const { return impl_->owner.load() == std::this_thread::get_id(); }

void RunLoop::post(Task task) {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->tasks.push_back(std::move(task));
  impl_->cv.notify_all();
}

void RunLoop::run() {
  bindToCurrentThread();
  {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    impl_->stopRequested = false;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(impl_->mutex);
      if (impl_->stopRequested) break;
    }
    impl_->runOnce(std::nullopt);
  }
}

void RunLoop::stop() {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->stopRequested = true;
  impl_->cv.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
  bindToCurrentThread();
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  while (!pred()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return pred();
    // Short waits: the predicate may turn true on another thread without anything being posted.
    impl_->runOnce(std::min(deadline, now + std::chrono::milliseconds(5)));
  }
  return true;
}

void RunLoop::drain() {
  bindToCurrentThread();
  for (int rounds = 0; rounds < 100000; ++rounds) {
    bool worked = impl_->fireDueTimers();
    worked = impl_->runQueuedTasks() || worked;
    if (!worked) return;
  }
}

void RunLoop::reset() {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->tasks.clear();
  for (auto& t : impl_->timers) t->valid_ = false;
  impl_->timers.clear();
}

size_t RunLoop::pendingTaskCount() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->tasks.size();
}

size_t RunLoop::timerCount() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  size_t n = 0;
  for (auto& t : impl_->timers) n += t->valid_ ? 1 : 0;
  return n;
}

Timer::Timer(Clock::Duration interval, bool repeats, Callback callback, std::any userInfo)
    : interval_(interval),
      repeats_(repeats),
      callback_(std::move(callback)),
      userInfo_(std::move(userInfo)) {}

std::shared_ptr<Timer> Timer::scheduled(Clock::Duration interval, bool repeats, Callback callback,
                                        std::any userInfo) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback), std::move(userInfo));
  auto& impl = *RunLoop::main().impl_;
  Clock& clk = impl.currentClock();
  {
    std::lock_guard<std::mutex> guard(impl.mutex);
    timer->fireDate_ = clk.now() + interval;
    impl.timers.push_back(timer);
    impl.cv.notify_all();
  }
  return timer;
}

void Timer::invalidate() {
  std::lock_guard<std::mutex> guard(RunLoop::main().impl_->mutex);
  valid_ = false;
}

bool Timer::isValid() const {
  std::lock_guard<std::mutex> guard(RunLoop::main().impl_->mutex);
  return valid_;
}

Clock::TimePoint Timer::fireDate() const {
  std::lock_guard<std::mutex> guard(RunLoop::main().impl_->mutex);
  return fireDate_;
}

void Timer::fire() {
  {
    std::lock_guard<std::mutex> guard(RunLoop::main().impl_->mutex);
    if (!valid_) return;
    if (!repeats_) valid_ = false;
  }
  callback_(*this);
}

DelayedCall DelayedCall::after(Clock::Duration delay, Task task) {
  DelayedCall call;
  call.timer_ = Timer::scheduled(delay, false, [task = std::move(task)](Timer&) { task(); });
  return call;
}

void DelayedCall::cancel() {
  if (timer_) timer_->invalidate();
}

bool DelayedCall::pending() const { return timer_ && timer_->isValid(); }

bool isMainThread() { return RunLoop::main().isCurrentThread(); }

}  // namespace kit
