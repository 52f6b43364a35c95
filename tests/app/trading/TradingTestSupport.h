#pragma once
// A logged-in phone for the holdings screens: the session device with the sample service, the
// catalogue emptied, a user holding a session ticket, and a navigation stack to show screens in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/account/SessionTestSupport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "support/TestSupport.h"

namespace tradingtest {

class TradingTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    finance.resetForTesting();
    holdCurrentAccount("880001", std::string("ticket-1"));
  }
  void TearDown() override {
    finance.resetForTesting();
    sessiontest::SessionTest::TearDown();
  }
  // Pushes `screen` over the test's root and lets it appear.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }
  template <class Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(root->viewControllers().back());
  }
  // Waits for `predicate` while the manual clock moves on (count-ups, animations), the answers on
  // their way handled before each step of the clock.
  bool settleUntil(const std::function<bool()>& predicate, int rounds = 100) {
    for (int i = 0; i < rounds; ++i) {
      if (predicate()) return true;
      if (!testsupport::answersHandled(tester)) return false;
      if (predicate()) return true;
      tester.pump(0.5);
    }
    return predicate();
  }
  bool toastShown(const std::string& text) {
    for (const auto& toast : kit::Toast::toastsIn(*window)) {
      if (toast->text() == text) return true;
    }
    return false;
  }

  // The day series end on the manual clock's day, 2015-03-05, like the sample history.
  testsupport::ManualTime time;
  kestrova::FinanceManager& finance = kestrova::FinanceManager::sharedManager();
};

}  // namespace tradingtest
