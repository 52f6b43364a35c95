#pragma once
// Sessions as the app has them: a sample user logs in through the session owner, the service ends
// the session (50000 on an account refresh) or the user logs out from the menu, and the other sample
// user logs in. The account refresh is answered here, by the session its request carries.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/account/SessionTestSupport.h"
#include "session/AccountCoreDataHelper.h"
#include "support/Answers.h"

namespace sessiontest {

class SessionEndTest : public SessionTest {
 protected:
  static constexpr const char* kInfoPath = "/app/user/get_account_info/";
  static constexpr const char* kNextUser = "880003";

  void SetUp() override {
    SessionTest::SetUp();
    service.on("GET", kInfoPath, [this](const sampleservice::RecordedRequest& r) {
      const std::string cookie = r.header("Cookie").value_or("");
      if (cookie.find(kNextUser) != std::string::npos) {
        return sampleservice::Answer::json(
            R"({"ret":"0","display_name":"多卡用户","login_name":"kestrova_plus","self_channel_card_no":"3"})");
      }
      if (ended_) return sampleservice::Answer::json(R"({"ret":"50000","ret_msg":"登录已失效，请重新登录"})");
      return sampleservice::Answer::json(
          std::string(R"({"ret":"0","display_name":"测试用户","login_name":")") + "kestrova_demo" +
          R"(","risk_type":"2","self_channel_card_no":")" + (firstUserHasCard ? "1" : "0") + R"("})");
    });
  }
  void TearDown() override {
    service.releaseStalled();
    testsupport::answersHandled(tester, std::chrono::seconds(10));
    if (manager.hasLogin()) manager.logoutAccount();
    SessionTest::TearDown();
  }

  // `uid` logs in with its sample session, as the passport reports it; the user has a pattern, so
  // no pattern offer covers the screens.
  void logInAs(const std::string& uid) {
    ended_ = false;
    ASSERT_TRUE(kestrova::AccountCoreDataHelper::addAccount(uid));
    ASSERT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword("01020304"));
    const std::string ticket = "sample-session-" + uid;
    holdCurrentAccount(uid, ticket);
    const size_t infos = count(kestrova::AccountInfoDidUpdate_Notification);
    manager.koruManagerDidLoginSucceed(hub, loginModel(uid, ticket));
    ASSERT_TRUE(waitFor(kestrova::AccountInfoDidUpdate_Notification, infos + 1));
    tester.pump(1);
  }
  // From now on the service no longer accepts the first user's session: the next account refresh
  // logs out and brings the login page up.
  void expireTheFirstSession() { ended_ = true; }
  // The service no longer accepts the first user's session: an account refresh logs out and the
  // login page comes up.
  void endWithAnExpiredSession() {
    expireTheFirstSession();
    manager.updateAccountInfo();
    ASSERT_TRUE(tester.pumpUntil([&] { return !manager.hasLogin(); }));
    ASSERT_TRUE(tester.pumpUntil([&] { return loginScreen() != nullptr; }));
    tester.pump(1);
  }
  // The user logs out from the menu.
  void logOut() {
    manager.logoutAccount();
    ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
    tester.pump(1);
  }
  // Closes the login page the app offered, as its close button does.
  void closeLogin() {
    if (root->presentedViewController()) root->dismissViewController(false);
    tester.pump(1);
  }
  // Requests for `path` that carried the next user's session.
  size_t nextUsersRequests(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : service.requests()) {
      if (r.path == path && r.header("Cookie").value_or("").find(kNextUser) != std::string::npos) ++n;
    }
    return n;
  }

  std::atomic<bool> firstUserHasCard{true};

 private:
  std::atomic<bool> ended_{false};
};

}  // namespace sessiontest
