// The account's contact screen and the order's add-contact screen against the sample service: what
// they show, when they may save, their checks, and what they send.
#include <gtest/gtest.h>

#include "../account/SessionTestSupport.h"
#include "RegionTestSupport.h"
#include "addresses/AddContactsController.h"
#include "addresses/EditContactsController.h"
#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/KestrovaRequest.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/TextEncoding.h"
#include "kit/ui/Toast.h"
#include "support/PercentDecoding.h"

namespace {

using kestrova::AddContactsController;
using kestrova::ContactsModel;
using kestrova::EditContactsController;

// Delegate double for the add-contact screen: it keeps each record handed back, in call order.
// Tests check both the values and whether the object is the caller's own one.
class Saved : public kestrova::AddContactsDelegate {
 public:
  void didAddUserContacts(const std::shared_ptr<ContactsModel>& contacts) override {
    got.push_back(contacts);
  }
  // Holds one entry per delegate call. Tests wait for it to become non-empty to know the screen
  // has finished saving.
  std::vector<std::shared_ptr<ContactsModel>> got;
};

class ContactScreensTest : public sessiontest::SessionTest {
 protected:
  // The region list is written into a temporary directory and loaded into the province store
  // before any screen is pushed. The contact screen's region label opens a province picker over
  // that store, so a failed load stops the test here.
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    auto list = regionDir.path() / "list.cfg";
    regiontest::writeFile(list, regiontest::kList);
    ASSERT_TRUE(kestrova::ProvincesCoreDataHelper::initProvincesCoreDataFromFile(list));
  }
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }
  std::string toastText() {
    // Only the most recent toast counts. With none, the result is an empty string, so a missing
    // toast fails the comparison instead of dereferencing an empty list.
    auto toasts = kit::Toast::toastsIn(*window);
    return toasts.empty() ? std::string() : toasts.back()->text();
  }
  // A decoded field of the last form sent to a path.
  std::string sentField(const std::string& path, const std::string& key) {
    auto requests = received("POST", path);
    if (requests.empty()) return "<none>";
    const std::string& body = requests.back().body;
    size_t start = 0;
    // Splits the body on '&'. For "a=1&mobile=139" and key "mobile", the first pair "a=1" does not
    // match and start moves to 4. The next pair "mobile=139" has eq 6, so the raw value is "139".
    while (start <= body.size()) {
      size_t end = body.find('&', start);
      const std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const auto eq = pair.find('=');
      // A pair without '=' has eq npos, so substr(0, npos) is the whole pair: a bare key still
      // matches and gives an empty value.
      if (pair.substr(0, eq) == key) {
        const std::string raw =
            testsupport::percentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1));
        // The percent-decoded bytes are read as GB18030. If that decoding fails, the raw bytes are
        // returned so the assertion still shows what was sent.
        return kit::decodeText(raw, kit::TextEncoding::kGB18030).value_or(raw);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return "<absent>";
  }
  // Keeps list.cfg on disk for the whole test.
  testsupport::TempDir regionDir;
};

TEST_F(ContactScreensTest, TheContactScreenShowsTheRecordAndSavesAChange) {
  auto screen = push(std::make_shared<EditContactsController>());
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->contacts() != nullptr; }));
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("李明"));
  EXPECT_TRUE(tester.isShown("13812345678"));
  EXPECT_TRUE(tester.isShown("北京市 北京市"));
  EXPECT_TRUE(tester.isShown("建国门内大街18号"));
  // Saving stays off while every field equals the loaded record.
  EXPECT_FALSE(screen->saveButton()->isEnabled());

  ASSERT_TRUE(tester.focus(kit::find::text("13812345678").where(kit::find::editable())));
  tester.deleteBackward();
  tester.type("9");
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  tester.deleteBackward();
  tester.type("8");
  // Restoring the original digit turns saving off again, so the button compares the fields with
  // the loaded values rather than noting that an edit happened.
  EXPECT_FALSE(screen->saveButton()->isEnabled());  // changed back
  tester.type("1");                                 // a twelfth digit is refused
  EXPECT_EQ(screen->phoneField()->text(), "13812345678");
  tester.deleteBackward();
  // The phone is left ending in 9, different from the record, so saving has something to send.
  tester.type("9");

  tester.tap("北京市 北京市");
  tester.pump(0.35);
  ASSERT_TRUE(screen->provincePicker());
  // 北京市 is the first province in the list, so the picker opens on row 0.
  EXPECT_EQ(screen->provincePicker()->pickerView()->selectedRow(0), 0);
  // first() picks one view when several show 取消.
  tester.tap(kit::find::text("取消").first());
  tester.pump(0.35);
  // Cancelling the picker leaves the region label as it was.
  EXPECT_EQ(screen->cityLabel()->text(), "北京市 北京市");

  tester.tap("保存");
  // The screen's own record takes the new phone only after the save succeeds. Then come the toast,
  // the sent form field and the pop back to home.
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->contacts()->phone == "13812345679"; }));
  EXPECT_EQ(toastText(), "修改成功");
  tester.pump(0.5);
  EXPECT_EQ(sentField("/_u/app/account/update_account_info", "mobile"), "13812345679");
  EXPECT_EQ(root->topViewController(), home.get());
}

// The cases follow the order of the checks (phone, e-mail, address). Each case is valid up to the
// one field it breaks, so its toast is the first problem found.
TEST_F(ContactScreensTest, TheContactChecksStopAtTheFirstProblem) {
  struct Case {
    std::string phone;
    std::string email;
    std::string address;
    std::string toast;
  };
  // 57 'a' plus "@b.cn" (5) is 62 characters. The case adds "x" for 63, past the 60 the message
  // names.
  std::string email61(57, 'a');
  email61 += "@b.cn";
  std::string longAddress;
  for (int i = 0; i < 25; ++i) longAddress += "路";  // with 北京市北京市 (12 bytes) it takes 62
  const std::vector<Case> cases = {
      {"", "a@b.cn", "某路", "请输入手机号"},
      {"2381234567", "a@b.cn", "某路", "手机号格式不正确"},
      {"13812345678", "", "某路", "请输入电子邮箱"},
      {"13812345678", email61 + "x", "某路", "邮箱地址过长，请更换较短邮箱，总体不超过60个字符"},
      {"13812345678", "a@b.cn", "", "请输入联系地址"},
      {"13812345678", "a@b.cn", longAddress, "联系地址包含省市最长30个汉字，请重新输入。"},
  };
  auto screen = push(std::make_shared<EditContactsController>());
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->contacts() != nullptr; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    screen->phoneField()->setText(c.phone);
    screen->emailField()->setText(c.email);
    screen->addressTextView()->setText(c.address);
    // The address goes into both the text view and the screen's working record, so the two agree
    // for every case.
    screen->tempContacts()->address = c.address;
    // With no problem the result is "", so a case that expects a toast fails visibly.
    EXPECT_EQ(screen->inputProblem().value_or(""), c.toast);
  }
}

TEST_F(ContactScreensTest, AFailedLoadShowsRetryAndLeavesWithoutAsking) {
  // The ret of "1" makes the account query fail, which brings up the cover view with its retry
  // text.
  service.on("GET", "/app/account/query_account_info",
             sampleservice::Answer::json(R"({"ret":"1","ret_msg":"忙"})"));
  auto screen = push(std::make_shared<EditContactsController>());
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->coverView()->isHidden(); }));
  EXPECT_TRUE(tester.isShown("请点击重试"));
  // Leaving from the failed screen returns to home with no dialog in between.
  screen->backToMyAddress();
  tester.pump(0.5);
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST_F(ContactScreensTest, AddingAContactSendsPhoneAndEmailAndHandsTheRecordBack) {
  auto saved = std::make_shared<Saved>();
  auto screen = std::make_shared<AddContactsController>();
  screen->setEditType(0);
  // The delegate is held weakly. `saved` stays alive because the test owns it.
  screen->setDelegate(std::weak_ptr<kestrova::AddContactsDelegate>(saved));
  push(screen);
  EXPECT_EQ(screen->title(), "添加联系人信息");
  EXPECT_FALSE(screen->nextStepButton()->isEnabled());
  ASSERT_TRUE(tester.focus("请输入手机号"));
  // Twelve digits are typed but only 11 are accepted. The returned count is the characters the
  // field took.
  EXPECT_EQ(tester.type("139000011112"), 11u);
  EXPECT_TRUE(screen->nextStepButton()->isEnabled());
  tester.tap("确认");
  ASSERT_TRUE(tester.pumpUntil([&] { return !saved->got.empty(); }));
  tester.pump(0.5);
  EXPECT_EQ(saved->got[0]->phone, "13900001111");
  // The sent mobile is read back from the last POST to set_contact.
  EXPECT_EQ(sentField("/_u/app/user/set_contact", "mobile"), "13900001111");
  EXPECT_EQ(toastText(), "添加成功");
  EXPECT_EQ(root->topViewController(), home.get());
}

// A new contact starts with the account's name; from the cached account answer only when it was
// cached for this account.
TEST_F(ContactScreensTest, ANewContactTakesTheCachedNameOnlyFromTheAccountsOwnCache) {
  struct Case {
    const char* cachedFor;
    bool named;
  };
  // The cache stored for "880002" must not name the contact. Only the one stored for "880001", the
  // uid the test expects to match, fills in 王小明.
  for (const auto& c : {Case{"880002", false}, Case{"880001", true}}) {
    SCOPED_TRACE(c.cachedFor);
    kit::UserDefaults::standard().setDictionary(
        kestrova::kAccountInfoRequestCacheKey,
        kit::Value{{"display_name", "王小明"}, {kestrova::kAccountCacheUidKey, c.cachedFor}});
    manager.resetForTesting();
    auto screen = std::make_shared<AddContactsController>();
    screen->setEditType(0);
    push(screen);
    EXPECT_EQ(tester.isShown("王小明"), c.named);
    // Popping to root and pumping a second lets each case start from the home screen.
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(ContactScreensTest, ChangeModeKeepsTheButtonOffForTheSameValuesAndUpdatesTheCallersRecord) {
  auto saved = std::make_shared<Saved>();
  auto record = std::make_shared<ContactsModel>();
  record->name = "李明";
  record->phone = "13812345678";
  record->email = "a@b.cn";
  auto screen = std::make_shared<AddContactsController>();
  // Edit type 1 is change mode: the screen shows the record passed in and is titled 修改联系人信息.
  screen->setEditType(1);
  screen->setContacts(record);
  screen->setDelegate(std::weak_ptr<kestrova::AddContactsDelegate>(saved));
  push(screen);
  EXPECT_EQ(screen->title(), "修改联系人信息");
  EXPECT_TRUE(tester.isShown("李明"));
  ASSERT_TRUE(tester.focus(kit::find::text("13812345678").where(kit::find::editable())));
  tester.deleteBackward();
  // One digit fewer differs from the record, so confirming becomes possible.
  EXPECT_TRUE(screen->nextStepButton()->isEnabled());
  tester.type("8");
  // Typing the deleted digit back makes the fields equal the record again, so the button turns
  // off.
  EXPECT_FALSE(screen->nextStepButton()->isEnabled());
  tester.deleteBackward();
  tester.type("9");
  tester.tap("确认");
  ASSERT_TRUE(tester.pumpUntil([&] { return !saved->got.empty(); }));
  // The record handed back is the caller's own object, updated in place with the new phone.
  EXPECT_EQ(saved->got[0].get(), record.get());
  EXPECT_EQ(record->phone, "13812345679");
}

TEST_F(ContactScreensTest, AContactWithoutAnEmailCanBeConfirmedWithItsOwnPhone) {
  // An e-mail the record never had is equal to nothing, so the same phone can still be confirmed;
  // an empty e-mail is a value like any other.
  for (bool absent : {true, false}) {
    SCOPED_TRACE(absent ? "absent e-mail" : "empty e-mail");
    auto record = std::make_shared<ContactsModel>();
    record->name = "李明";
    record->phone = "13812345678";
    if (absent) {
      record->setAbsent(kestrova::contactfield::email);
    } else {
      record->setValue(kestrova::contactfield::email, "");
    }
    auto screen = std::make_shared<AddContactsController>();
    screen->setEditType(1);
    screen->setContacts(record);
    push(screen);
    ASSERT_TRUE(tester.focus(kit::find::text("13812345678").where(kit::find::editable())));
    tester.deleteBackward();
    tester.type("8");
    // With the phone restored, the button is on only for the absent e-mail. With an empty e-mail
    // every field matches the record, so it stays off.
    EXPECT_EQ(screen->nextStepButton()->isEnabled(), absent);
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

}  // namespace
