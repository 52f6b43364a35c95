#pragma once
// Tasks run one at a time on a private serial queue, with results handed back on the queue of the
// object that made the runner (the main queue for the platform's objects, which are made on the
// main thread). The choice of the next task is made on that creator queue; each finished task
// triggers the next choice.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/dispatch/Dispatch.h"

namespace orbitra {

class QueuedAsyncTask;

class QueuedAsyncTaskDelegate {
 public:
  virtual ~QueuedAsyncTaskDelegate() = default;
  virtual void executeOnOriginalThread(std::function<void()> callback) = 0;
};

class QueuedAsyncTask {
 public:
  virtual ~QueuedAsyncTask() = default;

  // The task's whole work, synchronously, on the runner's private queue.
  virtual void run() {}
  // Asks a waiting or running task to give up; a running task decides when.
  virtual void stop() {}
  // Two tasks for the same work count as one; by default a task equals only itself.
  virtual bool isEqual(const QueuedAsyncTask& other) const { return this == &other; }

  std::weak_ptr<QueuedAsyncTaskDelegate> delegate;
  std::string mFile;
  std::string mTaskType;
};

class QueuedAsyncTaskHelper : public QueuedAsyncTaskDelegate,
                              public std::enable_shared_from_this<QueuedAsyncTaskHelper> {
  struct Token {};

 public:
  // A runner reporting on the main queue.
  static std::shared_ptr<QueuedAsyncTaskHelper> make();
  // A runner reporting on `creatorQueue` (a serial queue keeps the callbacks in order).
  static std::shared_ptr<QueuedAsyncTaskHelper> make(std::shared_ptr<kit::Queue> creatorQueue);
  QueuedAsyncTaskHelper(Token, std::shared_ptr<kit::Queue> creatorQueue);

  // Queues the task unless it equals the running one or a waiting one; then schedules a check.
  void appendQueuedAsyncTask(const std::shared_ptr<QueuedAsyncTask>& task);
  // The running task only gets stop() (false); a waiting one gets stop() and leaves the list (true).
  bool removeQueuedAsyncTask(const std::shared_ptr<QueuedAsyncTask>& task);
  // Schedules, on the creator queue, the start of the next waiting task when none runs.
  void checkRunningStatus();
  // Runs the callback on the creator queue.
  void executeOnOriginalThread(std::function<void()> callback) override;

  std::size_t waitingCount() const;
  std::shared_ptr<QueuedAsyncTask> runningTask() const;

 private:
  kit::Queue& creatorQueue() { return creatorQueue_ ? *creatorQueue_ : kit::mainQueue(); }
  void startNext();

  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<QueuedAsyncTask>> mTasks_;
  std::shared_ptr<QueuedAsyncTask> mRunningTask_;
  std::shared_ptr<kit::Queue> mOperationQueue_;
  // None: the main queue.
  std::shared_ptr<kit::Queue> creatorQueue_;
};

}  // namespace orbitra
