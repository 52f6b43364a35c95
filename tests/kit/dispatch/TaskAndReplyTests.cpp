/*
 * Checks postTaskAndReply: the work runs off the main thread and its result is passed to a reply
 * that runs on the main thread. A reply bound to an owner is skipped when that owner is gone, and
 * the pending work must not keep the owner alive. The fixture's settle drains a queue by sending a
 * marker through it and through the main queue. Further cases cover void work, replies without an
 * owner or a result, and the order of replies on a serial queue.
 */
#include "kit/dispatch/TaskAndReply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace {

struct Screen {
  std::string shown;
  bool replyOnMain = false;
};

class TaskAndReplyTest : public ::testing::Test {
 protected:
  // Runs the main loop until every task `queue` held has posted its reply and that reply has run.
  void settle(kit::Queue& queue) {
    bool marker = false;
    // The marker task queues behind every task already on the serial queue, and each of those
    // posted its reply to the main queue before the marker's; so once marker is set, all earlier
    // replies have run.
    queue.async([&] { kit::mainQueue().async([&] { marker = true; }); });
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return marker; }));
  }

  testsupport::ManualTime time;
};

TEST_F(TaskAndReplyTest, WorkRunsOffMainAndTheReplyGetsItsResultOnMain) {
  auto screen = std::make_shared<Screen>();
  std::atomic<bool> workOnMain{true};
  kit::postTaskAndReply(
      screen,
      [&] {
        workOnMain = kit::isMainThread();
        return std::string("答案");
      },
      [](Screen& s, std::string answer) {
        s.shown = answer;
        s.replyOnMain = kit::isMainThread();
      });
  // The reply setting shown is the only signal that both halves ran.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !screen->shown.empty(); }));
  EXPECT_FALSE(workOnMain);
  EXPECT_EQ(screen->shown, "答案");
  EXPECT_TRUE(screen->replyOnMain);
}

TEST_F(TaskAndReplyTest, AReplyToAnOwnerGoneMeanwhileIsNotDelivered) {
  auto queue = kit::makeSerialQueue("test.taskAndReply");
  auto screen = std::make_shared<Screen>();
  std::weak_ptr<Screen> weak = screen;
  std::promise<void> release;
  auto released = release.get_future().share();
  bool replied = false;
  kit::postTaskAndReply(
      *queue, screen,
      [released] {
        released.wait();  // the request is on the wire while the screen closes
        return 1;
      },
      [&](Screen&, int) { replied = true; });
  // The last strong reference goes while the work is still blocked, so the reply must find the
  // owner gone.
  screen.reset();
  EXPECT_TRUE(weak.expired()) << "the work must not keep the owner alive";
  release.set_value();
  settle(*queue);
  EXPECT_FALSE(replied);
}

TEST_F(TaskAndReplyTest, VoidWorkAndRepliesWithoutOwnerOrResult) {
  auto queue = kit::makeSerialQueue("test.taskAndReply");
  auto screen = std::make_shared<Screen>();
  std::atomic<int> ran{0};
  int ownerReplies = 0, plainReplies = 0;
  // Void work with an owner-taking reply, void work with a plain reply, and value work whose reply
  // takes only the result: 1 plus 7 makes plainReplies 8.
  kit::postTaskAndReply(
      *queue, screen, [&] { ++ran; }, [&](Screen&) { ++ownerReplies; });
  kit::postTaskAndReply(
      *queue, screen, [&] { ++ran; }, [&] { ++plainReplies; });
  kit::postTaskAndReply(
      *queue, screen, [] { return 7; }, [&](int n) { plainReplies += n; });
  settle(*queue);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(ownerReplies, 1);
  EXPECT_EQ(plainReplies, 8);
}

TEST_F(TaskAndReplyTest, RepliesKeepTheOrderOfTheirWorkOnASerialQueue) {
  auto queue = kit::makeSerialQueue("test.taskAndReply");
  auto screen = std::make_shared<Screen>();
  // Five tasks on one serial queue; replies appending in the same order build "01234".
  for (int i = 0; i < 5; ++i) {
    kit::postTaskAndReply(
        *queue, screen, [i] { return i; }, [](Screen& s, int n) { s.shown += std::to_string(n); });
  }
  settle(*queue);
  EXPECT_EQ(screen->shown, "01234");
}

using ThreadRulesDeathTest = TaskAndReplyTest;

TEST_F(ThreadRulesDeathTest, BrokenRulesEndTheProcessInDebugBuilds) {
  if (!kit::threadRulesChecked()) GTEST_SKIP() << "release build: rules are not checked";
  // The threadsafe style re-runs the test binary for the death check instead of forking the
  // running process, which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(kit::requireOffMainThread("a blocking send"), "not on the main thread: a blocking send");
  kit::requireMainThread("layout");  // this is the main thread: fine
  bool offMainChecked = false;
  // On another thread the same check returns normally, so the flag is set.
  std::thread([&] {
    kit::requireOffMainThread("a blocking send");
    offMainChecked = true;
  }).join();
  EXPECT_TRUE(offMainChecked);
}

}  // namespace
