// The security-question picker on its own: the slide-up, the wheels turned to the recorded rows
// after it, cancel and done.
#include <gtest/gtest.h>

#include "account/KTQuestionPickerViewController.h"
#include "support/ScreenTest.h"

using namespace kestrova;

namespace {

// Choices keeps every delegate report in call order, so a test can check both how many reports
// came and which index pair each one carried.
class Choices : public KTQuestionPickerDelegate {
 public:
  void selectPickerHeaderIndex(int headerIndex, int footerIndex) override { reports.emplace_back(headerIndex, footerIndex); }
  std::vector<std::pair<int, int>> reports;
};

class QuestionPickerTest : public testsupport::ScreenTest {
 protected:
  // Builds a picker with four header questions and, unless whatList is false, five footer answers,
  // then adds its view to the shown screen and calls displayPicker; passing false leaves the
  // footer list unset, which the empty-wheel test relies on.
  std::shared_ptr<KTQuestionPickerViewController> open(int header, int footer, bool whatList = true) {
    auto info = std::make_shared<UserCompleteInfoItem>();
    info->questionHeaderArray = kit::Value::array({"父亲", "母亲", "配偶", "子女"});
    if (whatList) info->questionFooterArray = kit::Value::array({"姓名", "生日", "出生地", "职业", "属相"});
    auto picker = KTQuestionPickerViewController::create();
    picker->delegate = choices;
    picker->userCompleteInfo = info;
    picker->recordHeaderIndex = header;
    picker->recordFooterIndex = footer;
    screen->view()->addSubview(picker->view());
    picker->displayPicker();
    return picker;
  }

  // The screen is shown before each test body runs, so every picker from open lands in a visible
  // view.
  std::shared_ptr<kit::ViewController> screen = show(std::make_shared<kit::ViewController>());
  std::shared_ptr<Choices> choices = std::make_shared<Choices>();
};

TEST_F(QuestionPickerTest, OpeningRisesThenTurnsTheWheelsToTheRecordedRows) {
  auto picker = open(2, 3);
  const double height = picker->view()->bounds().height();
  // Before any pumping, the panel's top sits on the view's bottom edge and the backdrop is fully
  // transparent.
  EXPECT_EQ(picker->alertView()->frame().origin.y, height);
  EXPECT_EQ(picker->backView()->alpha(), 0);
  tester.pump(0.3);
  // After 0.3 seconds the panel's bottom meets the view's bottom, and its height is a 44-point bar
  // plus the picker.
  EXPECT_EQ(picker->alertView()->frame().maxY(), height);
  EXPECT_DOUBLE_EQ(picker->backView()->alpha(), KTQuestionPickerViewController::kDimmedAlpha);
  EXPECT_EQ(picker->alertView()->frame().height(), 44 + picker->pickerView()->frame().height());
  // The wheels are checked only after a further 0.7 seconds, once they have had time to turn to
  // rows 2 and 3.
  tester.pump(0.7);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 2);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 3);
  EXPECT_EQ(picker->pickerView()->numberOfRows(0), 4);
  EXPECT_EQ(picker->pickerView()->numberOfRows(1), 5);
  EXPECT_TRUE(tester.isShown("配偶"));
  EXPECT_TRUE(tester.isShown("职业"));
}

TEST_F(QuestionPickerTest, CancelTurnsBackAtOnceAndReportsNothingChosen) {
  auto picker = open(2, 3);
  tester.pump(1);
  picker->pickerView()->selectRow(0, 0);
  picker->pickerView()->selectRow(4, 1);
  // The wheels were moved to rows 0 and 4, yet cancel puts them back on 2 and 3 right away and
  // reports (-1, -1).
  tester.tap("取消");
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 2);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 3);
  ASSERT_EQ(choices->reports.size(), 1u);
  EXPECT_EQ(choices->reports[0], std::make_pair(-1, -1));
  // Closing slides the panel out, then runs the caller's block; the view stays where it was put.
  bool closed = false;
  picker->dismissPicker([&] { closed = true; });
  // Two 0.2-second pumps bracket the slide-out: the block has not run after the first and has run
  // after the second.
  tester.pump(0.2);
  EXPECT_FALSE(closed);
  tester.pump(0.2);
  EXPECT_TRUE(closed);
  EXPECT_EQ(picker->alertView()->frame().origin.y, picker->view()->bounds().height());
  EXPECT_EQ(picker->backView()->alpha(), 0);
  EXPECT_EQ(picker->view()->superview(), screen->view().get());
}

TEST_F(QuestionPickerTest, DoneReportsTheRowsUnderTheIndicator) {
  // Each case gives the recorded rows, an optional row for the first wheel and the expected
  // report; for {0, 0, 3}, the first wheel moves to 3 and the second stays on 0, so Done reports
  // (3, 0).
  const struct {
    int header, footer;
    std::optional<int> turnWho;
    std::pair<int, int> reported;
  } cases[] = {
      {2, 3, std::nullopt, {2, 3}},  // never moved: the recorded rows
      {0, 0, 3, {3, 0}},
      {1, 4, 0, {0, 4}},
  };
  for (const auto& c : cases) {
    choices->reports.clear();
    auto picker = open(c.header, c.footer);
    tester.pump(1);
    if (c.turnWho) picker->pickerView()->selectRow(*c.turnWho, 0);
    picker->clickDone();
    ASSERT_EQ(choices->reports.size(), 1u);
    EXPECT_EQ(choices->reports[0], c.reported);
    // Each case's picker view is removed so the next case's picker is the only one left on screen.
    picker->view()->removeFromSuperview();
  }
}

TEST_F(QuestionPickerTest, AnEmptyWhatListLeavesTheSecondWheelEmpty) {
  auto picker = open(1, 0, false);
  tester.pump(1);
  EXPECT_EQ(picker->pickerView()->numberOfRows(1), 0);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 1);
  picker->clickDone();
  ASSERT_EQ(choices->reports.size(), 1u);
  // With no footer list, the second wheel reports -1 while the first still reports its row 1.
  EXPECT_EQ(choices->reports[0], std::make_pair(1, -1));
}

TEST(QuestionEntries, ListsBecomeTexts) {
  // An absent value or a non-array yields no entries; for an array, strings stay as they are, the
  // number 7 becomes "7", and null and objects become empty texts.
  EXPECT_TRUE(questionEntries(std::nullopt).empty());
  EXPECT_TRUE(questionEntries(kit::Value::object()).empty());
  EXPECT_EQ(questionEntries(kit::Value::parse(R"(["父亲", 7, null, {"a":1}])")),
            (std::vector<std::string>{"父亲", "7", "", ""}));
}

}  // namespace
