// Back on the registration screen goes back a page while the page has history, and only then
// leaves the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/SessionTestSupport.h"
#include "session/KORULoginViewController.h"
#include "session/KORURegViewController.h"

using namespace kestrova;

namespace {

class RegistrationBackTest : public sessiontest::SessionTest {};

TEST_F(RegistrationBackTest, BackStepsThroughThePagesHistoryBeforeLeaving) {
  manager.loginAccount();
  tester.pump(kit::ViewController::kPresentationDuration);
  ASSERT_NE(loginScreen(), nullptr);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); }));
  ASSERT_TRUE(tester.tap(KORULoginViewController::kRegisterTitle));
  tester.pump(0.5);
  auto* nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto reg = std::dynamic_pointer_cast<KORURegViewController>(nav->viewControllers().back());
  ASSERT_NE(reg, nullptr);
  auto web = reg->mainWebView();
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && web->request().has_value(); }));

  // A second page of the registration: back asks the page to go back and stays.
  web->loadRequest(web->request()->url + (web->request()->url.find('?') == std::string::npos ? "?" : "&") + "step=2");
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && web->canGoBack(); }));
  const size_t scripts = web->evaluatedScripts().size();
  reg->backAction();
  tester.pump(0.5);
  EXPECT_EQ(nav->viewControllers().back(), reg);
  const std::vector<std::string> after(web->evaluatedScripts().begin() + static_cast<std::ptrdiff_t>(scripts),
                                       web->evaluatedScripts().end());
  EXPECT_EQ(std::count(after.begin(), after.end(), "history.go(-1)"), 1) << after.size();

  // The page went back (as its script would): back now leaves the registration.
  web->goBack();
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && !web->canGoBack(); }));
  reg->backAction();
  tester.pump(0.5);
  EXPECT_NE(nav->viewControllers().back(), reg);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
