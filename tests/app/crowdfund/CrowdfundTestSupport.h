#pragma once
// A phone for the crowdfunding tests: the session device with the sample service, a recording
// navigator and the crowdfunding entries restored after each test, and small readers of what was sent.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/AppNavigator.h"
#include "app/account/SessionTestSupport.h"
#include "crowdfund/CrowdfundScreensHelper.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/KTHomeViewController.h"
#include "support/RecordingNavigator.h"

namespace crowdfundtest {

class CrowdfundTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    savedCrowdfund_ = kestrova::crowdfundEntries();
  }
  void TearDown() override {
    kestrova::crowdfundEntries() = savedCrowdfund_;
    sessiontest::SessionTest::TearDown();
  }

  // The value of `name` in a query or form body ("a=1&b=2"), undecoded; empty when missing.
  static std::string field(const std::string& text, const std::string& name) {
    const std::string key = name + "=";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
      if (at == 0 || text[at - 1] == '&') {
        const size_t end = text.find('&', at);
        return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
      }
      at += key.size();
    }
    return "";
  }
  // Seconds of the manual clock since `from`.
  static double since(kit::Clock::TimePoint from) {
    return std::chrono::duration<double>(kit::clock().now() - from).count();
  }
  // The text of the alert on screen, if any.
  std::string alertMessage() const {
    auto alerts = tester.findAll(kit::find::byClass<kit::AlertView>());
    if (alerts.empty()) return "<none>";
    return std::static_pointer_cast<kit::AlertView>(alerts.back())->message();
  }
  bool toastShown(const std::string& text) const {
    for (const auto& toast : kit::Toast::toastsIn(*window)) {
      if (toast->text() == text) return true;
    }
    return false;
  }
  size_t overlaysOnWindow() const { return kit::ProgressOverlay::overlaysOn(*window).size(); }
  // The app's screens for the names the crowdfunding screens are opened by from the home screen:
  // the project detail, its web pages and the order form.
  void answerCrowdfundScreens() {
    namespace screens = kestrova::screens;
    navigator->answerFrom<screens::CrowdfundProject, screens::WebPage, screens::CrowdfundOrder>(
        std::make_shared<kestrova::AppNavigator>());
  }

  testsupport::ScopedNavigator navigator;

 private:
  kestrova::CrowdfundEntries savedCrowdfund_;
};

}  // namespace crowdfundtest
