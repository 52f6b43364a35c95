/*
 * Tests how Application reports remote-notification registration and delivery to its delegate.
 * PushLog records each delegate call as a string. setRemoteRegistrationAnswer sets the token or
 * error that the next registerForRemoteNotifications answers with. That answer reaches the
 * delegate only after tester.pump, never inside the call.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {

class PushLog : public kit::ApplicationDelegate {
 public:
  std::vector<std::string> events;
  void didRegisterForRemoteNotifications(kit::Application&, const kit::Bytes& token) override {
    // hexString writes two lowercase digits per byte: {0x01, 0xab, 0xff} logs "token 01abff".
    events.push_back("token " + kit::hexString(token));
  }
  void didFailToRegisterForRemoteNotifications(kit::Application&, const kit::Error& error) override {
    events.push_back("failed " + std::to_string(error.code));
  }
  void didReceiveRemoteNotification(kit::Application& app, const kit::Value& payload) override {
    events.push_back("received " + payload["aps"].value("alert", std::string()));
    // Clearing the badge here lets the delivery test check it drops from 5 to 0.
    app.setApplicationIconBadgeNumber(0);
  }
};

using RemoteNotificationTest = UiTest;

}  // namespace

TEST_F(RemoteNotificationTest, RegistrationAnswersWithATokenLaterOnTheMainQueue) {
  auto& app = kit::Application::shared();
  auto log = std::make_shared<PushLog>();
  app.setDelegate(log);
  app.registerUserNotificationSettings(kit::notificationtype::Badge | kit::notificationtype::Sound |
                                       kit::notificationtype::Alert);
  // The three types are combined with |, and the combined value reads back as 7.
  EXPECT_EQ(app.registeredNotificationTypes(), 7u);
  app.setRemoteRegistrationAnswer(kit::Bytes{0x01, 0xab, 0xff});
  app.registerForRemoteNotifications();
  EXPECT_TRUE(log->events.empty());  // never inside the call
  // Registration stays false until the answer has been delivered by pump.
  EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
  tester.pump();
  EXPECT_EQ(log->events, (std::vector<std::string>{"token 01abff"}));
  EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
  EXPECT_EQ(app.remoteRegistrationCount(), 1);
}

TEST_F(RemoteNotificationTest, DefaultTokenIsThirtyTwoBytesAndAFailureReachesTheDelegate) {
  auto& app = kit::Application::shared();
  auto log = std::make_shared<PushLog>();
  app.setDelegate(log);
  app.registerForRemoteNotifications();
  tester.pump();
  ASSERT_EQ(log->events.size(), 1u);
  // With no answer set, the default token is 32 bytes, which hexString writes as 64 digits.
  EXPECT_EQ(log->events[0].size(), std::string("token ").size() + 64);

  // An empty token together with an error makes the next registration fail, and error.code reaches
  // the delegate.
  app.setRemoteRegistrationAnswer({}, kit::Error{"push", 3010, "no push service"});
  app.registerForRemoteNotifications();
  tester.pump();
  EXPECT_EQ(log->events.back(), "failed 3010");
  EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
}

TEST_F(RemoteNotificationTest, DeliveredPayloadReachesTheDelegate) {
  auto& app = kit::Application::shared();
  auto log = std::make_shared<PushLog>();
  app.setDelegate(log);
  app.setApplicationIconBadgeNumber(5);
  app.receiveRemoteNotification(kit::Value::parse(R"({"aps":{"alert":"到账通知","badge":5}})"));
  EXPECT_EQ(log->events, (std::vector<std::string>{"received 到账通知"}));
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
  // reset clears the registered notification types back to 0.
  app.reset();
  EXPECT_EQ(app.registeredNotificationTypes(), 0u);
}
