// The text-message composer as a user meets it: presented over a screen, showing the recipients and
// the body, and reporting the button tapped to its delegate.
#include <gtest/gtest.h>

#include <vector>

#include "kit/device/MessageComposer.h"
#include "kit/ui/UiTestSupport.h"

namespace {

using kit::MessageComposer;
using kit::MessageComposeResult;

// Keeps every result reported and dismisses the composer, as a real delegate would.
class Recorder : public kit::MessageComposerDelegate {
 public:
  void messageComposeViewController(MessageComposer& controller, MessageComposeResult result) override {
    results.push_back(result);
    controller.dismissViewController(true);
  }
  std::vector<MessageComposeResult> results;
};

// canSendText is a static switch, so the destructor sets it back to true after the test that turns
// it off.
class MessageComposerTest : public UiTest {
 protected:
  MessageComposerTest() {
    window->setRootViewController(home);
    tester.pump();
  }
  ~MessageComposerTest() override { MessageComposer::setCanSendText(true); }

  // Presents a composer with a black bar tint, a body and one recipient. It pumps for a full
  // presentation so the composer's text is on screen before the checks.
  std::shared_ptr<MessageComposer> present() {
    auto composer = std::make_shared<MessageComposer>();
    composer->setMessageComposeDelegate(recorder);
    composer->setNavigationBarTintColor(kit::Color::black());
    composer->setBody("ABC-1425546420,发送即可注册");
    composer->setRecipients({"10690000000"});
    home->presentViewController(composer, true);
    tester.pump(kit::ViewController::kPresentationDuration);
    return composer;
  }

  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(MessageComposerTest, ShowsTheMessageAndReportsTheButtonTapped) {
  struct Case {
    const char* button;
    MessageComposeResult result;
    int value;
  };
  const Case cases[] = {{"发送", MessageComposeResult::Sent, 1},
                        {"取消", MessageComposeResult::Cancelled, 0}};
  // Send is reported as Sent with value 1, and cancel as Cancelled with value 0. After the
  // dismissal has run, nothing is presented and the recipient line is gone.
  for (const auto& c : cases) {
    recorder->results.clear();
    auto composer = present();
    EXPECT_TRUE(tester.isShown("收件人：10690000000"));
    EXPECT_TRUE(tester.isShown("ABC-1425546420,发送即可注册"));
    EXPECT_TRUE(tester.isShown("新信息"));
    // The bar tint set in present() colours the send button.
    EXPECT_EQ(composer->sendButton()->currentTitleColor(), kit::Color::black());

    ASSERT_TRUE(tester.tap(c.button)) << c.button;
    ASSERT_EQ(recorder->results, std::vector<MessageComposeResult>{c.result}) << c.button;
    EXPECT_EQ(static_cast<int>(*composer->result()), c.value);
    tester.pump(kit::ViewController::kPresentationDuration);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_FALSE(tester.isShown("收件人：10690000000"));
  }
}

// The second finish changes neither what the delegate heard nor result().
TEST_F(MessageComposerTest, OnlyTheFirstOutcomeCountsAndADeadDelegateIsNotCalled) {
  auto composer = present();
  composer->finish(MessageComposeResult::Failed);
  composer->finish(MessageComposeResult::Sent);
  EXPECT_EQ(recorder->results, std::vector<MessageComposeResult>{MessageComposeResult::Failed});
  EXPECT_EQ(composer->result(), MessageComposeResult::Failed);

  // The only owner of shortLived ends at the closing brace, before finish is called. finish still
  // records the result.
  auto orphan = std::make_shared<MessageComposer>();
  {
    auto shortLived = std::make_shared<Recorder>();
    orphan->setMessageComposeDelegate(shortLived);
  }
  orphan->finish(MessageComposeResult::Sent);  // nobody to tell, nothing breaks
  EXPECT_EQ(orphan->result(), MessageComposeResult::Sent);
}

TEST_F(MessageComposerTest, SeveralRecipientsAndTheDeviceSwitch) {
  EXPECT_TRUE(MessageComposer::canSendText());
  MessageComposer::setCanSendText(false);
  EXPECT_FALSE(MessageComposer::canSendText());

  auto composer = std::make_shared<MessageComposer>();
  composer->setRecipients({"10086", "10010"});
  home->presentViewController(composer, false);
  tester.pump();
  // Several recipients are joined with "、" after the single "收件人：" prefix.
  EXPECT_TRUE(tester.isShown("收件人：10086、10010"));
  // Without a tint the bar keeps the system blue.
  EXPECT_EQ(composer->navigationBarTintColor(), std::nullopt);
  // With no tint set, the cancel button keeps 0x007aff.
  EXPECT_EQ(composer->cancelButton()->currentTitleColor(), kit::Color::hex(0x007aff));
}

}  // namespace
