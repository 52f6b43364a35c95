/*
 * Runs queued tasks one at a time: appending and finishing both ask the creator queue to pick the
 * next task, which then runs on the private serial queue. The waiting list and the running task
 * are shared under one mutex.
 */
#include "platform/modules/tasks/QueuedAsyncTaskHelper.h"

#include <algorithm>

namespace orbitra {

std::shared_ptr<QueuedAsyncTaskHelper> QueuedAsyncTaskHelper::make() { return make(nullptr); }

std::shared_ptr<QueuedAsyncTaskHelper> QueuedAsyncTaskHelper::make(std::shared_ptr<kit::Queue> creatorQueue) {
  return std::make_shared<QueuedAsyncTaskHelper>(Token{}, std::move(creatorQueue));
}

QueuedAsyncTaskHelper::QueuedAsyncTaskHelper(Token, std::shared_ptr<kit::Queue> creatorQueue)
    : mOperationQueue_(kit::makeSerialQueue("com.orbitra.queued.tasks")),
      creatorQueue_(std::move(creatorQueue)) {}

void QueuedAsyncTaskHelper::appendQueuedAsyncTask(const std::shared_ptr<QueuedAsyncTask>& task) {
  // A null task adds nothing but still triggers a check.
  if (task) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto same = [&](const std::shared_ptr<QueuedAsyncTask>& other) { return task->isEqual(*other); };
    // Duplicates are judged by the task's isEqual against the running task and every waiting one,
    // so adding the same work again while it runs or waits is ignored.
    const bool duplicate =
        (mRunningTask_ && same(mRunningTask_)) || std::any_of(mTasks_.begin(), mTasks_.end(), same);
    if (!duplicate) {
      // Gives the task a weak link back, so a task never keeps the runner alive.
      task->delegate = weak_from_this();
      mTasks_.push_back(task);
    }
  }
  checkRunningStatus();
}

bool QueuedAsyncTaskHelper::removeQueuedAsyncTask(const std::shared_ptr<QueuedAsyncTask>& task) {
  if (!task) return false;
  std::shared_ptr<QueuedAsyncTask> stopped;
  bool removed = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (mRunningTask_ && task->isEqual(*mRunningTask_)) {
      stopped = mRunningTask_;
    } else {
      const auto it = std::find_if(mTasks_.begin(), mTasks_.end(),
                                   [&](const auto& other) { return task->isEqual(*other); });
      if (it != mTasks_.end()) {
        stopped = *it;
        mTasks_.erase(it);
        removed = true;
      }
    }
  }
  // Outside the lock: a task's stop may call back into the runner.
  if (stopped) stopped->stop();
  return removed;
}

void QueuedAsyncTaskHelper::checkRunningStatus() {
  auto self = shared_from_this();
  // The runner holds itself in the closure, so it outlives any caller until the check has run.
  creatorQueue().async([self] { self->startNext(); });
}

void QueuedAsyncTaskHelper::startNext() {
  std::shared_ptr<QueuedAsyncTask> next;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Runs on the creator queue; a task already running or an empty list means there is nothing to
    // start.
    if (mRunningTask_ || mTasks_.empty()) return;
    next = mTasks_.front();
    mTasks_.pop_front();
    mRunningTask_ = next;
  }
  auto self = shared_from_this();
  mOperationQueue_->async([self, next] {
    next->run();
    {
      std::lock_guard<std::mutex> guard(self->mutex_);
      // Cleared only if it is still this task; then the next choice is scheduled.
      if (self->mRunningTask_ == next) self->mRunningTask_.reset();
    }
    self->checkRunningStatus();
  });
}

void QueuedAsyncTaskHelper::executeOnOriginalThread(std::function<void()> callback) {
  if (!callback) return;
  creatorQueue().async(std::move(callback));
}

std::size_t QueuedAsyncTaskHelper::waitingCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return mTasks_.size();
}

std::shared_ptr<QueuedAsyncTask> QueuedAsyncTaskHelper::runningTask() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return mRunningTask_;
}

}  // namespace orbitra
