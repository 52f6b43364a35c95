// Who a feedback report goes from while another process holds the keychain: the account of the
// session held in memory, whatever the stores can tell meanwhile.
#include <gtest/gtest.h>

#include "app/KTFeedBackViewController.h"
#include "app/account/HeldSessionTestSupport.h"
#include "feedback/FeedbackTestSupport.h"

namespace {

using namespace heldsessiontest;

constexpr const char* kFeedbackPath = "/api_mobile";

class FeedbackSenderTest : public HeldSessionTest {
 protected:
  void SetUp() override {
    HeldSessionTest::SetUp();
    host_.emplace("KESTROVA_FEEDBACK_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    token_.emplace("KESTROVA_FEEDBACK_TOKEN", feedbacktest::kToken);
    service.on("POST", kFeedbackPath, [](const sampleservice::RecordedRequest& request) {
      const std::string action = feedbacktest::envelopeOf(request.body).value("action", "");
      if (action == "getMark")
        return feedbacktest::encodedAnswer(
            {{"errno", 0}, {"data", {{"action", "getMark"}, {"tmp_mark", "mark-5"}}}});
      return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", action}}}});
    });
  }

  // The passport reports a login; the pattern it offers is put off.
  void logIn(const std::string& uid, const std::string& ticket) {
    passportLogin(uid, ticket);
    if (lockShown()) {
      EXPECT_TRUE(tester.tap("跳过"));
    }
    tester.pump(1.0);
    EXPECT_EQ(lockShown(), nullptr);
  }
  // A report sent from a fresh form; the data of the last report the service received.
  kit::Value sendReport() {
    auto form = std::make_shared<KTFeedBackViewController>();
    root->pushViewController(form, false);
    tester.pump(1.0);
    form->textView()->setText("查询太慢");
    form->contactTextField()->setText("me@example.com");
    EXPECT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
    // The form closes once the service has answered the report.
    EXPECT_TRUE(tester.pumpUntil([&] { return root->topViewController() != form.get(); }));
    kit::Value data;
    for (const auto& request : received("POST", kFeedbackPath)) {
      const kit::Value envelope = feedbacktest::envelopeOf(request.body);
      if (envelope.value("action", "") == "submit") data = envelope["data"];
    }
    return data;
  }
  static std::string sender(const kit::Value& data) {
    if (data.contains("uid")) return "uid " + data["uid"].dump();
    if (data.contains("tmp_mark")) return "mark " + data["tmp_mark"].get<std::string>();
    return "nobody";
  }

  std::optional<testsupport::ScopedEnvironment> host_;
  std::optional<testsupport::ScopedEnvironment> token_;
};

TEST_F(FeedbackSenderTest, AReportGoesFromTheSessionsAccountWhileTheKeychainIsHeldAndAfter) {
  logIn("880001", "ticket-A");
  ASSERT_TRUE(manager.hasLogin());
  EXPECT_EQ(sender(sendReport()), "uid 880001");

  holdKeychain();
  EXPECT_EQ(sender(sendReport()), "uid 880001") << "the session stands though the stores cannot tell";

  manager.logoutAccount();
  ASSERT_FALSE(manager.hasLogin());
  EXPECT_EQ(sender(sendReport()), "mark mark-5") << "nobody is logged in: a temporary mark";

  logIn("880003", "ticket-B");
  ASSERT_TRUE(manager.hasLogin());
  ASSERT_TRUE(hub.hasUnwrittenAccountChange()) << "the keychain has not taken the login";
  EXPECT_EQ(sender(sendReport()), "uid 880003");

  releaseKeychain();
  tester.pump(koru::KORUMainManager::kUnwrittenRetrySeconds);
  ASSERT_FALSE(hub.hasUnwrittenAccountChange()) << "written once the keychain freed";
  EXPECT_EQ(sender(sendReport()), "uid 880003");
}

}  // namespace
