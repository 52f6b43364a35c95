/*
 * Tests text input through the UI tester, which finds a field by its placeholder, so each field
 * needs a placeholder and a place in the window before it is focused. A text field delegate logs
 * its calls and can refuse a keystroke, the start of editing or the end of editing. The tests
 * cover how refused keystrokes leave the text, how focus moves between fields and when keyboard
 * notifications arrive, and how secure entry shows dots. They also cover a text view that hides
 * its placeholder once typed in and whose delegate refuses line breaks, and how a long text is
 * clipped at whole characters and scrolls while editing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

using kit::Rect;
using kit::TextField;
using kit::TextRange;

namespace {

// Digits only, at most six: the rule of an SMS-code field.
class CodeRule : public kit::TextFieldDelegate {
 public:
  // Every delegate call is recorded in order; a change is written as "change location,length
  // 'replacement'".
  std::vector<std::string> calls;
  // Tests flip allowBegin and allowEnd to make the field refuse to take or give up the focus.
  bool allowBegin = true;
  bool allowEnd = true;
  bool textFieldShouldBeginEditing(TextField&) override {
    calls.push_back("should-begin");
    return allowBegin;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("did-begin"); }
  bool textFieldShouldEndEditing(TextField&) override {
    calls.push_back("should-end");
    return allowEnd;
  }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("did-end"); }
  bool textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                       const std::string& replacement) override {
    calls.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " '" +
                    replacement + "'");
    // A single non-digit refuses the whole replacement, so pasting "1a" adds nothing.
    for (char c : replacement) {
      if (c < '0' || c > '9') return false;
    }
    // Deletions are always allowed. Otherwise the new length in UTF-16 units, current minus
    // replaced plus inserted, must stay at or below 6. For example, with "123456" and range 6,0,
    // typing '7' gives 6 - 0 + 1 = 7, which is refused.
    return replacement.empty() ||
           kit::utf16Length(field.text()) - range.length + kit::utf16Length(replacement) <= 6;
  }
  bool textFieldShouldReturn(TextField&) override {
    calls.push_back("return");
    return true;
  }
};

// Records each keyboard will-show and will-hide notification from the default center as "name y",
// where y is the top of the keyboard's end frame, or "?" when the notification carries no keyboard
// info.
class KeyboardLog {
 public:
  KeyboardLog() {
    auto& center = kit::NotificationCenter::defaultCenter();
    for (const char* name : {kit::kKeyboardWillShowNotification, kit::kKeyboardWillHideNotification}) {
      // The observer captures this, so it must be removed before the log is destroyed; the
      // destructor does that.
      tokens.push_back(center.addObserver(name, [this](const kit::Notification& n) {
        auto info = kit::keyboardInfo(n);
        events.push_back(n.name + " " + (info ? std::to_string(static_cast<int>(info->frameEnd.y())) : "?"));
      }));
    }
  }
  ~KeyboardLog() {
    for (auto& t : tokens) kit::NotificationCenter::defaultCenter().removeObserver(t);
  }
  std::vector<std::string> events;
  std::vector<kit::ObserverToken> tokens;
};

using TextInputTest = UiTest;

}  // namespace

TEST_F(TextInputTest, ARefusedKeystrokeLeavesTheTextAsItWas) {
  auto field = std::make_shared<TextField>(Rect(10, 100, 300, 40));
  field->setPlaceholder("请输入短信验证码");
  auto rule = std::make_shared<CodeRule>();
  field->setDelegate(rule);
  window->addSubview(field);
  int changes = 0;
  field->addAction(kit::ControlEvent::EditingChanged, [&](kit::Control&) { ++changes; });

  ASSERT_TRUE(tester.focus("请输入短信验证码"));
  // type returns how many characters were accepted: 1, 2, 3 and 4 are taken and 'a' is refused.
  EXPECT_EQ(tester.type("12a34"), 4u);
  EXPECT_EQ(field->text(), "1234");
  // 5 and 6 bring the length to six, so 7 and 8 are refused.
  EXPECT_EQ(tester.type("5678"), 2u);  // the seventh digit is refused
  EXPECT_EQ(field->text(), "123456");
  // EditingChanged fires only for accepted keystrokes: 4 + 2.
  EXPECT_EQ(changes, 6);
  EXPECT_TRUE(tester.deleteBackward());
  EXPECT_EQ(field->text(), "12345");
  // A backspace at the end of "123456" replaces range 5,1 with nothing.
  EXPECT_EQ(rule->calls.back(), "change 5,1 ''");
  // Entries 0 and 1 are should-begin and did-begin from focusing, so the first keystroke is entry
  // 2.
  EXPECT_EQ(rule->calls[2], "change 0,0 '1'");
}

TEST_F(TextInputTest, FocusMovesBetweenFieldsWithTheDelegateAndTheKeyboardInOrder) {
  auto first = std::make_shared<TextField>(Rect(10, 100, 300, 40));
  auto second = std::make_shared<TextField>(Rect(10, 200, 300, 40));
  first->setPlaceholder("手机号");
  second->setPlaceholder("密码");
  auto rule1 = std::make_shared<CodeRule>();
  auto rule2 = std::make_shared<CodeRule>();
  first->setDelegate(rule1);
  second->setDelegate(rule2);
  window->addSubview(first);
  window->addSubview(second);
  KeyboardLog keyboard;

  ASSERT_TRUE(tester.focus("手机号"));
  EXPECT_EQ(rule1->calls, (std::vector<std::string>{"should-begin", "did-begin"}));
  EXPECT_TRUE(window->isKeyboardVisible());

  rule1->allowEnd = false;  // the first field holds on to the focus
  // Focus fails because the first field's delegate refuses to end editing.
  EXPECT_FALSE(tester.focus("密码"));
  EXPECT_TRUE(first->isFirstResponder());
  rule1->allowEnd = true;
  ASSERT_TRUE(tester.focus("密码"));
  // should-end appears twice: once refused and once allowed, and only the allowed one is followed
  // by did-end.
  EXPECT_EQ(rule1->calls,
            (std::vector<std::string>{"should-begin", "did-begin", "should-end", "should-end", "did-end"}));

  // Hiding the field's screen forces the editing to end, whatever the delegate says.
  rule2->allowEnd = false;
  // A plain endEditing asks the delegate, which refuses; a forced one ends editing anyway.
  EXPECT_FALSE(window->endEditing(false));
  EXPECT_TRUE(window->endEditing(true));
  EXPECT_FALSE(window->isKeyboardVisible());
  // The keyboard log holds one will-show for each field that took the focus, then a single
  // will-hide.
  EXPECT_EQ(rule2->calls.back(), "did-end");
  // 568 - 216 = 352 on screen; 568 once gone.
  EXPECT_EQ(keyboard.events,
            (std::vector<std::string>{"kit.keyboard.willShow 352", "kit.keyboard.willShow 352",
                                      "kit.keyboard.willHide 568"}));
}

TEST_F(TextInputTest, SecureTextShowsAsDotsAndReturnEndsEditingWhenSomeoneListens) {
  auto field = std::make_shared<TextField>(Rect(10, 100, 300, 40));
  field->setSecureTextEntry(true);
  field->setPlaceholder("支付密码");
  window->addSubview(field);
  ASSERT_TRUE(tester.focus("支付密码"));
  // Three characters; the emoji is one code point but two UTF-16 units.
  tester.type("a😀b");
  EXPECT_EQ(field->text(), "a😀b");
  // One dot per character, not per byte or UTF-16 unit.
  EXPECT_EQ(field->displayText(), "\u2022\u2022\u2022");
  EXPECT_NE(tester.dump().find("\u2022\u2022\u2022"), std::string::npos);
  // The screen dump shows only the dots, never the typed text.
  EXPECT_EQ(tester.dump().find("a😀b"), std::string::npos);
  tester.deleteBackward();
  tester.deleteBackward();  // the emoji goes as one character
  EXPECT_EQ(field->text(), "a");

  tester.pressReturn();
  // Return ends editing only when an action is registered for EditingDidEndOnExit.
  EXPECT_TRUE(field->isFirstResponder());  // nobody listens for the end-on-exit
  int exits = 0;
  field->addAction(kit::ControlEvent::EditingDidEndOnExit, [&](kit::Control&) { ++exits; });
  tester.pressReturn();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(field->isFirstResponder());
}

namespace {
class NoLineBreaks : public kit::TextViewDelegate {
 public:
  bool textViewShouldChangeText(kit::TextView& view, TextRange, const std::string& replacement) override {
    // A line break ends editing and is itself refused; any other text is accepted.
    if (replacement == "\n") {
      view.resignFirstResponder();
      return false;
    }
    return true;
  }
  void textViewDidChange(kit::TextView&) override { ++changes; }
  int changes = 0;
};
}  // namespace

TEST_F(TextInputTest, TextViewShowsItsPlaceholderUntilTypedInAndTheDelegateCanRefuseLineBreaks) {
  auto view = std::make_shared<kit::TextView>(Rect(10, 100, 300, 120));
  view->setPlaceholder("请输入您的意见");
  auto rule = std::make_shared<NoLineBreaks>();
  view->setDelegate(rule);
  window->addSubview(view);
  EXPECT_TRUE(tester.isShown("请输入您的意见"));
  ASSERT_TRUE(tester.focus("请输入您的意见"));
  tester.type("很好\n用");
  EXPECT_EQ(view->text(), "很好");
  // Only the two accepted characters count. After the line break takes the focus away, "用" never
  // reaches the view.
  EXPECT_EQ(rule->changes, 2);
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_FALSE(tester.isShown("请输入您的意见"));
  EXPECT_TRUE(tester.isShown("很好"));
}

TEST_F(TextInputTest, ALongTextShowsWholeCharactersAndScrollsToTheCaretWhileEditing) {
  struct Case {
    std::string typed;
    bool secure;
  } cases[] = {{"一二三四五六七八九十甲乙丙丁戊", false}, {"1234567890123", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto field = std::make_shared<TextField>(Rect(10, 100, 100, 40));
    field->setFont(kit::Font::system(16));
    field->setPlaceholder("输入");
    field->setSecureTextEntry(c.secure);
    window->addSubview(field);
    ASSERT_TRUE(tester.focus("输入"));
    tester.type(c.typed);
    // Splits the displayed text, which is dots in the secure case, into code points, so the checks
    // compare whole characters.
    const auto all = kit::splitCodePoints(field->displayText());
    const double width = field->textRect().width();
    bool scrolled = false;
    // visibleText reports through the pointer whether the shown text is scrolled away from the
    // start.
    const std::string editing = field->visibleText(&scrolled);
    EXPECT_TRUE(scrolled);
    // The half point allows for rounding in the measured widths.
    EXPECT_LE(kit::textSize(editing, field->font()).width, width + 0.5);
    // The caret stands after the last character: the tail is in view, down to its last character.
    const auto tail = kit::splitCodePoints(editing);
    ASSERT_FALSE(tail.empty());
    EXPECT_LT(tail.size(), all.size());
    // Compares from the end: the visible part matches the last characters typed.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), all.rbegin()));
    field->resignFirstResponder();
    const std::string resting = field->visibleText(&scrolled);
    // Once editing ends, the text is shown from its start, unscrolled.
    EXPECT_FALSE(scrolled);
    const auto head = kit::splitCodePoints(resting);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin()));
    EXPECT_LE(kit::textSize(resting, field->font()).width, width + 0.5);
    // One more character would not fit: the field uses its width.
    EXPECT_GT(kit::textSize(resting + all[head.size()], field->font()).width, width + 0.5);
    // Removing the field lets the next case's placeholder match only the new field.
    field->removeFromSuperview();
  }
}
