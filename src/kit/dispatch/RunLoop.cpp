#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/dispatch/Dispatch.h"

namespace kit {

struct RunLoop::Impl : Clock::Observer, std::enable_shared_from_this<RunLoop::Impl> {
  struct Posted {
    Task task;
    Clock::TimePoint postedAt;
    std::uint64_t sequence;
  };

  // Work runs one item at a time at one instant; past this many, the instant yields (a task that
  // keeps posting itself must not hang the loop).
  static constexpr int kMaxItemsPerInstant = 100000;

  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<Posted> tasks;
  std::vector<std::shared_ptr<Timer>> timers;
  std::uint64_t nextSequence = 0;
  bool stopRequested = false;
  std::atomic<std::thread::id> owner{};
  std::shared_ptr<Clock> observedClock;
  int forwarding = 0;  // fastForward calls in progress on the loop's thread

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
      // The clock was moved by hand on the loop's own thread outside a fast-forward: run what
      // fell due right here, so each timer sees its own fire time as now(). Inside a fast-forward
      // the forward itself runs it.
      if (forwarding == 0) runReady(currentClock());
      return;
    }
    std::lock_guard<std::mutex> guard(mutex);
    cv.notify_all();
  }

  void post(Task task, Clock::TimePoint at) {
    std::lock_guard<std::mutex> guard(mutex);
    tasks.push_back(Posted{std::move(task), at, nextSequence++});
    cv.notify_all();
  }

  void schedule(const std::shared_ptr<Timer>& timer, Clock::TimePoint fireDate) {
    std::lock_guard<std::mutex> guard(mutex);
    timer->fireDate_ = fireDate;
    timer->sequence_ = nextSequence++;
    timers.push_back(timer);
    cv.notify_all();
  }

  // Runs the one item due first at `now`: the oldest task or the earliest due timer, whichever
  // fell due earlier (posting order breaks ties). False when nothing is due.
  bool runOne(Clock::TimePoint now) {
    Task task;
    std::shared_ptr<Timer> timer;
    {
      std::lock_guard<std::mutex> guard(mutex);
      Timer* best = nullptr;
      for (auto& t : timers) {
        if (!t->valid_ || t->fireDate_ > now) continue;
        if (!best || std::tie(t->fireDate_, t->sequence_) < std::tie(best->fireDate_, best->sequence_)) {
          best = t.get();
        }
      }
      if (!tasks.empty()) {
        // A task is due when it was posted; one posted under another clock counts as due now.
        const Clock::TimePoint taskDue = std::min(tasks.front().postedAt, now);
        if (!best || std::tie(taskDue, tasks.front().sequence) < std::tie(best->fireDate_, best->sequence_)) {
          task = std::move(tasks.front().task);
          tasks.pop_front();
        }
      }
      if (!task && best) {
        timer = best->shared_from_this();
        if (timer->repeats_) {
          const auto step = std::max(timer->interval_, Clock::Duration(std::chrono::milliseconds(1)));
          while (timer->fireDate_ <= now) timer->fireDate_ += step;
          timer->sequence_ = nextSequence++;
        } else {
          timer->valid_ = false;
        }
      }
    }
    if (task) {
      task();
      return true;
    }
    if (timer) {
      timer->callback_(*timer);
      return true;
    }
    return false;
  }

  // Runs everything due at the clock's present instant, in due order, including what that work
  // posts for now. Returns how many items ran.
  int runReady(Clock& clk) {
    int ran = 0;
    while (ran < kMaxItemsPerInstant && runOne(clk.now())) ++ran;
    pruneInvalid();
    return ran;
  }

  void pruneInvalid() {
    std::lock_guard<std::mutex> guard(mutex);
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->valid_; }),
                 timers.end());
  }

  // With nothing due, waits in real time for a posted task, the next timer, the clock reaching
  // `until`, or `realCap`, whichever comes first.
  void waitForWork(Clock& clk, std::optional<Clock::TimePoint> until,
                   std::optional<std::chrono::steady_clock::time_point> realCap) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!tasks.empty() || stopRequested) return;
    std::optional<Clock::TimePoint> next = earliestLocked();
    if (until && (!next || *until < *next)) next = until;
    std::optional<std::chrono::steady_clock::time_point> wake = realCap;
    if (next) {
      if (*next <= clk.now()) return;
      auto real = clk.realTimeOf(*next);
      // A clock nobody moves by hand and that cannot say when it gets there: look again soon.
      if (!real) real = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
      if (!wake || *real < *wake) wake = real;
    }
    if (wake) {
      cv.wait_until(lock, *wake);
    } else {
      cv.wait(lock);
    }
  }

  bool idle() const {
    std::lock_guard<std::mutex> guard(mutex);
    return tasks.empty() && !earliestLocked();
  }
};

namespace {
struct Forwarding {
  explicit Forwarding(int& depth) : depth_(depth) { ++depth_; }
  ~Forwarding() { --depth_; }
  int& depth_;
};
}  // namespace

RunLoop::RunLoop() : impl_(std::make_shared<Impl>()) {}

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop();  // lives for the whole process; workers may post late
  return *loop;
}

void RunLoop::bindToCurrentThread() { impl_->owner.store(std::this_thread::get_id()); }

bool RunLoop::isCurrentThread() const { return impl_->owner.load() == std::this_thread::get_id(); }

void RunLoop::post(Task task) {
  const auto at = sharedClock()->now();  // read before the loop's lock: the clock locks too
  impl_->post(std::move(task), at);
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
    Clock& clk = impl_->currentClock();
    if (impl_->runReady(clk) == 0) impl_->waitForWork(clk, std::nullopt, std::nullopt);
  }
}

void RunLoop::stop() {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->stopRequested = true;
  impl_->cv.notify_all();
}

void RunLoop::fastForward(Clock::Duration d) {
  bindToCurrentThread();
  Forwarding forwarding(impl_->forwarding);
  Clock& clk = impl_->currentClock();
  const auto target = clk.now() + std::max(d, Clock::Duration::zero());
  impl_->runReady(clk);
  while (clk.now() < target) {
    if (!clk.skipAhead(target)) impl_->waitForWork(clk, target, std::nullopt);
    impl_->runReady(clk);
  }
}

bool RunLoop::settle(Clock::Duration limit) {
  bindToCurrentThread();
  Clock& clk = impl_->currentClock();
  const auto deadline = clk.now() + std::max(limit, Clock::Duration::zero());
  // Work that keeps posting itself at one instant never lets the clock reach the limit.
  for (int rounds = 0; rounds < 10000; ++rounds) {
    {
      Forwarding forwarding(impl_->forwarding);
      if (impl_->runReady(clk) >= Impl::kMaxItemsPerInstant) return false;
    }
    std::optional<Clock::TimePoint> next;
    {
      std::lock_guard<std::mutex> guard(impl_->mutex);
      if (!impl_->tasks.empty()) continue;  // still posting at this instant
      next = impl_->earliestLocked();
    }
    if (!next) return true;
    const auto now = clk.now();
    if (*next > deadline) {
      fastForward(deadline - now);
      return impl_->idle();
    }
    fastForward(std::max(*next - now, Clock::Duration::zero()));
  }
  return false;
}

bool RunLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
  bindToCurrentThread();
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  while (!pred()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return pred();
    Clock& clk = impl_->currentClock();
    if (impl_->runReady(clk) > 0) continue;
    // Short waits: the predicate may turn true on another thread without anything being posted.
    impl_->waitForWork(clk, std::nullopt, std::min(deadline, now + std::chrono::milliseconds(5)));
  }
  return true;
}

void RunLoop::schedule(std::shared_ptr<Timer> timer, Clock::Duration delay) {
  Clock& clk = impl_->currentClock();
  impl_->schedule(timer, clk.now() + delay);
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

TimerHandle Timer::scheduled(Clock::Duration interval, bool repeats, Callback callback, std::any userInfo) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback), std::move(userInfo));
  auto& impl = *RunLoop::main().impl_;
  Clock& clk = impl.currentClock();
  impl.schedule(timer, clk.now() + interval);
  return TimerHandle(std::move(timer));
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
  call.timer_ = Timer::scheduled(delay, false, [task = wrapMainTask(std::move(task))](Timer&) { task(); });
  return call;
}

bool isMainThread() { return RunLoop::main().isCurrentThread(); }

}  // namespace kit
