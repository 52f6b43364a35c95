#include "kit/dispatch/Clock.h"

#include <algorithm>
#include <atomic>

namespace kit {

void Clock::addObserver(const std::shared_ptr<Observer>& observer) {
  std::lock_guard<std::mutex> guard(observersMutex_);
  observers_.push_back(observer);
}

void Clock::removeObserver(const std::shared_ptr<Observer>& observer) {
  std::lock_guard<std::mutex> guard(observersMutex_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::vector<std::shared_ptr<Clock::Observer>> Clock::observersSnapshot() const {
  std::lock_guard<std::mutex> guard(observersMutex_);
  return observers_;
}

namespace {

// Wakes one waiter when the clock moves. Detached before the waiter's stack frame goes away;
// the waker may still be held by a snapshot, so it checks its flag under its own lock.
class Waker final : public Clock::Observer {
 public:
  Waker(std::mutex& userMutex, std::condition_variable& cv, Clock::TimePoint deadline)
      : userMutex_(&userMutex), cv_(&cv), deadline_(deadline) {}

  std::optional<Clock::TimePoint> nextDeadline() override { return deadline_; }

  void timeChanged() override {
    std::lock_guard<std::mutex> self(mutex_);
    if (detached_) return;
    // Taking the waiter's mutex means it is either before its check or inside wait().
    std::lock_guard<std::mutex> user(*userMutex_);
    cv_->notify_all();
  }

  void detach() {
    std::lock_guard<std::mutex> self(mutex_);
    detached_ = true;
  }

 private:
  std::mutex mutex_;
  bool detached_ = false;
  std::mutex* userMutex_;
  std::condition_variable* cv_;
  Clock::TimePoint deadline_;
};

}  // namespace

bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                      const std::function<bool()>& pred) {
  if (pred()) return true;
  auto waker = std::make_shared<Waker>(*lock.mutex(), cv, deadline);
  lock.unlock();
  addObserver(waker);
  lock.lock();
  while (!pred() && now() < deadline) {
    if (auto real = realTimeOf(deadline)) {
      cv.wait_until(lock, *real);
    } else {
      cv.wait(lock);
    }
  }
  bool result = pred();
  lock.unlock();
  waker->detach();
  removeObserver(waker);
  lock.lock();
  return result;
}

void Clock::sleepUntil(TimePoint deadline) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  waitUntil(lock, cv, deadline, [] { return false; });
}

double Clock::timeIntervalSince1970() const {
  return std::chrono::duration<double>(wallNow().time_since_epoch()).count();
}

ManualClock::ManualClock(WallTime start) : now_(TimePoint(std::chrono::hours(1))), wallAtNow_(start) {}

Clock::TimePoint ManualClock::now() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return now_;
}

Clock::WallTime ManualClock::wallNow() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return wallAtNow_;
}

void ManualClock::setWallTime(WallTime t) {
  std::lock_guard<std::mutex> guard(mutex_);
  wallAtNow_ = t;
}

Clock::TimePoint ManualClock::stepLocked(TimePoint limit) {
  auto observers = observersSnapshot();
  const TimePoint current = now();
  TimePoint next = limit;
  for (auto& o : observers) {
    if (auto deadline = o->nextDeadline(); deadline && *deadline > current && *deadline < next) {
      next = *deadline;
    }
  }
  if (next < current) next = current;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    wallAtNow_ += std::chrono::duration_cast<WallTime::duration>(next - now_);
    now_ = next;
  }
  for (auto& o : observers) o->timeChanged();
  return next;
}

bool ManualClock::skipAhead(TimePoint limit) {
  std::lock_guard<std::mutex> advancing(advanceMutex_);
  stepLocked(limit);
  return true;
}

void ManualClock::advance(Duration d) {
  std::lock_guard<std::mutex> advancing(advanceMutex_);
  const TimePoint target = now() + d;
  while (stepLocked(target) < target) {
  }
}

namespace {
std::mutex clockMutex;
// Never destroyed, like the clocks it holds: work on other threads may still read the clock while
// the process ends.
std::shared_ptr<Clock>& clockSlot() {
  static auto* slot = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *slot;
}
}  // namespace

std::shared_ptr<Clock> sharedClock() {
  std::lock_guard<std::mutex> guard(clockMutex);
  return clockSlot();
}

Clock& clock() {
  // Installed clocks live for the rest of the process (see setClock), so a reference is safe.
  return *sharedClock();
}

void setClock(std::shared_ptr<Clock> c) {
  // Replaced clocks stay alive for late readers.
  static auto* retired = new std::vector<std::shared_ptr<Clock>>;
  std::lock_guard<std::mutex> guard(clockMutex);
  retired->push_back(clockSlot());
  clockSlot() = std::move(c);
}

}  // namespace kit
