#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "kit/dispatch/Dispatch.h"

namespace kit {

namespace {

class MainQueue final : public Queue {
 public:
  void async(Task task) override { RunLoop::main().post(wrapMainTask(std::move(task))); }

  void sync(Task task) override {
    if (isMainThread()) {
      task();
      return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    RunLoop::main().post([&] {
      task();
      done.set_value();
    });
    finished.wait();
  }

  const std::string& label() const override { return label_; }

 private:
  std::string label_ = "main";
};

// Grows a worker whenever a task arrives and none is idle, as blocking server calls and
// polling sleeps must not starve each other; idle workers leave after a while.
class GlobalQueue final : public Queue {
 public:
  void async(Task task) override {
    task = wrapWorkerTask(std::move(task));
    std::lock_guard<std::mutex> guard(mutex_);
    tasks_.push_back(std::move(task));
    ++unfinished_;
    // A woken worker counts as idle until it has taken a task, so compare the queued tasks with
    // the idle workers: two tasks posted together must not both go to the one idle worker.
    if (tasks_.size() > static_cast<size_t>(idle_) && threads_ < kMaxThreads) {
      ++threads_;
      std::thread([this] { work(); }).detach();
    } else {
      cv_.notify_one();
    }
  }

  void sync(Task task) override { task(); }

  const std::string& label() const override { return label_; }

  size_t unfinished() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return unfinished_;
  }

 private:
  static constexpr int kMaxThreads = 64;

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (tasks_.empty()) {
        ++idle_;
        bool woke = cv_.wait_for(lock, std::chrono::seconds(30), [this] { return !tasks_.empty(); });
        --idle_;
        if (!woke) {
          --threads_;
          return;
        }
      }
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task held goes before it counts as finished
      lock.lock();
      --unfinished_;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  size_t unfinished_ = 0;
  int idle_ = 0;
  int threads_ = 0;
  std::string label_ = "global";
};

class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
 public:
  explicit SerialQueue(std::string label) : label_(std::move(label)) {}

  void async(Task task) override {
    task = wrapWorkerTask(std::move(task));
    std::lock_guard<std::mutex> guard(mutex_);
    tasks_.push_back(std::move(task));
    if (!running_) {
      running_ = true;
      globalQueue().async([self = shared_from_this()] { self->drain(); });
    }
  }

  void sync(Task task) override {
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
      task();
      done.set_value();
    });
    finished.wait();
  }

  const std::string& label() const override { return label_; }

 private:
  void drain() {
    for (;;) {
      Task task;
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (tasks_.empty()) {
          running_ = false;
          return;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::string label_;
  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool running_ = false;
};

// Holds delayed calls for queues other than the main one. A thread waits for real time; a clock
// moved by hand hands each call to its queue during the move itself, so a fast-forward past a
// call's time finds it already queued.
class DelayScheduler {
 public:
  static DelayScheduler& shared() {
    static DelayScheduler* scheduler = new DelayScheduler();  // process lifetime, like its thread
    return *scheduler;
  }

  void schedule(Clock::Duration delay, std::shared_ptr<Queue> queue, Queue* plain, Task task) {
    auto clk = sharedClock();
    watch(clk);
    std::lock_guard<std::mutex> guard(mutex_);
    items_.emplace(clk->now() + delay, Item{std::move(queue), plain, std::move(task), clk});
    changed_ = true;
    cv_.notify_all();
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
  }

 private:
  struct Item {
    std::shared_ptr<Queue> queue;
    Queue* plain;
    Task task;
    std::shared_ptr<Clock> clock;
  };

  // Stops a moving clock at each call's time and releases the calls that fell due.
  class Hook final : public Clock::Observer {
   public:
    Hook(DelayScheduler& owner, const Clock* clock) : owner_(owner), clock_(clock) {}
    std::optional<Clock::TimePoint> nextDeadline() override { return owner_.earliestFor(clock_); }
    void timeChanged() override { owner_.releaseDue(); }

   private:
    DelayScheduler& owner_;
    const Clock* clock_;
  };

  void watch(const std::shared_ptr<Clock>& clk) {
    std::lock_guard<std::mutex> guard(hookMutex_);
    if (hookedClock_ == clk) return;
    if (hookedClock_ && hook_) hookedClock_->removeObserver(hook_);
    hook_ = std::make_shared<Hook>(*this, clk.get());
    clk->addObserver(hook_);
    hookedClock_ = clk;
  }

  std::optional<Clock::TimePoint> earliestFor(const Clock* clk) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [due, item] : items_) {
      if (item.clock.get() == clk) return due;
    }
    return std::nullopt;
  }

  // Takes the calls whose time has come off the list (with mutex_ held).
  std::vector<Item> takeDueLocked() {
    std::vector<Item> ready;
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->first <= it->second.clock->now()) {
        ready.push_back(std::move(it->second));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
    return ready;
  }

  static void deliver(std::vector<Item>& ready) {
    for (auto& item : ready) {
      Queue& target = item.queue ? *item.queue : *item.plain;
      target.async(std::move(item.task));
    }
  }

  void releaseDue() {
    std::vector<Item> ready;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ready = takeDueLocked();
      if (!ready.empty()) {
        changed_ = true;
        cv_.notify_all();
      }
    }
    deliver(ready);
  }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (items_.empty()) {
        cv_.wait(lock, [this] { return changed_; });
        changed_ = false;
        continue;
      }
      auto first = items_.begin();
      auto clk = first->second.clock;
      const auto due = first->first;
      changed_ = false;
      clk->waitUntil(lock, cv_, due, [this] { return changed_; });
      std::vector<Item> ready = takeDueLocked();
      lock.unlock();
      deliver(ready);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::multimap<Clock::TimePoint, Item> items_;
  bool changed_ = false;
  bool started_ = false;
  std::mutex hookMutex_;
  std::shared_ptr<Clock> hookedClock_;
  std::shared_ptr<Hook> hook_;
};

}  // namespace

Queue& mainQueue() {
  static MainQueue* queue = new MainQueue();
  return *queue;
}

namespace {
GlobalQueue& theGlobalQueue() {
  static GlobalQueue* queue = new GlobalQueue();
  return *queue;
}
}  // namespace

Queue& globalQueue() { return theGlobalQueue(); }

size_t globalQueueTaskCount() { return theGlobalQueue().unfinished(); }

std::shared_ptr<Queue> makeSerialQueue(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

void dispatchAfter(Clock::Duration delay, Queue& queue, Task task) {
  if (&queue == &mainQueue()) {
    // On the run loop, so it runs in due order with the timers and tasks there.
    auto timer = std::make_shared<Timer>(
        delay, false, [task = wrapMainTask(std::move(task))](Timer&) { task(); }, std::any{});
    RunLoop::main().schedule(std::move(timer), delay);
    return;
  }
  DelayScheduler::shared().schedule(delay, nullptr, &queue, wrapWorkerTask(std::move(task)));
}

void dispatchAfter(Clock::Duration delay, std::shared_ptr<Queue> queue, Task task) {
  if (queue.get() == &mainQueue()) {
    dispatchAfter(delay, mainQueue(), std::move(task));
    return;
  }
  DelayScheduler::shared().schedule(delay, std::move(queue), nullptr, wrapWorkerTask(std::move(task)));
}

namespace {

enum class Wrapped { workerTask, mainTask };

// What the app installs for each kind of work (set from other libraries' start-up, so made on first use).
std::atomic<WorkerTaskWrapper>& installedWrapper(Wrapped kind) {
  static std::atomic<WorkerTaskWrapper> wrappers[2];
  return wrappers[static_cast<int>(kind)];
}

Task wrapWith(Wrapped kind, Task task) {
  const WorkerTaskWrapper wrapper = installedWrapper(kind).load();
  return wrapper && task ? wrapper(std::move(task)) : task;
}

}  // namespace

void setWorkerTaskWrapper(WorkerTaskWrapper wrapper) { installedWrapper(Wrapped::workerTask).store(wrapper); }
Task wrapWorkerTask(Task task) { return wrapWith(Wrapped::workerTask, std::move(task)); }

void setMainTaskWrapper(WorkerTaskWrapper wrapper) { installedWrapper(Wrapped::mainTask).store(wrapper); }
Task wrapMainTask(Task task) { return wrapWith(Wrapped::mainTask, std::move(task)); }

}  // namespace kit
