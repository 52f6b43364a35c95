#pragma once
// Queues: UI and state on the main queue, server calls on the global queue, ordered work on
// serial queues, and results hopping back to the main queue.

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
// The global queue's tasks that are queued or running: whether work (answers on their way) is
// still under way, for a driver that lets time pass only once it has come back.
size_t globalQueueTaskCount();
// A labelled serial queue: its tasks run one at a time, in order, off the main thread.
std::shared_ptr<Queue> makeSerialQueue(std::string label);

// Runs `task` on `queue` once `delay` of the clock has passed.
void dispatchAfter(Clock::Duration delay, Queue& queue, Task task);
void dispatchAfter(Clock::Duration delay, std::shared_ptr<Queue> queue, Task task);

inline void dispatchOnce(std::once_flag& flag, const Task& task) { std::call_once(flag, task); }

bool isMainThread();

// What the app wraps around work handed to a worker queue (the global queue, serial queues, delayed
// work off the main queue), at the moment it is handed over, on the handing thread: so the work
// runs in the context it was started in (the app's: whose session it belongs to), however late
// it runs. None by default; set once, before any queue is used.
using WorkerTaskWrapper = Task (*)(Task task);
void setWorkerTaskWrapper(WorkerTaskWrapper wrapper);
// `task` as the installed wrapper makes it (unchanged without one).
Task wrapWorkerTask(Task task);
// What the app wraps around work put on the main queue (async, dispatchAfter, DelayedCall), at the
// moment it is put there, on the putting thread: so a follow-on that an answer schedules runs in the
// context the answer was handled in. None by default; set once, before any queue is used.
void setMainTaskWrapper(WorkerTaskWrapper wrapper);
Task wrapMainTask(Task task);

}  // namespace kit
