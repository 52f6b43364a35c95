/*
 * Checks that a manual clock drives the main run loop's timers, posted tasks and delayed calls in
 * the order they fall due, whichever way time is made to pass: tester pumps, clock fast-forwards
 * or settles. Every test makes a ManualTime first, and Log stamps each event with seconds since
 * the Log was made, so expected orders read as "name@seconds". Tasks posted at an instant must all
 * run before the clock moves to the next due item. Settle is expected to run until nothing is left
 * and to return false at its limit when work is still due, while fast-forward runs only what falls
 * due within its span, its end included.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::ManualTime;

namespace {

// Elapsed seconds are read from kit::clock(), so under the manual clock a move of 1500 ms gives
// exactly 1.5.
double secondsSince(kit::Clock::TimePoint start) {
  return std::chrono::duration<double>(kit::clock().now() - start).count();
}

// What happened, each entry as "name@seconds".
class Log {
 public:
  Log() : start_(kit::clock().now()) {}
  void add(const std::string& name) { entries_.push_back(name + "@" + kit::ScreenTester::formatNumber(secondsSince(start_))); }
  // The callback captures this, so the Log must outlive every timer or task that holds it.
  std::function<void()> note(const std::string& name) {
    return [this, name] { add(name); };
  }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  kit::Clock::TimePoint start_;
  std::vector<std::string> entries_;
};

}  // namespace

// A 1 s timer posts work to the main queue and a 2 s timer reads it: every way of letting time pass
// agrees, and sees the work done before the second timer.
TEST(FastForward, EveryPathRunsWorkPostedByAnEarlierTimerBeforeALaterOne) {
  // Each path is one way to let at least three seconds, or all due work, pass; both arguments are
  // given so a path uses whichever it needs.
  struct Path {
    const char* name;
    std::function<void(ManualTime&, kit::ScreenTester&)> pass;
  };
  const std::vector<Path> paths{
      {"tester pump", [](ManualTime&, kit::ScreenTester& tester) { tester.pump(3); }},
      {"tester pump in small steps",
       [](ManualTime&, kit::ScreenTester& tester) {
         // Thirty pumps of 0.1 s cover the same 3 s, showing that crossing the 1 s and 2 s marks
         // in small slices keeps the order of one long pump.
         for (int i = 0; i < 30; ++i) tester.pump(0.1);
       }},
      {"clock fast-forward", [](ManualTime& time, kit::ScreenTester&) { time.fastForward(3); }},
      {"settle", [](ManualTime& time, kit::ScreenTester&) { EXPECT_TRUE(time.settle()); }},
      {"tester settle", [](ManualTime&, kit::ScreenTester& tester) { EXPECT_TRUE(tester.settle()); }},
  };
  // Time, window, tester and log are made fresh for each path, so each path's entries start at
  // zero and never mix with another's.
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    ManualTime time;
    auto window = std::make_shared<kit::Window>();
    kit::ScreenTester tester(window);
    Log log;
    int posted = 0;
    int seenBySecond = -1;
    // The posted block captures posted and log by reference; for seenBySecond to read 42 it must
    // run at 1 s, after this timer returns and before the 2 s timer.
    auto first = kit::Timer::scheduled(1s, false, [&](kit::Timer&) {
      log.add("first");
      kit::mainQueue().async([&] {
        posted = 42;
        log.add("posted");
      });
    });
    auto second = kit::Timer::scheduled(2s, false, [&](kit::Timer&) {
      seenBySecond = posted;
      log.add("second");
    });

    path.pass(time, tester);

    EXPECT_EQ(seenBySecond, 42);
    // The posted task is stamped 1, not 2: the clock must not jump to the next timer while the
    // main queue still holds work.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"first@1", "posted@1", "second@2"}));
  }
}

TEST(FastForward, TimersAndPostedTasksRunInTheOrderTheyFallDue) {
  struct Case {
    const char* name;
    std::function<void(Log&)> setUp;
    double seconds;
    std::vector<std::string> expected;
  };
  // Holds every handle a case creates, including those made inside callbacks, because dropping a
  // TimerHandle stops its timer.
  std::vector<kit::TimerHandle> keep;
  const std::vector<Case> cases{
      {"a task posted now runs before a timer due later",
       [&](Log& log) {
         keep.push_back(kit::Timer::scheduled(1s, false, [&log](kit::Timer&) { log.add("timer"); }));
         kit::mainQueue().async(log.note("task"));
       },
       2, {"task@0", "timer@1"}},
      {"a zero timer scheduled before a task runs before it",
       [&](Log& log) {
         // Both are due at 0; the timer, scheduled first, is expected to run first, so a zero
         // timer and a task due at one instant keep the order they were created in.
         keep.push_back(kit::Timer::scheduled(0s, false, [&log](kit::Timer&) { log.add("timer"); }));
         kit::mainQueue().async(log.note("task"));
       },
       0, {"timer@0", "task@0"}},
      {"a task posted by a timer runs before the next timer",
       [&](Log& log) {
         keep.push_back(kit::Timer::scheduled(1s, false, [&log](kit::Timer&) {
           log.add("one");
           kit::mainQueue().async(log.note("posted-by-one"));
         }));
         keep.push_back(kit::Timer::scheduled(2s, false, [&log](kit::Timer&) { log.add("two"); }));
       },
       3, {"one@1", "posted-by-one@1", "two@2"}},
      {"a chain of tasks finishes at its instant",
       [&](Log& log) {
         keep.push_back(kit::Timer::scheduled(1s, false, [&log](kit::Timer&) { log.add("timer"); }));
         // Each task posts the next, and all three must run at 0 before the clock moves on to the
         // 1 s timer; a forward of exactly 1 still reaches that timer.
         kit::mainQueue().async([&log] {
           log.add("a");
           kit::mainQueue().async([&log] {
             log.add("b");
             kit::mainQueue().async(log.note("c"));
           });
         });
       },
       1, {"a@0", "b@0", "c@0", "timer@1"}},
      {"a repeating timer interleaves with delayed calls on the main queue",
       [&](Log& log) {
         // The 1 s repeating timer ticks at 1, 2 and 3; the delayed calls at 1.5 and 2.5 fall
         // between ticks, and late-task, posted by late, runs at 2.5 before the tick at 3.
         keep.push_back(kit::Timer::scheduled(1s, true, [&log](kit::Timer&) { log.add("tick"); }));
         kit::dispatchAfter(1500ms, kit::mainQueue(), log.note("after"));
         kit::dispatchAfter(2500ms, kit::mainQueue(), [&log] {
           log.add("late");
           kit::mainQueue().async(log.note("late-task"));
         });
       },
       3, {"tick@1", "after@1.5", "tick@2", "late@2.5", "late-task@2.5", "tick@3"}},
      {"timers due at one instant run in the order they were scheduled",
       [&](Log& log) {
         keep.push_back(kit::Timer::scheduled(1s, false, [&log](kit::Timer&) { log.add("x"); }));
         keep.push_back(kit::Timer::scheduled(1s, false, [&log](kit::Timer&) { log.add("y"); }));
       },
       1, {"x@1", "y@1"}},
      {"a timer scheduled by a task counts from the task's time",
       [&](Log& log) {
         // The half timer is made by a task that runs at 1, so it falls due at 1.5, not 0.5; keep
         // is captured by reference so its handle survives.
         keep.push_back(kit::Timer::scheduled(1s, false, [&log, &keep](kit::Timer&) {
           log.add("one");
           kit::mainQueue().async([&log, &keep] {
             keep.push_back(kit::Timer::scheduled(500ms, false, [&log](kit::Timer&) { log.add("half"); }));
           });
         }));
         keep.push_back(kit::Timer::scheduled(2s, false, [&log](kit::Timer&) { log.add("two"); }));
       },
       2, {"one@1", "half@1.5", "two@2"}},
      {"nothing due past the forward runs",
       [&](Log& log) {
         // A forward of 1.999 stops short of the 2 s call, so only the task posted now runs.
         kit::dispatchAfter(2s, kit::mainQueue(), log.note("later"));
         kit::mainQueue().async(log.note("now"));
       },
       1.999, {"now@0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualTime time;
    // Handles left from the previous case are dropped here, stopping their work before this case's
    // setUp runs.
    keep.clear();
    Log log;
    c.setUp(log);
    time.fastForward(c.seconds);
    EXPECT_EQ(log.entries(), c.expected);
  }
}

TEST(FastForward, SettleRunsUntilNothingIsLeft) {
  ManualTime time;
  const auto start = kit::clock().now();
  std::vector<double> ran;
  // The timer at 1 s schedules a call 5 s later, at 6, so settle must pick up work created while
  // it runs.
  auto first = kit::Timer::scheduled(1s, false, [&](kit::Timer&) {
    ran.push_back(secondsSince(start));
    kit::dispatchAfter(5s, kit::mainQueue(), [&] { ran.push_back(secondsSince(start)); });
  });
  EXPECT_TRUE(time.settle());
  EXPECT_EQ(ran, (std::vector<double>{1, 6}));
  // Settle leaves the clock at the last item it ran, 6, and no further.
  EXPECT_DOUBLE_EQ(secondsSince(start), 6);
  // A one-shot timer that has fired is no longer counted by the main run loop.
  EXPECT_EQ(kit::RunLoop::main().timerCount(), 0u);
}

TEST(FastForward, SettleFailsAtItsLimitOnARepeatingTimer) {
  ManualTime time;
  const auto start = kit::clock().now();
  int ticks = 0;
  auto ticking = kit::Timer::scheduled(1s, true, [&](kit::Timer&) { ++ticks; });
  // With a 1 s repeating timer something is always due, so settle(10) ticks ten times, stops at
  // its 10 s limit and reports failure.
  EXPECT_FALSE(time.settle(10));
  EXPECT_EQ(ticks, 10);
  EXPECT_DOUBLE_EQ(secondsSince(start), 10);  // the clock stands at the limit

  auto window = std::make_shared<kit::Window>();
  kit::ScreenTester tester(window);
  // The tester's settle moves a further 2.5 s, from 10 to 12.5, catching the ticks at 11 and 12.
  EXPECT_FALSE(tester.settle(2.5));
  EXPECT_EQ(ticks, 12);

  ticking->invalidate();
  // Once the timer is invalidated nothing is due, so settle succeeds within its limit.
  EXPECT_TRUE(time.settle(10));
}

TEST(FastForward, SettleFailsOnATaskThatKeepsPostingItself) {
  ManualTime time;
  // again captures itself by reference, so each run posts one more copy: the main queue never
  // empties even though time never needs to move.
  std::function<void()> again = [&] { kit::mainQueue().async(again); };
  kit::mainQueue().async(again);
  EXPECT_FALSE(time.settle(1));
  // One copy of again is still queued when settle gives up, and it refers to the local again; the
  // main run loop is reset before that local goes away.
  kit::RunLoop::main().reset();
}

TEST(FastForward, RunsWhatAnotherThreadHasAlreadyPosted) {
  ManualTime time;
  bool ran = false;
  // The task is posted from the worker thread and records whether it ran on the main thread.
  std::thread worker([&] { kit::mainQueue().async([&] { ran = kit::isMainThread(); }); });
  worker.join();  // the work is done and queued: no waiting is needed to run it
  time.fastForward();
  EXPECT_TRUE(ran);
}

TEST(FastForward, HandsDelayedCallsForOtherQueuesOverDuringTheMove) {
  ManualTime time;
  auto queue = kit::makeSerialQueue("com.example.delayed");
  std::atomic<int> ran{0};
  kit::dispatchAfter(5s, queue, [&] { ++ran; });
  kit::dispatchAfter(8s, queue, [&] { ++ran; });
  // 4.9 s is short of the 5 s call; sync on the serial queue runs behind anything already handed
  // to it, so ran must still be 0.
  time.fastForward(4.9);
  queue->sync([] {});
  EXPECT_EQ(ran, 0);
  // Reaching 5 exactly hands the first call over to its queue.
  time.fastForward(0.1);
  queue->sync([] {});  // queued behind the delayed call, which the move already handed over
  EXPECT_EQ(ran, 1);
  // Three more seconds reach 8 and hand over the second call.
  time.fastForward(3);
  queue->sync([] {});
  EXPECT_EQ(ran, 2);
}

TEST(FastForward, RunUntilDrivesTheSameOrderWhileWaitingForAnotherThread) {
  ManualTime time;
  Log log;
  std::atomic<bool> go{false};
  bool answered = false;
  kit::mainQueue().async(log.note("before"));
  // The background task spins until go is set, and go is set only by a main-queue task, so
  // runUntil must keep running main tasks while it waits for the other thread.
  kit::globalQueue().async([&] {
    while (!go.load()) std::this_thread::yield();
    kit::mainQueue().async([&] {
      log.add("answer");
      answered = true;
    });
  });
  kit::mainQueue().async([&] { go = true; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return answered; }));
  // Both entries read 0: waiting on another thread makes the manual clock move no further.
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"before@0", "answer@0"}));
}
