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

  // The query values a request carried for `name`, in arrival order, for a method and path.
  std::vector<std::string> paramOf(const std::string& path, const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& r : received("GET", path)) {
      const std::string key = name + "=";
      size_t at = 0;
      std::string value;
      while ((at = r.query.find(key, at)) != std::string::npos) {
        if (at == 0 || r.query[at - 1] == '&') {
          const size_t end = r.query.find('&', at);
          value = r.query.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
          break;
        }
        at += key.size();
      }
      out.push_back(value);
    }
    return out;
  }

  kestrova::FinanceManager& finance = kestrova::FinanceManager::sharedManager();
  std::vector<std::string> historyPosts;

 private:
  kit::ObserverToken historyToken_;
};

}  // namespace productstest
