/*
 * Tests the form input cell through its delegate reports, its length limits and its text
 * filtering. cellInMode adds a fresh cell to a visible key window, wires the shared
 * RecordingDelegate, applies the mode, updates the view and focuses the field, then clears the
 * log, so each check sees only its own reports. type feeds text one code point at a time through
 * the field's insertText, so the cell's change check runs per keystroke as it would for a user.
 * Cases are tables of modes with the lengths, keyboards and report sequences each should give.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/FormCellSupport.h"
#include "ui/InputMultiLineCell.h"
#include "ui/InputTableViewCell.h"

namespace kestrova {
namespace {

// Logs each callback's name in call order, so a test can compare the whole sequence.
class RecordingDelegate : public InputTableViewCellDelegate {
 public:
  void completeInputByCell(InputTableViewCell&) override { calls.push_back("complete"); }
  void inCompleteInputByCell(InputTableViewCell&) override { calls.push_back("incomplete"); }
  void beginInputByCell(InputTableViewCell&) override { calls.push_back("begin"); }
  void endInputByCell(InputTableViewCell&) override { calls.push_back("end"); }
  void clearInputByCell(InputTableViewCell&) override { calls.push_back("clear"); }
  std::vector<std::string> calls;
};

class InputTableViewCellTest : public ::testing::Test {
 protected:
  InputTableViewCellTest() {
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>();
    // The window is key and visible before any cell joins it, since each cell is focused straight
    // after being added.
    window_->makeKeyAndVisible();
  }
  template <class Cell = InputTableViewCell>
  std::shared_ptr<Cell> cellInMode(int mode) {
    auto cell = std::make_shared<Cell>();
    cell->setFrame(kit::Rect(0, 0, 320, 44));
    window_->addSubview(cell);
    cell->setDelegate(delegate_);
    // The mode is applied before updateView and focus, in the same order for every cell.
    cell->setMode(mode);
    cell->updateView();
    cell->focusTextField();
    // Drops whatever the set-up steps reported, so the log starts empty for the test.
    delegate_->calls.clear();
    return cell;
  }
  // Types each character of `keys` as its own keystroke.
  static void type(InputTableViewCell& cell, const std::string& keys) {
    // Splitting by code point keeps a multi-byte character such as "三" as a single keystroke.
    for (const auto& key : kit::splitCodePoints(keys)) cell.valueTextField()->insertText(key);
  }

  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
  // One delegate serves every cell a test makes; cellInMode clears its log for each new cell.
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(InputTableViewCellTest, ModesSetLimitsKeyboardsAndErrors) {
  struct Case {
    int mode;
    int minLength, maxLength;
    kit::KeyboardType keyboard;
    bool secure, arrowShown, editable;
    std::optional<std::string> error;
  } cases[] = {
      {1, 2, 20, kit::KeyboardType::Default, false, false, true, std::nullopt},
      {2, 15, 18, kit::KeyboardType::NumbersAndPunctuation, false, false, true, std::nullopt},
      {3, 6, 20, kit::KeyboardType::NumbersAndPunctuation, true, false, true, std::nullopt},
      {6, 10, 20, kit::KeyboardType::NumberPad, false, false, true, "请输入正确的银行卡号"},
      {7, 11, 11, kit::KeyboardType::NumberPad, false, false, true, "请输入正确的手机号码"},
      {8, 6, 6, kit::KeyboardType::NumberPad, false, false, true, "请输入正确的短信验证码"},
      {9, 1, 2147483647, kit::KeyboardType::Default, false, true, false, "请选择银行"},
      {11, 1, 2147483647, kit::KeyboardType::Default, false, true, false, "请选择开户行所在地"},
      {12, 1, 2147483647, kit::KeyboardType::Default, false, true, false, "请选择所在省市"},
  };
  for (const auto& c : cases) {
    auto cell = cellInMode(c.mode);
    EXPECT_EQ(cell->minLength(), c.minLength) << c.mode;
    EXPECT_EQ(cell->maxLength(), c.maxLength) << c.mode;
    EXPECT_EQ(cell->valueTextField()->keyboardType(), c.keyboard) << c.mode;
    EXPECT_EQ(cell->valueTextField()->isSecureTextEntry(), c.secure) << c.mode;
    EXPECT_EQ(!cell->moreImageView()->isHidden(), c.arrowShown) << c.mode;
    EXPECT_EQ(cell->valueTextField()->isEnabled(), c.editable) << c.mode;
    EXPECT_EQ(cell->errorString(), c.error) << c.mode;
  }
  EXPECT_EQ(cellInMode(12)->titleLabel()->text(), "省市");
  EXPECT_EQ(cellInMode(1)->valueTextField()->placeholder(), "请输入真实姓名");
}

TEST_F(InputTableViewCellTest, CardNumberIsGroupedInFours) {
  auto cell = cellInMode(6);
  type(*cell, "6222020200112233");
  // The 16 digits are shown in groups of four, while resultText gives them without spaces.
  EXPECT_EQ(cell->valueTextField()->text(), "6222 0202 0011 2233");
  EXPECT_EQ(cell->resultText(), "6222020200112233");
  EXPECT_TRUE(cell->completeInput());
  // Reports follow the digit count: incomplete below 10, complete from 10.
  EXPECT_EQ(delegate_->calls[8], "incomplete");
  EXPECT_EQ(delegate_->calls[9], "complete");

  type(*cell, "1234a");
  // Digits are taken up to 20 and the letter is refused.
  EXPECT_EQ(cell->resultText(), "62220202001122331234");
  const size_t before = delegate_->calls.size();
  type(*cell, "5");  // a 21st digit
  EXPECT_EQ(cell->resultText(), "62220202001122331234");
  // A refused keystroke makes no report here, unlike mode 7 below, which reports before refusing.
  EXPECT_EQ(delegate_->calls.size(), before);

  // Deleting only the space between two groups leaves the digits, formatted again.
  cell->valueTextField()->setText("6222 0202");
  // Range {4, 1} covers the space in "6222 0202". The cell returns false and rewrites the text
  // itself, which comes out unchanged.
  EXPECT_FALSE(cell->textFieldShouldChangeCharacters(*cell->valueTextField(), {4, 1}, ""));
  EXPECT_EQ(cell->valueTextField()->text(), "6222 0202");
  // Pasted digits with spaces are taken without them; a letter is refused.
  cell->valueTextField()->setText("");
  // The paste's spaces are dropped and the digits regrouped, which gives the same text back.
  cell->textFieldShouldChangeCharacters(*cell->valueTextField(), {0, 0}, "6222 0202 1");
  EXPECT_EQ(cell->valueTextField()->text(), "6222 0202 1");
  cell->textFieldShouldChangeCharacters(*cell->valueTextField(), {11, 0}, "7b");
  // The whole "7b" paste is refused because of the letter, so the 7 is not taken either.
  EXPECT_EQ(cell->resultText(), "622202021");
  EXPECT_EQ(groupCardNumber(""), "");
}

TEST_F(InputTableViewCellTest, KeystrokeTablePerMode) {
  struct Case {
    int mode;
    std::string start;
    std::string key;  // "" deletes the last character
    bool taken;
    const char* report;  // nullptr when nothing is reported
  } cases[] = {
      {2, "11010519491231002", "X", true, "complete"},
      {2, "110105", "x", true, "incomplete"},
      {2, "110105", "a", false, nullptr},
      {2, "110105", "-", false, nullptr},
      {2, "110105194912310021", "1", false, "complete"},  // the 19th character
      {2, "110105194912310021", "", true, "complete"},    // deleting from 18
      {7, "1380013800", "0", true, "complete"},
      {7, "13800138000", "1", false, "complete"},  // reported, then refused
      {8, "12345", "6", true, "complete"},
      {1, "张", "三", true, "complete"},
  };
  for (const auto& c : cases) {
    auto cell = cellInMode(c.mode);
    cell->valueTextField()->setText(c.start);
    // Both calls return whether the field took the change.
    const bool taken =
        c.key.empty() ? cell->valueTextField()->deleteBackward() : cell->valueTextField()->insertText(c.key);
    EXPECT_EQ(taken, c.taken) << c.mode << " " << c.start << "+" << c.key;
    if (c.report)
      EXPECT_EQ(delegate_->calls, std::vector<std::string>{c.report})
          << c.mode << " " << c.start << "+" << c.key;
    else
      EXPECT_TRUE(delegate_->calls.empty()) << c.mode << " " << c.start << "+" << c.key;
  }
}

TEST_F(InputTableViewCellTest, UnsignedMinimumBeforeAnyModeAlwaysReportsIncomplete) {
  auto cell = cellInMode(0);
  EXPECT_EQ(cell->minLength(), -1);
  type(*cell, "abc");
  // Each keystroke reports incomplete, while completeInput is true for the same three characters.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"incomplete", "incomplete", "incomplete"}));
  EXPECT_TRUE(cell->completeInput());
}

TEST_F(InputTableViewCellTest, PasswordRowReportsClearWhenEmptied) {
  auto cell = cellInMode(3);
  type(*cell, "1");
  delegate_->calls.clear();
  cell->valueTextField()->deleteBackward();
  // Emptying the field reports incomplete first, then clear.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"incomplete", "clear"}));
  // Showing the password turns off secure entry and leaves the field editable.
  cell->setDisplayPassword(true);
  EXPECT_FALSE(cell->valueTextField()->isSecureTextEntry());
  EXPECT_TRUE(cell->valueTextField()->isEnabled());
}

TEST_F(InputTableViewCellTest, ReadOnlyRows) {
  auto picker = cellInMode(9);
  // A picker row is complete once text is set and incomplete while empty.
  EXPECT_FALSE(picker->completeInput());
  picker->setTextFieldText("招商银行");
  EXPECT_TRUE(picker->completeInput());

  auto cell = std::make_shared<InputTableViewCell>();
  cell->setTextFieldText("13800138000");
  // Text set before mode 10 survives the mode change, which greys the text to 165 and disables the
  // field.
  cell->setMode(10);
  EXPECT_EQ(cell->valueTextField()->text(), "13800138000");
  EXPECT_EQ(cell->valueTextField()->textColor(), rgb255(165, 165, 165));
  EXPECT_FALSE(cell->valueTextField()->isEnabled());

  auto name = cellInMode(1);
  name->setHasAuthenticated(true);
  // Authentication locks the name row but leaves the phone row editable.
  EXPECT_FALSE(name->valueTextField()->isEnabled());
  auto phone = cellInMode(7);
  phone->setHasAuthenticated(true);
  EXPECT_TRUE(phone->valueTextField()->isEnabled());
}

TEST_F(InputTableViewCellTest, MultiLineAddressRow) {
  // The template argument builds the multi-line subclass; mode 13 is the address row.
  auto cell = cellInMode<InputMultiLineCell>(13);
  EXPECT_EQ(cell->titleLabel()->text(), "联系地址");
  EXPECT_EQ(cell->valueTextView()->placeholder(), "请输入联系地址");
  EXPECT_TRUE(cell->valueTextView()->showsPlaceholder());
  EXPECT_EQ(cell->resultText(), "");
  EXPECT_FALSE(cell->completeInput());
  EXPECT_EQ(cell->errorString(), "请输入正确的联系地址");
  // Neither completeInput nor errorString adds a report.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{});
  // The focus from cellInMode went to the text view, which is editing.
  EXPECT_TRUE(cell->valueTextView()->isEditing());
  cell->valueTextView()->insertText("路");
  EXPECT_TRUE(cell->completeInput());
  EXPECT_EQ(cell->resultText(), "路");
  cell->hideKeyBoard();
  // Hiding the keyboard reports "end" only; typing "路" into the text view added no report before
  // it.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"end"});
}

}  // namespace
}  // namespace kestrova
