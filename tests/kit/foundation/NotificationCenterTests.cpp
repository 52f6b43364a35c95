/*
 * Tests an observer registry keyed by notification name. addObserver returns a token that
 * removeObserver takes back, and post calls the matching observers right away, on the posting
 * thread, in the order they were added. An observer can be limited to one sender pointer, and an
 * empty name matches every post. The tests also cover observers that remove others or post while a
 * delivery is running, posting and registering from many threads at once, and the single shared
 * defaultCenter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/NotificationCenter.h"

using kit::Notification;
using kit::NotificationCenter;

TEST(NotificationCenter, DeliversOnThePostingThreadInRegistrationOrder) {
  NotificationCenter center;
  std::vector<std::string> calls;
  std::thread::id seenThread;
  // The token has to stay in a variable for the observer to stay registered. The observer reads
  // the posted object back with any_cast and reads "uid" from userInfo.
  auto first = center.addObserver("UserDidLogin_Notification", [&](const Notification& n) {
    seenThread = std::this_thread::get_id();
    calls.push_back("first:" + std::any_cast<std::string>(n.object) + ":" +
                    n.userInfo["uid"].get<std::string>());
  });
  auto second = center.addObserver("UserDidLogin_Notification",
                                   [&](const Notification&) { calls.push_back("second"); });
  auto other = center.addObserver("UserDidLogout_Notification",
                                  [&](const Notification&) { calls.push_back("other"); });

  std::thread::id poster;
  // The post is made from a second thread, so the check on seenThread shows that delivery runs on
  // the poster's thread and not on the thread that registered.
  std::thread background([&] {
    poster = std::this_thread::get_id();
    center.post("UserDidLogin_Notification", std::string("model"), {{"uid", "42"}});
  });
  background.join();

  EXPECT_EQ(seenThread, poster);
  // Only the two login observers run, in the order they were added; the logout observer never sees
  // the login post.
  EXPECT_EQ(calls, (std::vector<std::string>{"first:model:42", "second"}));
}

TEST(NotificationCenter, FiltersBySenderAndName) {
  NotificationCenter center;
  int a = 0, b = 0;
  std::vector<std::string> everyName;
  // The last argument is a sender pointer, so this observer only counts posts whose sender is &a.
  auto fromA = center.addObserver(
      "Changed", [&](const Notification&) { ++a; }, &a);
  auto fromAnyone = center.addObserver("Changed", [&](const Notification&) { ++b; });
  // An empty name matches every post whatever its name, including "Other".
  auto all = center.addObserver("", [&](const Notification& n) { everyName.push_back(n.name); });

  center.post("Changed", {}, {}, &a);
  center.post("Changed", {}, {}, &b);
  center.post("Changed");
  center.post("Other");

  EXPECT_EQ(a, 1);
  // b is 3 because the observer with no sender gets all three "Changed" posts, whether their
  // sender is &a, &b or none. a is 1 because only the post with sender &a reaches it.
  EXPECT_EQ(b, 3);
  EXPECT_EQ(everyName, (std::vector<std::string>{"Changed", "Changed", "Changed", "Other"}));
}

TEST(NotificationCenter, ObserversMayRemoveAndPostDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // The tokens are declared before any observer is added so the lambdas can capture them by
  // reference and remove them later.
  kit::ObserverToken first, second, third, nested, late;
  first = center.addObserver("Lock", [&](const Notification&) {
    calls.push_back("first");
    center.removeObserver(first);   // itself
    center.removeObserver(second);  // one still to come in this delivery
    center.post("Nested");          // and a post from inside a delivery
  });
  second = center.addObserver("Lock", [&](const Notification&) { calls.push_back("second"); });
  third = center.addObserver("Lock", [&](const Notification&) { calls.push_back("third"); });
  nested = center.addObserver("Nested", [&](const Notification&) {
    calls.push_back("nested");
    late = center.addObserver("Lock", [&](const Notification&) { calls.push_back("added-late"); });
  });

  // Trace: first runs and removes itself and second. Its nested post is delivered at once, so
  // nested runs and adds "added-late". Then second is skipped because it was removed, and third
  // runs. The observer added during this delivery is not called in the same delivery.
  center.post("Lock");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "nested", "third"}));

  calls.clear();
  center.removeObserver(nested);
  center.removeObserver(nested);  // twice is harmless
  // Only third and the observer added late are left for "Lock", so each runs once, in the order it
  // was added.
  center.post("Lock");
  EXPECT_EQ(calls, (std::vector<std::string>{"third", "added-late"}));
  EXPECT_EQ(center.observerCount("Lock"), 2u);
}

// One thread keeps adding and removing a throwaway observer while four threads post 500 times
// each. The kept observer must count exactly 4 × 500 = 2000, and only it is left at the end.
TEST(NotificationCenter, ConcurrentPostsAndRegistrations) {
  NotificationCenter center;
  std::atomic<int> delivered{0};
  std::atomic<bool> stop{false};
  auto keep = center.addObserver("Tick", [&](const Notification&) { ++delivered; });
  std::thread churn([&] {
    while (!stop) {
      auto token = center.addObserver("Tick", [](const Notification&) {});
      center.removeObserver(token);
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 500; ++i) center.post("Tick");
    });
  }
  for (auto& poster : posters) poster.join();
  stop = true;
  churn.join();
  EXPECT_EQ(delivered, 2000);
  EXPECT_EQ(center.observerCount(), 1u);
}

// defaultCenter returns the same instance on every call. After the token is removed, a post no
// longer reaches the observer, so the count stays at 1.
TEST(NotificationCenter, DefaultCenterIsShared) {
  auto& center = NotificationCenter::defaultCenter();
  EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
  int calls = 0;
  auto token = center.addObserver("kit.test.shared", [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("kit.test.shared");
  center.removeObserver(token);
  center.post("kit.test.shared");
  EXPECT_EQ(calls, 1);
}
