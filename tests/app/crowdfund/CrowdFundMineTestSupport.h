#pragma once
// A logged-in phone for the my-crowdfunding screens: the session device with the sample service,
// whose packaged answers hold 25 backed projects in three pages, and the crowdfunding reads' total
// cleared before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/SessionTestSupport.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "products/CrowdFundManager.h"
#include "support/RecordingNavigator.h"

namespace crowdfundtest {

class MineTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    kestrova::CrowdFundManager::sharedManager().resetForTesting();
    holdCurrentAccount("880001", "ticket");
  }
  void TearDown() override {
    sessiontest::SessionTest::TearDown();
    kestrova::CrowdFundManager::sharedManager().resetForTesting();
  }

  // Pushes `screen` over the root and lets it load.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump();
    return screen;
  }

  // The screens the lists open: none unless a test answers them.
  testsupport::ScopedNavigator navigator;
};

}  // namespace crowdfundtest
