/*
 * Tests VelumAlertView on a headless window with a root view controller. The cases cover the
 * default dialog, two buttons with both delegate and callback, no buttons, and moving clear of the
 * keyboard. Showing and closing are animated on ManualTime, so each step fast-forwards 0.2 seconds
 * or more before checking frames or removal. Caller's event list is shared by the delegate and the
 * callback, so their order is checked together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/VelumAlertView.h"

namespace kestrova {
namespace {

// Records each delegate call as "delegate" plus the button index, in the list the two-button
// test's callback also appends to.
class Caller : public VelumAlertViewDelegate {
 public:
  void velumdialogButtonTouchUpInside(VelumAlertView&, int index) override {
    events.push_back("delegate " + std::to_string(index));
  }
  std::vector<std::string> events;
};

// Keeps only the Button subviews of the box, in subview order, so the line above the buttons is
// skipped.
std::vector<std::shared_ptr<kit::Button>> buttonsOf(const kit::View& box) {
  std::vector<std::shared_ptr<kit::Button>> out;
  for (const auto& view : box.subviews())
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) out.push_back(button);
  return out;
}

class VelumAlertViewTest : public ::testing::Test {
 protected:
  VelumAlertViewTest() {
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>();
    root_ = std::make_shared<kit::ViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<kit::ViewController> root_;
};

// Without a parent the dialog goes into the root view controller's view. The 300-point box is
// centred vertically at (568 - 201) / 2 = 183.5, with its single Close button in the last 50
// points below a 1-point line at y 150. Tapping the button closes the dialog by itself.
TEST_F(VelumAlertViewTest, DefaultDialogShowsOneCloseButtonAndClosesItself) {
  auto dialog = std::make_shared<VelumAlertView>(kit::Asker::app(false));
  dialog->show();
  EXPECT_EQ(dialog->superview(), root_->view().get());
  time_.fastForward(0.2);
  const auto& box = dialog->dialogView();
  EXPECT_EQ(box->frame(), kit::Rect(10, (568 - 201) / 2.0, 300, 201));
  EXPECT_EQ(box->alpha(), 1);
  EXPECT_EQ(dialog->backgroundColor(), kit::Color::black().withAlpha(0.4));
  const auto buttons = buttonsOf(*box);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->frame(), kit::Rect(0, 151, 300, 50));
  EXPECT_EQ(buttons[0]->titleForState(kit::controlstate::Normal), "Close");
  // The line above the buttons.
  EXPECT_EQ(box->subviews()[0]->frame(), kit::Rect(0, 150, 300, 1));

  buttons[0]->sendActions(kit::ControlEvent::TouchUpInside);
  // Still attached right after the tap; it is removed, and its subviews cleared, only once the
  // close animation has run.
  EXPECT_EQ(dialog->superview(), root_->view().get());
  time_.fastForward(0.2);
  EXPECT_EQ(dialog->superview(), nullptr);
  EXPECT_TRUE(dialog->subviews().empty());
}

// The 280 by 100 content view sets the box width, so the buttons start at y 101 after the line at
// 100, and the two titles split 280 into halves of 140. Only the last title is bold. The delegate
// is told before the callback, and here the tap leaves the dialog in place, so close() is called
// explicitly.
TEST_F(VelumAlertViewTest, TwoButtonsAndACallerAsDelegate) {
  auto parent = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 568));
  window_->addSubview(parent);
  auto dialog = std::make_shared<VelumAlertView>(kit::Asker::app(false), parent);
  auto caller = std::make_shared<Caller>();
  dialog->setDelegate(caller);
  dialog->setButtonTitles({"取消", "我知道了"});
  dialog->setSubView(std::make_shared<kit::View>(kit::Rect(0, 0, 280, 100)));
  dialog->setOnButtonTouchUpInside(
      [&](VelumAlertView&, int index) { caller->events.push_back("callback " + std::to_string(index)); });
  dialog->show();
  EXPECT_EQ(dialog->superview(), parent.get());
  time_.fastForward(0.2);
  const auto buttons = buttonsOf(*dialog->dialogView());
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->frame(), kit::Rect(0, 101, 140, 50));
  EXPECT_EQ(buttons[1]->frame(), kit::Rect(140, 101, 140, 50));
  EXPECT_FALSE(buttons[0]->titleLabel()->font().bold);
  EXPECT_TRUE(buttons[1]->titleLabel()->font().bold);

  buttons[1]->sendActions(kit::ControlEvent::TouchUpInside);
  time_.fastForward(0.3);
  EXPECT_EQ(caller->events, (std::vector<std::string>{"delegate 1", "callback 1"}));
  EXPECT_EQ(dialog->superview(), parent.get());
  dialog->close();
  time_.fastForward(0.2);
  EXPECT_EQ(dialog->superview(), nullptr);
}

// With no titles the box loses the line and button rows: 150 high instead of 201, and the spacer
// height is 0.
TEST_F(VelumAlertViewTest, NoTitlesMeansNoButtons) {
  auto dialog = std::make_shared<VelumAlertView>(kit::Asker::app(false));
  dialog->setButtonTitles({});
  dialog->show();
  EXPECT_EQ(dialog->dialogView()->bounds().size, (kit::Size{300, 150}));
  EXPECT_TRUE(buttonsOf(*dialog->dialogView()).empty());
  EXPECT_EQ(dialog->buttonSpacerHeight(), 0);
  dialog->close();
  time_.fastForward(0.2);
}

TEST_F(VelumAlertViewTest, MovesUpWhileTheKeyboardShows) {
  auto dialog = std::make_shared<VelumAlertView>(kit::Asker::app(false));
  dialog->show();
  time_.fastForward(0.2);
  kit::KeyboardInfo info;
  info.frameBegin = kit::Rect(0, 568, 320, 216);
  info.frameEnd = kit::Rect(0, 352, 320, 216);
  kit::NotificationCenter::defaultCenter().post(kit::kKeyboardWillShowNotification, {},
                                                kit::keyboardUserInfo(info));
  time_.fastForward(0.2);
  EXPECT_EQ(dialog->dialogView()->frame().y(), 75.5);
  kit::NotificationCenter::defaultCenter().post(kit::kKeyboardWillHideNotification, {},
                                                kit::keyboardUserInfo(info));
  time_.fastForward(0.2);
  EXPECT_EQ(dialog->dialogView()->frame().y(), 183.5);
  dialog->close();
  time_.fastForward(0.2);
}

}  // namespace
}  // namespace kestrova
