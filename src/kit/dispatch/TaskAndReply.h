#pragma once
// The one path from the main thread to slow work and back: run the work on another queue, then
// give its result to a reply on the main queue, and only while the reply's owner still lives.
// A screen closed while its request is on the wire is never called.
//
//   kit::postTaskAndReply(weak_from_this(),
//                         [] { return loadSomething(); },                    // global queue
//                         [](MyScreen& screen, Result result) { ... });      // main queue
//
// The reply takes the owner (locked for the call) and the work's result; a reply that needs no
// owner may take the result alone, and void work gives a reply with no result.
// Thread rules are checked through requireMainThread() / requireOffMainThread(): in debug builds a
// broken rule ends the process with the rule's name; release builds do not check.

#include <memory>
#include <type_traits>
#include <utility>

#include "kit/dispatch/Dispatch.h"

namespace kit {

// Ends the process (debug builds) unless called on the main thread; `what` names the rule.
void requireMainThread(const char* what);
// Ends the process (debug builds) when called on the main thread: `what` would block the UI.
void requireOffMainThread(const char* what);
// Whether the checks above are made (debug builds).
bool threadRulesChecked();

namespace detail {

template <class Owner, class Reply, class... Args>
void invokeReply(Owner& owner, Reply& reply, Args&&... args) {
  if constexpr (std::is_invocable_v<Reply&, Owner&, Args&&...>) {
    reply(owner, std::forward<Args>(args)...);
  } else {
    static_assert(std::is_invocable_v<Reply&, Args&&...>,
                  "the reply takes (Owner&, Result) or (Result), or (Owner&) / () for void work");
    reply(std::forward<Args>(args)...);
  }
}

}  // namespace detail

// Runs `work` on `workQueue`, then `reply` on the main queue if `owner` is still alive then. The
// work keeps no reference to the owner; the reply runs with the owner locked.
template <class Owner, class Work, class Reply>
void postTaskAndReply(Queue& workQueue, std::weak_ptr<Owner> owner, Work work, Reply reply) {
  using Result = std::invoke_result_t<Work&>;
  workQueue.async([owner = std::move(owner), work = std::move(work), reply = std::move(reply)]() mutable {
    if constexpr (std::is_void_v<Result>) {
      work();
      mainQueue().async([owner = std::move(owner), reply = std::move(reply)]() mutable {
        requireMainThread("a task's reply runs on the main thread");
        if (auto alive = owner.lock()) detail::invokeReply(*alive, reply);
      });
    } else {
      Result result = work();
      mainQueue().async(
          [owner = std::move(owner), reply = std::move(reply), result = std::move(result)]() mutable {
            requireMainThread("a task's reply runs on the main thread");
            if (auto alive = owner.lock()) detail::invokeReply(*alive, reply, std::move(result));
          });
    }
  });
}

// The same on the global queue, where server calls go.
template <class Owner, class Work, class Reply>
void postTaskAndReply(std::weak_ptr<Owner> owner, Work work, Reply reply) {
  postTaskAndReply(globalQueue(), std::move(owner), std::move(work), std::move(reply));
}

template <class Owner, class Work, class Reply>
void postTaskAndReply(Queue& workQueue, const std::shared_ptr<Owner>& owner, Work work, Reply reply) {
  postTaskAndReply(workQueue, std::weak_ptr<Owner>(owner), std::move(work), std::move(reply));
}

template <class Owner, class Work, class Reply>
void postTaskAndReply(const std::shared_ptr<Owner>& owner, Work work, Reply reply) {
  postTaskAndReply(globalQueue(), std::weak_ptr<Owner>(owner), std::move(work), std::move(reply));
}

}  // namespace kit
