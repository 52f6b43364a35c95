/*
 * Tests a serial task runner. Tasks appended to a QueuedAsyncTaskHelper run one at a time, in
 * arrival order. Tasks equal by isEqual to one waiting or running are dropped. Removing a waiting
 * task stops it, while removing the running one only asks it to stop. executeOnOriginalThread
 * posts callbacks to the queue the runner was made for. Each test logs task events into a Journal
 * and holds the queue still with a blocking first task, then releases it and spins the main run
 * loop until the expected event appears.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/modules/tasks/QueuedAsyncTaskHelper.h"
#include "support/TestSupport.h"

using orbitra::QueuedAsyncTask;
using orbitra::QueuedAsyncTaskHelper;

namespace {

// What the tasks of one test did, in order, and whether two ever ran at once.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  // Counts tasks currently inside run(); a task entering while the count is nonzero sets
  // overlapped, which is how concurrent runs are caught.
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  // Guarded by mutex; blocking tasks wait on changed until this turns true.
  bool released = false;

  void add(const std::string& event) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(event);
    // Every event also wakes blocked tasks, but their wait predicate sends them back to sleep
    // unless the journal is released or they were stopped.
    changed.notify_all();
  }
  // Returns a copy taken under the lock, so tests can compare it while tasks are still appending.
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> guard(mutex);
    return events;
  }
  void release() {
    std::lock_guard<std::mutex> guard(mutex);
    released = true;
    changed.notify_all();
  }
};

// A task named by its file; tasks with the same file are the same work. A blocking task waits
// until the journal is released.
class NamedTask : public QueuedAsyncTask {
 public:
  NamedTask(Journal& journal, std::string name, bool blocks = false) : journal_(journal), blocks_(blocks) {
    // mFile is the base-class field that isEqual compares, so the name alone decides which tasks
    // count as duplicates.
    mFile = std::move(name);
  }
  void run() override {
    // fetch_add returns the previous count: nonzero means another task was already inside run().
    if (journal_.running.fetch_add(1) != 0) journal_.overlapped = true;
    journal_.add("run " + mFile);
    if (blocks_) {
      std::unique_lock<std::mutex> lock(journal_.mutex);
      // stop() sets stopped_ before add() locks the mutex and notifies, so the wake-up cannot be
      // lost. That lets a removed running task end without release().
      journal_.changed.wait(lock, [&] { return journal_.released || stopped_.load(); });
    }
    // The count drops before "end" is logged, so a task started after that event never sees this
    // one as still running.
    journal_.running.fetch_sub(1);
    journal_.add("end " + mFile);
  }
  void stop() override {
    stopped_ = true;
    journal_.add("stop " + mFile);
  }
  bool isEqual(const QueuedAsyncTask& other) const override { return mFile == other.mFile; }

 private:
  Journal& journal_;
  bool blocks_;
  std::atomic<bool> stopped_{false};
};

bool contains(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

TEST(QueuedTasks, TasksRunOneAfterAnotherInArrivalOrder) {
  testsupport::ManualTime time;
  Journal journal;
  auto runner = QueuedAsyncTaskHelper::make();
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "a", true));
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "b"));
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "c"));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return contains(journal.snapshot(), "run a"); }));
  // Lets pending main-loop work run first, so the check below would see b or c if either had
  // started too early.
  kit::RunLoop::main().fastForward();
  // While the first task works, the others wait.
  EXPECT_EQ(journal.snapshot(), std::vector<std::string>{"run a"});
  EXPECT_EQ(runner->waitingCount(), 2u);
  EXPECT_EQ(runner->runningTask()->mFile, "a");

  journal.release();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return contains(journal.snapshot(), "end c"); }));
  EXPECT_EQ(journal.snapshot(),
            (std::vector<std::string>{"run a", "end a", "run b", "end b", "run c", "end c"}));
  EXPECT_FALSE(journal.overlapped);
  // Waits until the runner is idle so no task still touches the Journal when it goes out of scope.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !runner->runningTask(); }));
}

TEST(QueuedTasks, DuplicatesOfWaitingAndRunningTasksAreDropped) {
  testsupport::ManualTime time;
  Journal journal;
  auto runner = QueuedAsyncTaskHelper::make();
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "a", true));
  // Waiting until a is running makes the later duplicate "a" compare against the running task
  // rather than a waiting one.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return runner->runningTask() != nullptr; }));
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "b"));
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "b"));
  // Equal to the running task: not queued again, but a check is still scheduled.
  runner->appendQueuedAsyncTask(std::make_shared<NamedTask>(journal, "a"));
  runner->appendQueuedAsyncTask(nullptr);
  // Only the first b waits: the second b, the duplicate a and the null task were all dropped.
  EXPECT_EQ(runner->waitingCount(), 1u);
  journal.release();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return contains(journal.snapshot(), "end b"); }));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !runner->runningTask(); }));
  EXPECT_EQ(journal.snapshot(), (std::vector<std::string>{"run a", "end a", "run b", "end b"}));
}

TEST(QueuedTasks, RemovingStopsOnlyThatTask) {
  testsupport::ManualTime time;
  Journal journal;
  auto runner = QueuedAsyncTaskHelper::make();
  auto running = std::make_shared<NamedTask>(journal, "a", true);
  auto waiting = std::make_shared<NamedTask>(journal, "b");
  auto other = std::make_shared<NamedTask>(journal, "c");
  runner->appendQueuedAsyncTask(running);
  runner->appendQueuedAsyncTask(waiting);
  runner->appendQueuedAsyncTask(other);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return contains(journal.snapshot(), "run a"); }));

  EXPECT_TRUE(runner->removeQueuedAsyncTask(waiting));
  // Removing a task already removed, or a null one, reports false.
  EXPECT_FALSE(runner->removeQueuedAsyncTask(waiting));
  EXPECT_FALSE(runner->removeQueuedAsyncTask(nullptr));
  EXPECT_EQ(runner->waitingCount(), 1u);
  // The running task is asked to stop; it stays the running task until its work returns.
  EXPECT_FALSE(runner->removeQueuedAsyncTask(running));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return contains(journal.snapshot(), "end c"); }));
  EXPECT_EQ(journal.snapshot(),
            (std::vector<std::string>{"run a", "stop b", "stop a", "end a", "run c", "end c"}));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !runner->runningTask(); }));
}

TEST(QueuedTasks, CallbacksFromATaskRunOnTheCreatorQueueInOrder) {
  testsupport::ManualTime time;
  std::vector<bool> onMain;
  std::vector<int> order;

  class Reporter : public QueuedAsyncTask {
   public:
    Reporter(std::vector<bool>& onMain, std::vector<int>& order) : onMain_(onMain), order_(order) {}
    void run() override {
      // delegate is weak, so the task only gets the runner while it still exists.
      auto runner = delegate.lock();
      ASSERT_TRUE(runner);
      EXPECT_FALSE(kit::isMainThread());
      for (int i = 0; i < 5; ++i) {
        // The task is gone by the time the callbacks run: they hold only what they need.
        runner->executeOnOriginalThread([&onMain = onMain_, &order = order_, i] {
          onMain.push_back(kit::isMainThread());
          order.push_back(i);
        });
      }
    }

   private:
    std::vector<bool>& onMain_;
    std::vector<int>& order_;
  };

  auto runner = QueuedAsyncTaskHelper::make();
  runner->appendQueuedAsyncTask(std::make_shared<Reporter>(onMain, order));
  // These callbacks run on the main loop, the same thread that polls, so the vectors need no lock.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(onMain, std::vector<bool>(5, true));

  // A runner made for another serial queue reports there, off the main thread, in order.
  auto serial = kit::makeSerialQueue("creator");
  // Here the callbacks run on the serial queue's thread while the main loop polls, so both sides
  // lock.
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<int> serialOrder;
  auto elsewhere = QueuedAsyncTaskHelper::make(serial);
  for (int i = 0; i < 5; ++i) {
    elsewhere->executeOnOriginalThread([&, i] {
      std::lock_guard<std::mutex> guard(mutex);
      threads.push_back(std::this_thread::get_id());
      serialOrder.push_back(i);
    });
  }
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
    std::lock_guard<std::mutex> guard(mutex);
    return serialOrder.size() == 5;
  }));
  EXPECT_EQ(serialOrder, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}
