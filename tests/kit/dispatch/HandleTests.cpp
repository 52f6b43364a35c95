/*
 * Checks that TimerHandle, DelayedCall and ObserverToken each own the work they start: the work
 * runs while the handle is held, and stops when the handle is dropped, reassigned or destroyed
 * with its owner. Owner holds one of each, and their callbacks capture this, so destroying an
 * Owner must stop all three before they could reach freed memory. Tests run under ManualTime and
 * fast-forward or settle to let due work run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::ManualTime;

namespace {

// Something that schedules work on itself and then goes away before the work is due.
struct Owner {
  std::vector<std::string>* fired;
  kit::TimerHandle timer;
  kit::DelayedCall call;
  kit::ObserverToken observer;

  explicit Owner(std::vector<std::string>* log) : fired(log) {
    // Each of the three lambdas uses this, so they are sound only while their handles live inside
    // this Owner.
    timer = kit::Timer::scheduled(1s, true, [this](kit::Timer&) { fired->push_back("timer"); });
    call = kit::DelayedCall::after(1s, [this] { fired->push_back("call"); });
    observer = kit::NotificationCenter::defaultCenter().addObserver(
        "kit.test.handles", [this](const kit::Notification&) { fired->push_back("observer"); });
  }
};

}  // namespace

TEST(Handles, WorkOfAnOwnerThatWentNeverRuns) {
  ManualTime time;
  std::vector<std::string> fired;
  auto owner = std::make_unique<Owner>(&fired);
  kit::NotificationCenter::defaultCenter().post("kit.test.handles");
  // The post runs the observer at once, before any time passes; at 1 s the timer is expected to
  // fire before the delayed call, in the order they were created.
  time.fastForward(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"observer", "timer", "call"}));

  fired.clear();
  // Reassigning call replaces the pending call, then owner.reset drops all three handles at once.
  owner->call = kit::DelayedCall::after(1s, [&] { fired.push_back("call again"); });
  owner.reset();
  kit::NotificationCenter::defaultCenter().post("kit.test.handles");
  // Settle succeeding also shows the repeating timer is gone, since a live one keeps settle from
  // ever finishing.
  EXPECT_TRUE(time.settle());  // nothing is left behind on the run loop either
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("kit.test.handles"), 0u);
}

TEST(Handles, EachDroppedHandleStopsItsOwnWork) {
  struct Case {
    const char* name;
    std::function<std::function<void()>(int&)> start;  // starts the work, returns how to drop it
  };
  const std::vector<Case> cases{
      {"timer",
       [](int& runs) {
         // The handle is held in a shared_ptr so the returned lambda can drop it later by
         // assigning an empty handle.
         auto handle = std::make_shared<kit::TimerHandle>(
             kit::Timer::scheduled(1s, false, [&runs](kit::Timer&) { ++runs; }));
         return [handle] { *handle = kit::TimerHandle(); };
       }},
      {"delayed call",
       [](int& runs) {
         auto handle = std::make_shared<kit::DelayedCall>(kit::DelayedCall::after(1s, [&runs] { ++runs; }));
         return [handle] { *handle = kit::DelayedCall(); };
       }},
      {"observer",
       [](int& runs) {
         auto token = std::make_shared<kit::ObserverToken>(kit::NotificationCenter::defaultCenter().addObserver(
             "kit.test.dropped", [&runs](const kit::Notification&) { ++runs; }));
         // Each observer case schedules its own post at 1 s, and the kept and dropped observers
         // listen to the same name.
         kit::dispatchAfter(1s, kit::mainQueue(), [] { kit::NotificationCenter::defaultCenter().post("kit.test.dropped"); });
         return [token] { *token = kit::ObserverToken(); };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualTime time;
    int kept = 0, dropped = 0;
    auto keep = c.start(kept);
    auto drop = c.start(dropped);
    drop();
    time.fastForward(2);
    EXPECT_EQ(kept, c.name == std::string("observer") ? 2 : 1);  // the observer sees both posts
    EXPECT_EQ(dropped, 0);
    // The kept handle is dropped before the loop moves on, so its work cannot run later against
    // this iteration's counters.
    keep();
  }
}

TEST(Handles, ReassigningAHandleReplacesTheWorkItHeld) {
  ManualTime time;
  std::vector<int> ran;
  kit::DelayedCall call = kit::DelayedCall::after(1s, [&] { ran.push_back(1); });
  // Assigning a new call cancels the 1 s one, so only 2 is logged; the timer reassignment below
  // works the same way, leaving 30.
  call = kit::DelayedCall::after(2s, [&] { ran.push_back(2); });
  kit::TimerHandle timer = kit::Timer::scheduled(1s, false, [&](kit::Timer&) { ran.push_back(10); });
  timer = kit::Timer::scheduled(3s, false, [&](kit::Timer&) { ran.push_back(30); });
  time.fastForward(3);
  EXPECT_EQ(ran, (std::vector<int>{2, 30}));
  EXPECT_FALSE(call.pending());
  EXPECT_FALSE(timer.isActive());
}

TEST(Handles, AnObserverTokenOutlivingItsCentreIsHarmless) {
  kit::ObserverToken token;
  int calls = 0;
  {
    kit::NotificationCenter center;
    token = center.addObserver("x", [&](const kit::Notification&) { ++calls; });
    center.post("x");
    EXPECT_TRUE(token.active());
  }
  // Destroying the centre makes the token inactive, and a later remove() is expected to do
  // nothing.
  EXPECT_FALSE(token.active());
  token.remove();
  EXPECT_EQ(calls, 1);
}
