// The account-opening form against the sample service on loopback: what it sends in each case (over
// HTTPS, as a GB form, the secrets opened with the test's service key), when Next is enabled, the
// question picker, and what follows the service's answer.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "account/KTOpenAccountViewController.h"
#include "app/AppNavigator.h"
#include "app/account/SessionEndTestSupport.h"
#include "app/account/SessionTestSupport.h"
#include "base/KTWebViewController.h"
#include "cards/AccountAndCardManager.h"
#include "cards/KTBindCardViewController.h"
#include "cards/SafePay.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/net/TextEncoding.h"
#include "kit/render/Renderer.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "support/PaySecretService.h"
#include "support/PercentDecoding.h"
#include "support/RecordingNavigator.h"
#include "support/Shots.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// The path the form posts the opening to; SetUp answers it with success by default, and a test
// that needs another answer registers its own before opening the form.
constexpr const char* kInfoRepair = "/_u/app/user/info_repair";
// An 18-character number ending in X that the form accepts. The format test takes a 16-character
// number and one with X in the middle as its refused forms.
constexpr const char* kValidId = "11010519491231002X";

// The form fields of a body, decoded from `encoding`.
std::map<std::string, std::string> fieldsOf(const std::string& text, kit::TextEncoding encoding) {
  // Splits the body on '&' and then on the first '='. A pair without '=' keeps its whole text as
  // the name and gets an empty value. Empty pairs from "a=1&&b" or a trailing '&' are skipped, so
  // that body gives a:"1" and b:"". A repeated name keeps its last value.
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // The loop runs while start is at most the size, so a body ending in '&' still makes one last,
  // empty pass that is skipped.
  while (start <= text.size()) {
    const size_t end = text.find('&', start);
    const std::string pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      const std::string raw = eq == std::string::npos ? "" : testsupport::percentDecode(pair.substr(eq + 1));
      // A value the encoding cannot decode becomes "<undecodable>", so a wrong encoding fails the
      // field comparisons instead of passing as an empty string.
      fields[pair.substr(0, eq)] = kit::decodeText(raw, encoding).value_or("<undecodable>");
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

// Counts each delegate callback separately. The tests reset opened between cases, since one
// Outcomes serves every form a test opens.
class Outcomes : public OpenAccountDelegate {
 public:
  void cancelBindCardFromOpenAccount() override { ++cancel; }
  void successBindCardFromOpenAccount() override { ++bound; }
  void errorBindCardFromOpenAccount() override { ++error; }
  void successOpenAccount() override { ++opened; }
  int cancel = 0, bound = 0, error = 0, opened = 0;
};

// Each form sends its secrets encrypted under SafePay's modulus, which modulus_ points at the
// test's service key; the answer at kInfoRepair is what the form's delegate reacts to.
class OpenAccountTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    // Every decryption below and modulus_ itself depend on the service key loading, so the fixture
    // stops here if it does not.
    ASSERT_TRUE(paysecret::serviceKey().ok());
    service.on("POST", kInfoRepair, Answer::json(R"({"ret":"0","ret_msg":""})"));
  }

  // A record with three heads and four kinds of question. At the stored indexes 0 and 0 it yields
  // the question "我 父亲 的 姓名 是" that later tests tap and read.
  static std::shared_ptr<UserCompleteInfoItem> record() {
    auto item = std::make_shared<UserCompleteInfoItem>();
    item->trueName = "李四";
    item->identifyCode = "440304198501011235";
    item->token = "token-7f3a";
    item->noise = "noise-19";
    item->securityIndex = "3";
    item->questionHeaderArray = kit::Value::array({"父亲", "母亲", "配偶"});
    item->questionFooterArray = kit::Value::array({"姓名", "生日", "出生地", "职业"});
    return item;
  }

  // The default argument is evaluated on each call, so every form gets a fresh record unless the
  // case passes its own edited one.
  std::shared_ptr<KTOpenAccountViewController> open(bool completed, bool authenticated, int intoType,
                                                    std::shared_ptr<UserCompleteInfoItem> item = record()) {
    OpenAccountSetup setup;
    setup.hasCompleted = completed;
    setup.hasAuthenticated = authenticated;
    setup.intoType = intoType;
    setup.userCompleteInfo = std::move(item);
    setup.delegate = outcomes;
    // The form is pushed without animation and pumped once, so its table and cells exist before
    // anything is typed.
    auto form = KTOpenAccountViewController::create(setup);
    root->pushViewController(form, false);
    tester.pump(1);
    return form;
  }

  void typeInto(const std::string& placeholder, const std::string& text) {
    // An ASSERT in this void helper ends only the helper, not the test; the placeholder in the
    // message shows which field could not be focused.
    ASSERT_TRUE(tester.focus(placeholder)) << placeholder;
    tester.type(text);
  }

  // The one open-account request the service received, as its fields.
  std::map<std::string, std::string> sentForm() {
    // Waits for the post to reach the service. It only EXPECTs, so that a missing request gives an
    // empty map and the field checks then fail one by one.
    EXPECT_TRUE(tester.pumpUntil([&] { return !received("POST", kInfoRepair).empty(); }));
    auto sent = received("POST", kInfoRepair);
    // More than one request means the form submitted twice; the empty map makes every later field
    // check fail as well.
    if (sent.size() != 1) {
      ADD_FAILURE() << sent.size() << " requests";
      return {};
    }
    EXPECT_EQ(sent[0].scheme, "https");
    // GB bytes on the wire: the UTF-8 form of a Chinese character never appears.
    EXPECT_EQ(sent[0].body.find("%E5%BC%A0"), std::string::npos);
    // The body is percent-decoded and then read as GB18030 into fields, so Chinese names compare
    // as plain strings.
    return fieldsOf(sent[0].body, kit::TextEncoding::kGB18030);
  }

  // Set for the fixture's life, so the form encrypts with a key whose private half the test holds;
  // the previous value comes back when the fixture goes.
  testsupport::ScopedEnvironment modulus_{SafePay::kModulusVariable, paysecret::serviceKey().modulusHex()};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

TEST_F(OpenAccountTest, ParametersForEachCaseAsTheServiceReceivesThem) {
  // The four combinations of completed and verified. The name and number are expected empty only
  // for a user who is both.
  const struct {
    bool completed, authenticated;
    std::string name, identity;  // what the form sends as the name and (encrypted) number
    bool question;               // confirmation, question and answer sent
  } cases[] = {
      {false, false, "张三", kValidId, true},
      {true, false, "张三", kValidId, false},
      {true, true, "", "", false},
      // Verified but not completed: the record's values are sent without being checked.
      {false, true, "李四", "4403041985010112", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.completed ? "completed" : "first") + (c.authenticated ? " verified" : ""));
    // Clears earlier cases' requests so that sentForm finds exactly this case's post.
    service.clearRequests();
    auto item = record();
    // A 16-character number, which the form would refuse if typed, shows that a verified user's
    // stored number goes out unchecked.
    if (c.authenticated && !c.completed) item->identifyCode = "4403041985010112";
    auto form = open(c.completed, c.authenticated, KTIntoTypeRealName, item);
    // Only unverified users type a name and number; for verified users these fields come prefilled
    // and disabled.
    if (!c.authenticated) {
      typeInto("请输入真实姓名", "张三");
      typeInto("请输入身份证号", kValidId);
    }
    // A completed user confirms an existing pay password under a different placeholder; a new one
    // sets a password of 6 to 20 characters.
    typeInto(c.completed ? "瓦诺钱包支付密码" : "请输入6-20位支付密码", "pay135790");
    if (!c.completed) typeInto("请输入答案", "北京");
    ASSERT_TRUE(form->nextButton()->isEnabled());
    tester.tap("下一步");
    auto fields = sentForm();

    // The key field carries the session key wrapped with the service key; pay_pwd and
    // certificate_code both open with the unwrapped key.
    auto key = paysecret::serviceKey().unwrap(fields["key"]);
    ASSERT_TRUE(key);
    EXPECT_EQ(paysecret::decryptText(fields["pay_pwd"], *key), "pay135790");
    EXPECT_EQ(fields["token"], "token-7f3a");
    EXPECT_EQ(fields["security_index"], "3");
    EXPECT_EQ(fields["noise_values"], "noise-19");
    EXPECT_EQ(fields["trans_place_mobile"], "3");
    EXPECT_EQ(fields["has_security_control"], "1");
    EXPECT_FALSE(fields["from"].empty());
    // A user both completed and verified sends neither the name nor the number field at all, not
    // even empty.
    if (c.name.empty()) {
      EXPECT_FALSE(fields.count("true_name"));
      EXPECT_FALSE(fields.count("certificate_code"));
    } else {
      EXPECT_EQ(fields["true_name"], c.name);
      EXPECT_EQ(paysecret::decryptText(fields["certificate_code"], *key), c.identity);
    }
    if (c.question) {
      // The confirmation is sent encrypted the same way as the password and must match it exactly;
      // who1 and type1 are the record's first head and kind, since the picker was not touched.
      EXPECT_EQ(fields["confirm_pay_pwd"], fields["pay_pwd"]);
      EXPECT_EQ(fields["who1"], "父亲");
      EXPECT_EQ(fields["type1"], "姓名");
      EXPECT_EQ(fields["answer1"], "北京");
    } else {
      for (const char* absent : {"confirm_pay_pwd", "who1", "type1", "answer1"}) EXPECT_FALSE(fields.count(absent)) << absent;
    }
    // With the default success answer and real-name entry, the delegate hears successOpenAccount
    // once per case; the count is reset before the next form.
    ASSERT_TRUE(tester.pumpUntil([&] { return outcomes->opened == 1; }));
    outcomes->opened = 0;
    root->popToRootViewController(false);
    tester.pump(4);
  }
}

TEST_F(OpenAccountTest, WhatFollowsTheAnswerByEntryKind) {
  // Success for real-name entry tells the delegate. For card and crowdfund entries it pushes the
  // bind-card form with a toast. A non-zero ret shows ret_msg and tells the delegate nothing.
  const struct {
    int intoType;
    std::string answer;
    int opened;
    bool bindCard;
    std::optional<std::string> shown;
  } cases[] = {
      {KTIntoTypeRealName, R"({"ret":"0"})", 1, false, std::nullopt},
      {KTIntoTypeMyCards, R"({"ret":"0"})", 0, true, "实名认证成功"},
      {KTIntoTypeCrowdfund, R"({"ret":"0"})", 0, true, "实名认证成功"},
      {KTIntoTypeMyCards, R"({"ret":"20001","ret_msg":"身份信息不一致"})", 0, false, "身份信息不一致"},
      {KTIntoTypeRealName, R"({"ret":"20001","ret_msg":"身份信息不一致"})", 0, false, "身份信息不一致"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.intoType) + " " + c.answer);
    // Registered again for every case, replacing the SetUp answer, before the form exists.
    service.on("POST", kInfoRepair, Answer::json(c.answer));
    service.clearRequests();
    auto form = open(true, true, c.intoType);
    typeInto("瓦诺钱包支付密码", "pay135790");
    tester.tap("下一步");
    // Waits for whichever outcome comes first: the delegate call, a different screen on top, or an
    // alert.
    ASSERT_TRUE(tester.pumpUntil([&] {
      return outcomes->opened > 0 || root->viewControllers().back().get() != form.get() ||
             tester.count(kit::find::byClass<kit::AlertView>()) > 0;
    }));
    // The account info is fetched again whatever the answer.
    EXPECT_EQ(received("GET", "/app/user/get_account_info/").size(), 1u);
    EXPECT_EQ(outcomes->opened, c.opened);
    EXPECT_EQ(dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get()) != nullptr, c.bindCard);
    if (c.shown) {
      EXPECT_TRUE(tester.isShown(*c.shown));
    }
    // On a refusal the alert must be confirmed, or it would still be up when the next case looks
    // for alerts.
    if (!c.bindCard && c.opened == 0) {
      // A refusal keeps the form and what was typed.
      EXPECT_EQ(root->viewControllers().back(), form);
      EXPECT_EQ(form->inputCellPassword()->resultText(), "pay135790");
      tester.tap(kit::localizedString("alert_confirm"));
    }
    // Whatever the answer, no progress overlay on the form's view is left showing.
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*form->view())) EXPECT_FALSE(overlay->isShowing());
    outcomes->opened = 0;
    // Popping to the root and pumping lets the next case start from the home screen with no form
    // left over.
    root->popToRootViewController(false);
    tester.pump(4);
  }
}

TEST_F(OpenAccountTest, NextNeedsTheAgreementAndEveryInput) {
  auto form = open(false, false, KTIntoTypeMyCards);
  // The first entries make the question at once.
  EXPECT_TRUE(tester.isShown("我 父亲 的 姓名 是"));
  // A first-time user gets three sections, one more than the two of a verified, completed user,
  // because of the security question.
  EXPECT_EQ(form->tableview()->numberOfSections(), 3);
  EXPECT_TRUE(form->hasConfirm());
  EXPECT_FALSE(form->nextButton()->isEnabled());

  typeInto("请输入真实姓名", "张三");
  typeInto("请输入身份证号", kValidId);
  // Six characters is the shortest password that counts, but the answer is still missing.
  typeInto("请输入6-20位支付密码", "pay135");
  EXPECT_FALSE(form->nextButton()->isEnabled());  // no answer yet
  // A one-character answer keeps Next off; the second character typed below turns it on.
  typeInto("请输入答案", "北");
  EXPECT_FALSE(form->nextButton()->isEnabled());
  tester.type("京");
  EXPECT_TRUE(form->nextButton()->isEnabled());

  // The agreement box switches Next at once.
  tester.tap(*form->confirmButton());
  EXPECT_FALSE(form->hasConfirm());
  EXPECT_FALSE(form->nextButton()->isEnabled());
  tester.tap(*form->confirmButton());
  EXPECT_TRUE(form->nextButton()->isEnabled());

  // A password falling below six characters, or emptied, disables it.
  form->inputCellPassword()->focusTextField();
  tester.deleteBackward();
  EXPECT_FALSE(form->nextButton()->isEnabled());
  tester.type("7");
  EXPECT_TRUE(form->nextButton()->isEnabled());

  // The password can be shown in the clear.
  EXPECT_TRUE(form->inputCellPassword()->valueTextField()->isSecureTextEntry());
  // The button only switches the field's secure entry; the typed text is kept.
  tester.tap(*form->displayPasswordButton());
  EXPECT_FALSE(form->inputCellPassword()->valueTextField()->isSecureTextEntry());
}

TEST_F(OpenAccountTest, AVerifiedCompleteUserOnlyConfirmsThePassword) {
  auto form = open(true, true, KTIntoTypeMyCards);
  // Two sections and no security question: only the password is typed.
  EXPECT_EQ(form->tableview()->numberOfSections(), 2);
  EXPECT_FALSE(tester.isShown("安全问题"));
  EXPECT_EQ(form->inputCellName()->valueTextField()->text(), "李四");
  EXPECT_FALSE(form->inputCellName()->valueTextField()->isEnabled());
  EXPECT_EQ(form->inputCellIdentify()->valueTextField()->text(), "440304198501011235");
  EXPECT_FALSE(form->inputCellIdentify()->valueTextField()->isEnabled());
  EXPECT_EQ(form->inputCellPassword()->titleLabel()->text(),
            kit::localizedString("open_account_cell_title_password_vertify"));
  // Five characters keep Next off and the sixth turns it on, the same minimum as the 6-to-20
  // password of a new user.
  typeInto("瓦诺钱包支付密码", "pay13");
  EXPECT_FALSE(form->nextButton()->isEnabled());
  tester.type("5");
  EXPECT_TRUE(form->nextButton()->isEnabled());
}

TEST_F(OpenAccountTest, ANameOrNumberInTheWrongFormIsToldAndNothingIsSent) {
  const struct {
    std::string name, identity, toast;
  } cases[] = {
      {"Zhang", kValidId, "姓名格式不正确"},
      {"张三", "1101051949123100", "身份证号格式不正确"},
      {"张三", "1101051949X2310021", "身份证号格式不正确"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.identity);
    auto form = open(true, false, KTIntoTypeMyCards);
    typeInto("请输入真实姓名", c.name);
    typeInto("请输入身份证号", c.identity);
    typeInto("瓦诺钱包支付密码", "pay135790");
    // Calls the handler directly, whatever the button's state; the format checks happen on this
    // click and show their toast there.
    form->clickNextButton();
    EXPECT_TRUE(tester.isShown(c.toast));
    tester.pump(4);
    // After the toast has had time to go, the service has still received no opening.
    EXPECT_TRUE(received("POST", kInfoRepair).empty());
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(OpenAccountTest, ThePickerChangesTheQuestionOnlyOnDone) {
  auto form = open(false, false, KTIntoTypeMyCards);
  tester.tap("我 父亲 的 姓名 是");
  tester.pump(1);
  auto picker = form->questionPicker();
  ASSERT_TRUE(picker);
  // The picker is added to the form's own view, and the navigation bar cannot be dragged while it
  // is up.
  EXPECT_EQ(picker->view()->superview(), form->view().get());
  EXPECT_FALSE(form->navBarCanDrag());

  // Wheels turned, then cancelled: the question stays.
  picker->pickerView()->selectRow(2, 0);
  picker->pickerView()->selectRow(3, 1);
  tester.tap("取消");
  // Cancel puts both wheels back on the stored choice, 0 and 0, before the picker goes.
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 0);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 0);
  tester.pump(1);
  EXPECT_EQ(picker->view()->superview(), nullptr);
  EXPECT_TRUE(form->navBarCanDrag());
  EXPECT_TRUE(tester.isShown("我 父亲 的 姓名 是"));
  EXPECT_EQ(form->recordQuestionHeaderIndex(), 0);

  // Done with both wheels moved: the new question, and it is what is sent.
  tester.tap("我 父亲 的 姓名 是");
  tester.pump(1);
  // Rows 1 and 2 choose "母亲" and "出生地", giving the sentence checked after Done.
  picker->pickerView()->selectRow(1, 0);
  picker->pickerView()->selectRow(2, 1);
  tester.tap("完成");
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("我 母亲 的 出生地 是"));
  EXPECT_EQ(form->recordQuestionHeaderIndex(), 1);
  EXPECT_EQ(form->recordQuestionFooterIndex(), 2);

  // The next opening starts from the stored choice.
  tester.tap("我 母亲 的 出生地 是");
  tester.pump(1);
  // Reopening shows the wheels on the stored 1 and 2, not on 0.
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 1);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 2);
  tester.tap("完成");
  tester.pump(1);

  typeInto("请输入真实姓名", "张三");
  typeInto("请输入身份证号", kValidId);
  typeInto("请输入6-20位支付密码", "pay135790");
  typeInto("请输入答案", "上海");
  tester.tap("下一步");
  // The request carries the picked head and kind as who1 and type1, and the typed answer as
  // answer1.
  auto fields = sentForm();
  EXPECT_EQ(fields["who1"], "母亲");
  EXPECT_EQ(fields["type1"], "出生地");
  EXPECT_EQ(fields["answer1"], "上海");
}

TEST_F(OpenAccountTest, ARecordWithoutQuestionsKeepsNextOff) {
  auto item = record();
  // With no kinds of question the form cannot build a sentence; the row shows its plain localized
  // title, and Next stays off even with every field typed.
  item->questionFooterArray.reset();
  auto form = open(false, false, KTIntoTypeMyCards, item);
  EXPECT_TRUE(tester.isShown(kit::localizedString("open_account_cell_title_question")));
  typeInto("请输入真实姓名", "张三");
  typeInto("请输入身份证号", kValidId);
  typeInto("请输入6-20位支付密码", "pay135790");
  typeInto("请输入答案", "上海");
  EXPECT_FALSE(form->nextButton()->isEnabled());
}

TEST_F(OpenAccountTest, BackAsksAndOnlyTheConfirmationTellsTheDelegate) {
  auto form = open(false, false, KTIntoTypeMyCards);
  // Back only asks; Cancel in the alert leaves the form and the delegate untouched.
  form->backAction();
  EXPECT_TRUE(tester.isShown(kit::localizedString("string_alert_open_account_cancel")));
  tester.tap("取消");
  tester.pump(1);
  EXPECT_EQ(outcomes->cancel, 0);
  EXPECT_EQ(root->viewControllers().back(), form);
  form->backAction();
  tester.tap("确定");
  tester.pump(1);
  // Only the confirmation calls cancelBindCardFromOpenAccount, once.
  EXPECT_EQ(outcomes->cancel, 1);
  // The screen does not pop itself: its delegate does.
  EXPECT_EQ(root->viewControllers().back(), form);
}

TEST_F(OpenAccountTest, ALowRowRaisesTheTableWhileTyping) {
  auto form = open(false, false, KTIntoTypeMyCards);
  // The form's stored resting frame, which it equals before typing and returns to after a swipe.
  const kit::Rect rest = form->recordFrame();
  EXPECT_EQ(rest, form->tableview()->frame());
  // The name row lies high enough: nothing moves.
  typeInto("请输入真实姓名", "张三");
  tester.pump(1);
  EXPECT_EQ(form->tableview()->frame(), rest);
  // The answer row ends 290 points down the table: with the footer it reaches 60 points into the
  // keyboard's band, and the table rises by that much.
  typeInto("请输入答案", "北京");
  tester.pump(1);
  EXPECT_EQ(form->tableview()->frame().origin.y, rest.origin.y - 60);
  EXPECT_EQ(form->tableview()->frame().size, rest.size);
  // A swipe puts the keyboard away and the table back.
  tester.drag(kit::Point{160, 400}, kit::Point{160, 200});
  tester.pump(1);
  EXPECT_EQ(form->tableview()->frame(), rest);
  EXPECT_FALSE(form->inputCellAnswer()->valueTextField()->isFirstResponder());
}

TEST_F(OpenAccountTest, TheAgreementLinkOpensTheAgreement) {
  auto form = open(false, false, KTIntoTypeMyCards);
  const auto label = form->labelArgreement()->convertRectTo(form->labelArgreement()->bounds(), nullptr);
  // A tap 40 points right of the label's centre opens the agreement page.
  tester.tapAt(kit::Point{label.midX() + 40, label.midY()});
  tester.pump(1);
  auto* page = dynamic_cast<KTWebViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), KTOpenAccountViewController::kAgreementTitle);
  // The page's address ends with the help-center agreement path.
  EXPECT_TRUE(page->urlString.ends_with("/content/resource/mobile/helpcenter/xy_vr.html"));
  // The agreement text comes from the sample service, so the test waits for it to load.
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("欢迎使用瓦诺金融中心。您在开户前请仔细阅读本协议。"); }));
}

TEST_F(OpenAccountTest, TheQuestionSentenceSetsBothEntriesLarger) {
  const auto text = KTOpenAccountViewController::questionText("配偶", "生日");
  EXPECT_EQ(text.text, "我 配偶 的 生日 是");
  ASSERT_EQ(text.runs.size(), 2u);
  // Ranges count characters: "我 " takes indexes 0 and 1, so "配偶" runs from 2 for 2, and "生日"
  // starts after "配偶 的 " at 7.
  EXPECT_EQ(text.runs[0].range, (kit::TextRange{2, 2}));
  EXPECT_EQ(text.runs[1].range, (kit::TextRange{7, 2}));
  // The entries are drawn in the 16-point system font.
  EXPECT_EQ(text.runs[1].font, kit::Font::system(16));
}

TEST_F(OpenAccountTest, TheGateOpensTheFormForAUserWithoutAnAccount) {
  // The app's navigator is installed for this test only, so the gate's pushes land on the test's
  // navigation stack.
  testsupport::ScopedNavigator navigator(std::make_shared<AppNavigator>());
  // A sign status of 1 makes the gate fetch the info-repair record. With the answer below, the
  // form opens verified but not completed, prefilled from form and questioned from the two lists.
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"0","sign_status":"1"})"));
  service.on("GET", "/app/0/user/0/info_repair/0", Answer::json(R"({"ret":"0","qzn_is_repaired":"1",
      "qzn_is_authed":"2","who1_list":["父亲","母亲"],"type1_list":["姓名","生日"],"token":"tk",
      "form":{"true_name":{"val":"王五","enable":"0"},"certificate_code":{"val":"11010519491231002X","enable":"0"}},
      "display":{"post_info":{"noise_values":"nz","index":"2"}}})"));
  auto gate = AccountAndCardManager::create();
  gate->setRootViewController(home);
  gate->setIntoType(KTIntoTypeRealName);
  gate->bindCard();
  // The gate works through two service answers before it pushes, so the test waits for the stack
  // to grow.
  ASSERT_TRUE(tester.pumpUntil([&] { return root->viewControllers().size() > 1; }));
  tester.pump(1);
  auto* form = dynamic_cast<KTOpenAccountViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->hasCompleted());
  EXPECT_TRUE(form->hasAuthenticated());
  EXPECT_TRUE(tester.isShown("完善个人信息"));
  EXPECT_EQ(form->inputCellName()->valueTextField()->text(), "王五");
  EXPECT_TRUE(tester.isShown("我 父亲 的 姓名 是"));
}

TEST_F(OpenAccountTest, TheFilledFormAndThePickerAsDrawn) {
  // Real text metrics and packaged images make the saved shots and the pixel check show what a
  // device would draw.
  kit::installTextMetrics();
  kit::setImageResolver(
      [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
  auto save = [&](const char* name) { return testsupport::keepShot(*window, name); };
  auto form = open(false, false, KTIntoTypeMyCards);
  EXPECT_TRUE(save("open-account-empty"));
  typeInto("请输入真实姓名", "张三");
  typeInto("请输入身份证号", kValidId);
  typeInto("请输入6-20位支付密码", "pay135790");
  typeInto("请输入答案", "北京");
  // Putting the keyboard away keeps it out of the shot and the pixel check.
  form->hideKeyBoard();
  tester.pump(1);
  ASSERT_TRUE(form->nextButton()->isEnabled());
  // The enabled Next button is drawn red.
  const kit::Image shot = kit::renderView(*window, 1.0);
  const auto next = form->nextButton()->convertRectTo(form->nextButton()->bounds(), nullptr);
  // Samples 4 points below Next's top edge at its horizontal centre. The byte at bits 16 to 23,
  // taken as red, must exceed 200.
  const uint32_t pixel = shot.pixelValue(static_cast<int>(next.midX()), static_cast<int>(next.origin.y + 4));
  EXPECT_GT((pixel >> 16) & 0xff, 200u) << std::hex << pixel;
  EXPECT_TRUE(save("open-account"));
  tester.tap("我 父亲 的 姓名 是");
  tester.pump(1);
  EXPECT_TRUE(save("open-account-picker"));
  // Clears the resolver so later tests get no images from it.
  kit::setImageResolver({});
}

// The form across the end of a session: the first sample user opens an account, the service answers
// the opening, and the account refresh that follows it is held while that user logs out and the
// next one logs in.
class OpenAccountSessionTest : public sessiontest::SessionEndTest {
 protected:
  void SetUp() override {
    sessiontest::SessionEndTest::SetUp();
    ASSERT_TRUE(paysecret::serviceKey().ok());
    // The next user has logged in before (a pattern is kept): their login offers no pattern.
    logInAs(kNextUser);
    logOut();
  }

  // The record has only a name and number; token, noise and questions stay empty, which a
  // verified, completed user never sends.
  std::shared_ptr<KTOpenAccountViewController> open(int intoType) {
    OpenAccountSetup setup;
    setup.hasCompleted = true;
    setup.hasAuthenticated = true;
    setup.intoType = intoType;
    setup.userCompleteInfo = std::make_shared<UserCompleteInfoItem>();
    setup.userCompleteInfo->trueName = "李四";
    setup.userCompleteInfo->identifyCode = "440304198501011235";
    setup.delegate = outcomes;
    auto form = KTOpenAccountViewController::create(setup);
    root->pushViewController(form, false);
    tester.pump(1);
    return form;
  }
  // What the opening may show: its toast, an alert, the bind-card form.
  std::vector<std::string> shownOfTheOpening(const std::string& text) {
    std::vector<std::string> shown;
    if (!text.empty() && tester.isShown(text)) shown.push_back(text);
    if (tester.count(kit::find::byClass<kit::AlertView>()) > 0) shown.push_back("an alert");
    if (dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get()))
      shown.push_back("bind form");
    return shown;
  }

  // Same modulus setting as the other fixture, so the opening's encryption works for the first
  // user.
  testsupport::ScopedEnvironment modulus_{SafePay::kModulusVariable, paysecret::serviceKey().modulusHex()};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

// The answer held is the refresh after the opening, or the opening's own (its form then kept past the
// sweep, as a screen someone still holds).
TEST_F(OpenAccountSessionTest, AnOpeningThatOutlivesItsSessionShowsTheNextUserNothing) {
  // held says which request the service keeps back: the GET of the account refresh that follows
  // the opening, or the opening's own POST.
  const struct {
    int intoType;
    std::string answer;
    std::string shown;  // what the opening shows in its own session
    const char* held;
  } cases[] = {
      {KTIntoTypeMyCards, R"({"ret":"0"})", "实名认证成功", kInfoPath},
      {KTIntoTypeRealName, R"({"ret":"0"})", "", kInfoPath},
      {KTIntoTypeMyCards, R"({"ret":"20001","ret_msg":"身份信息不一致"})", "身份信息不一致", kInfoPath},
      {KTIntoTypeMyCards, R"({"ret":"0"})", "实名认证成功", kInfoRepair},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.intoType) + " " + c.answer + " held " + c.held);
    // The first user logs in anew for each case and resets the counter, since the previous case
    // ended with a logout.
    logInAs("880001");
    outcomes->opened = 0;
    service.on("POST", kInfoRepair, Answer::json(c.answer));
    service.stall(c.held == kInfoPath ? "GET" : "POST", c.held);
    auto form = open(c.intoType);
    ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
    tester.type("pay135790");
    tester.tap("下一步");
    // The case goes on only once the chosen request has reached the service and is being held.
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() == 1; }));
    // While the refresh is held, the form is released, so only the work in flight still runs;
    // while the opening is held, the form is kept, as something that still holds the screen.
    if (c.held == kInfoPath) form.reset();

    logOut();
    // The baseline of account updates and of the next user's refreshes, taken before the next user
    // logs in.
    const size_t infos = count(kestrova::AccountInfoDidUpdate_Notification);
    const size_t refreshes = nextUsersRequests(kInfoPath);
    const std::string ticket = std::string("sample-session-") + kNextUser;
    holdCurrentAccount(kNextUser, ticket);
    manager.koruManagerDidLoginSucceed(hub, loginModel(kNextUser, ticket));
    // The held answer is released only after the next user's session exists, so it arrives in the
    // wrong session.
    service.releaseStalled();
    // The next user's refresh and whatever the opening still does end; nothing of the opening shows
    // meanwhile.
    const auto formDone = [&] {
      // A released form has no overlays to wait on.
      if (!form) return true;
      for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*form->view()))
        if (overlay->isShowing()) return false;
      return true;
    };
    std::set<std::string> shown;
    // Everything the opening shows is gathered on every pump, so a toast that comes and goes
    // before the end is still caught.
    ASSERT_TRUE(tester.pumpUntil([&] {
      for (auto& s : shownOfTheOpening(c.shown)) shown.insert(s);
      return count(kestrova::AccountInfoDidUpdate_Notification) > infos &&
             !AccountManager::hasWorkInFlight() && formDone();
    }));
    // Half a unit more lets a late toast or push appear before the last look.
    tester.pump(0.5);
    for (auto& s : shownOfTheOpening(c.shown)) shown.insert(s);
    EXPECT_EQ(shown, std::set<std::string>{});
    EXPECT_EQ(outcomes->opened, 0);
    // The account info is the next user's.
    EXPECT_EQ(manager.accountInfo()->itemDisplayName, "多卡用户");
    // The next user's login refreshed once; the opening refreshed nothing for them.
    EXPECT_EQ(nextUsersRequests(kInfoPath), refreshes + 1);

    // Releases the form and logs the next user out, so the next case starts with no session and an
    // empty stack.
    form.reset();
    logOut();
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

}  // namespace
