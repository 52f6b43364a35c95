/*
 * Checks the clock, timers, delayed calls and dispatch queues. While a ManualTime is alive, time
 * moves only through fastForward: timers, dispatchAfter, DelayedCall and background sleeps fire as
 * it crosses their due time, and each sees the clock at that moment. Main-queue work runs while
 * RunLoop::main().runUntil pumps, and global-queue work runs on other threads. The concurrency
 * tests wait through runUntil or condition variables with limits, so a failure ends the test
 * rather than hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::ManualTime;

TEST(ManualClock, TimersFireInDueOrderEachSeeingItsOwnTime) {
  ManualTime time;
  auto start = kit::clock().now();
  std::vector<std::pair<std::string, double>> fired;
  // The name is captured by value because the returned callback outlives this call to at.
  auto at = [&](const std::string& name) {
    return [&, name](kit::Timer&) {
      fired.emplace_back(name, std::chrono::duration<double>(kit::clock().now() - start).count());
    };
  };
  auto slow = kit::Timer::scheduled(3s, false, at("three"));
  auto fast = kit::Timer::scheduled(1s, false, at("one"));
  auto repeating = kit::Timer::scheduled(2s, true, at("every-two"));

  // Advancing by 5 seconds fires the 1-, 2-, 3- and 4-second dues in order. Each callback reads
  // its own due time, not 5, and the repeating timer's next due at 6 is still pending.
  time.fastForward(5);

  std::vector<std::pair<std::string, double>> expected{
      {"one", 1}, {"every-two", 2}, {"three", 3}, {"every-two", 4}};
  EXPECT_EQ(fired, expected);
  EXPECT_FALSE(fast->isValid());
  EXPECT_TRUE(repeating->isValid());
}

TEST(ManualClock, InvalidatedRepeatingTimerStops) {
  ManualTime time;
  int count = 0;
  auto timer = kit::Timer::scheduled(1s, true, [&](kit::Timer& t) {
    // Invalidating from inside the callback on the third tick stops the timer, so 10 seconds give
    // 3 calls, not 10, and the timer leaves the main loop.
    if (++count == 3) t.invalidate();
  });
  time.fastForward(10);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(kit::RunLoop::main().timerCount(), 0u);
}

TEST(ManualClock, TimerCarriesItsUserInfo) {
  ManualTime time;
  std::string seen;
  auto timer = kit::Timer::scheduled(
      1s, false, [&](kit::Timer& t) { seen = std::any_cast<std::string>(t.userInfo()); },
      std::string("order-42"));
  time.fastForward(1);
  EXPECT_EQ(seen, "order-42");
}

TEST(ManualClock, BackgroundSleepWakesOnAdvance) {
  ManualTime time;
  std::atomic<bool> woke{false};
  const auto deadline = kit::clock().now() + 30s;
  std::thread sleeper([&] {
    kit::clock().sleepUntil(deadline);
    woke = true;
  });
  // Ten of the 30 seconds: the sleeper must still be waiting.
  time.fastForward(10);
  std::this_thread::sleep_for(20ms);  // give a wrongly early wake the chance to show
  EXPECT_FALSE(woke);
  // The remaining 20 seconds reach the deadline, so join returns.
  time.fastForward(20);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(ManualClock, WallTimeMovesWithTheClock) {
  ManualTime time;
  double before = kit::clock().timeIntervalSince1970();
  time.fastForward(180);
  EXPECT_DOUBLE_EQ(kit::clock().timeIntervalSince1970() - before, 180.0);
}

TEST(Dispatch, GlobalWorkHopsBackToMain) {
  ManualTime time;
  std::atomic<bool> ranOffMain{false};
  // A plain bool is enough here, since it is written and read only on the main thread.
  bool completedOnMain = false;
  kit::globalQueue().async([&] {
    ranOffMain = !kit::isMainThread();
    kit::mainQueue().async([&] { completedOnMain = kit::isMainThread(); });
  });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completedOnMain; }));
  EXPECT_TRUE(ranOffMain);
}

TEST(Dispatch, SyncToMainFromBackgroundWaitsForTheMainThread) {
  ManualTime time;
  std::atomic<int> value{0};
  std::atomic<bool> done{false};
  kit::globalQueue().async([&] {
    // sync has to wait for the main loop to run the block. Run on the calling thread instead, it
    // would store -1 and done would stay false.
    kit::mainQueue().sync([&] { value = kit::isMainThread() ? 1 : -1; });
    done = value.load() == 1;
  });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done.load(); }));
}

// Blocking server calls share the global queue: tasks posted together must run side by side even
// when earlier work left idle workers behind, or one waits for another that is held at a server.
TEST(Dispatch, GlobalTasksPostedTogetherRunSideBySideWhenWorkersAreIdle) {
  // One warm-up task leaves idle workers behind; the wait lasts until the queue reports no tasks.
  std::atomic<bool> warmed{false};
  kit::globalQueue().async([&] { warmed = true; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return warmed && kit::globalQueueTaskCount() == 0; }));

  constexpr int kTasks = 8;
  // Shared ownership keeps this state alive for tasks still running if the test's wait gives up
  // first.
  struct Meeting {
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    int metAll = 0;
    int ended = 0;
  };
  auto meeting = std::make_shared<Meeting>();
  for (int i = 0; i < kTasks; ++i) {
    kit::globalQueue().async([meeting] {
      std::unique_lock lock(meeting->mutex);
      ++meeting->arrived;
      meeting->cv.notify_all();
      // Each holds its worker until all have started (the limit only ends a failing run).
      if (meeting->cv.wait_for(lock, std::chrono::seconds(10), [&] { return meeting->arrived == kTasks; }))
        ++meeting->metAll;
      ++meeting->ended;
      meeting->cv.notify_all();
    });
  }
  std::unique_lock lock(meeting->mutex);
  // metAll counts tasks that saw all 8 arrive. If tasks were held back behind each other, the
  // early ones would wait out their 10 seconds and metAll would end below 8.
  meeting->cv.wait_for(lock, std::chrono::seconds(60), [&] { return meeting->ended == kTasks; });
  EXPECT_EQ(meeting->metAll, kTasks);
}

TEST(Dispatch, SerialQueueKeepsOrderOffMain) {
  auto queue = kit::makeSerialQueue("com.example.serial");
  std::vector<int> order;
  std::atomic<bool> anyOnMain{false};
  // Binding makes the test thread the main one, so a task run inline on it would set anyOnMain.
  kit::RunLoop::main().bindToCurrentThread();
  for (int i = 0; i < 200; ++i) {
    queue->async([&, i] {
      if (kit::isMainThread()) anyOnMain = true;
      order.push_back(i);
    });
  }
  // The queue is serial, so this empty sync returns only after all 200 earlier tasks have run.
  queue->sync([] {});
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(anyOnMain);
  EXPECT_EQ(queue->label(), "com.example.serial");
}

TEST(Dispatch, AfterRunsOnlyOnceTheDelayHasPassed) {
  ManualTime time;
  bool onMain = false;
  std::atomic<bool> onGlobal{false};
  kit::dispatchAfter(5s, kit::mainQueue(), [&] { onMain = true; });
  kit::dispatchAfter(5s, kit::globalQueue(), [&] { onGlobal = true; });
  // At 4.9 seconds neither call is due.
  time.fastForward(4.9);
  EXPECT_FALSE(onMain);
  EXPECT_FALSE(onGlobal);
  // The main-queue call runs during the advance itself. The global one runs on another thread, so
  // it is awaited.
  time.fastForward(0.1);
  EXPECT_TRUE(onMain);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return onGlobal.load(); }));
}

TEST(Dispatch, DelayedCallCanBeCancelled) {
  ManualTime time;
  int calls = 0;
  auto call = kit::DelayedCall::after(1s, [&] { ++calls; });
  EXPECT_TRUE(call.pending());
  call.cancel();
  time.fastForward(2);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(call.pending());
}

TEST(Dispatch, OnceRunsOnce) {
  std::once_flag flag;
  int calls = 0;
  for (int i = 0; i < 3; ++i) kit::dispatchOnce(flag, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(Dispatch, RunUntilGivesUpAfterItsRealTimeout) {
  ManualTime time;
  // The manual clock is never advanced, so only the real 30 ms limit can end this wait, and it
  // ends with false.
  EXPECT_FALSE(kit::RunLoop::main().runUntil([] { return false; }, 30ms));
}
