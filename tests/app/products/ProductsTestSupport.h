#pragma once
// A phone for the catalogue and home tests: the session device (sample service as the API, fresh
// defaults, manual clock, a window) with the catalogue manager emptied before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/SessionTestSupport.h"
#include "kit/foundation/UserDefaults.h"
#include "products/FinanceManager.h"

namespace productstest {

class ProductsTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    finance.resetForTesting();
    historyToken_ = kit::NotificationCenter::defaultCenter().addObserver(
        kestrova::RateHistoryDidUpdate_Notification, [this](const kit::Notification& n) {
          if (auto* id = std::any_cast<std::string>(&n.object)) historyPosts.push_back(*id);
        });
  }
  void TearDown() override {
    historyToken_ = {};
    finance.resetForTesting();
    sessiontest::SessionTest::TearDown();
  }

  kestrova::FinanceManager& finance = kestrova::FinanceManager::sharedManager();
  std::vector<std::string> historyPosts;

 private:
  kit::ObserverToken historyToken_;
};

}  // namespace productstest
