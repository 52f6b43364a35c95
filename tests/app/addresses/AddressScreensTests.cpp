// The address book, the address editor and the address choice, driven as a user would against the
// sample service: adding through the region picker, swiping rows to delete and make default, the
// editor's byte limits and save state, and what the choice screen tells its caller.
#include <gtest/gtest.h>

#include "../account/SessionTestSupport.h"
#include "RegionTestSupport.h"
#include "addresses/AddressManager.h"
#include "addresses/EditAddressController.h"
#include "addresses/MyAddressViewController.h"
#include "addresses/SelectAddressController.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "kit/ui/Toast.h"

namespace {

using kestrova::AddressList;
using kestrova::AddressModel;
using kestrova::ContactsModel;
using kestrova::EditAddressController;
using kestrova::MyAddressViewController;
using kestrova::SelectAddressController;
using sampleservice::Answer;

// Every address made here has area code 110101 with the names 北京市 / 市辖区 / 东城区, the same names the
// editor shows after that region is picked.
std::shared_ptr<AddressModel> makeAddress(const std::string& id, const std::string& name,
                                          const std::string& phone, const std::string& street,
                                          bool isDefault = false) {
  auto address = std::make_shared<AddressModel>();
  address->contact = std::make_shared<ContactsModel>();
  address->contact->name = name;
  address->contact->phone = phone;
  address->addressId = id;
  address->address = street;
  address->areaCode = "110101";
  address->province = "北京市";
  address->city = "市辖区";
  address->county = "东城区";
  address->isDefault = isDefault;
  return address;
}

// Records what the address book and the choice screen report, in order.
class Reports : public kestrova::EditAddressDelegate, public kestrova::SelectAddressDelegate {
 public:
  // Each hook appends one line of the form "<event> <addressId>" to log, so a test compares the
  // whole sequence at once.
  void didFinishAddNewAddress(const std::shared_ptr<AddressModel>& a) override {
    log.push_back("add " + a->addressId);
  }
  void didFinishEditAddress(const std::shared_ptr<AddressModel>& a) override {
    // A null address logs "-", since an edit can be reported without one.
    log.push_back("edit " + (a ? a->addressId : std::string("-")));
  }
  void didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>& a) override {
    log.push_back("default " + a->addressId);
  }
  void didFinishDeleteAddress(const std::shared_ptr<AddressModel>& a) override {
    log.push_back("delete " + a->addressId);
  }
  void didSelectAddress(const std::shared_ptr<AddressModel>& a) override {
    // A null selection logs "select nil", which the choice screen sends when its chosen address
    // disappears from the list.
    log.push_back("select " + (a ? a->addressId : std::string("nil")));
  }
  void didFinishSelectAddress(const std::shared_ptr<AddressModel>& a) override {
    log.push_back("chose " + a->addressId);
  }
  std::vector<std::string> log;
};

// Region setup is the same as in AddressManagerTest. The fixture owns reports, while screens hold
// it only through weak pointers, so it outlives them.
class AddressScreensTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    auto tree = regionDir.path() / "tree.cfg";
    regiontest::writeFile(tree, regiontest::kTree);
    ASSERT_TRUE(kestrova::ProvinceCityCoreDataHelper::initCoreDataFromFile(tree));
    AddressManager::installAreaLookup();
  }
  using AddressManager = kestrova::AddressManager;

  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    // Pushes without animation, then pumps half a second so the screen is loaded and laid out
    // before the test touches it.
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }
  bool waitFor(const std::function<bool()>& done) { return tester.pumpUntil(done); }
  // The middle of a row of the address book in window coordinates.
  kit::Point rowPoint(const MyAddressViewController& book, int row, double x) {
    const kit::Rect rect = book.addressTable()->rectForRow(kit::IndexPath{0, row});
    // rectForRow is relative to the table's content, so the scroll offset is subtracted before
    // converting; a nullptr target converts to window coordinates.
    const kit::Point local{x, rect.y() + rect.height() / 2 - book.addressTable()->contentOffset().y};
    return book.addressTable()->convertPointTo(local, nullptr);
  }
  void swipeLeft(const MyAddressViewController& book, int row) {
    // A 140-point leftward drag across the middle of the row, from x 260 to x 120, followed by
    // time for the row to open.
    tester.drag(rowPoint(book, row, 260), rowPoint(book, row, 120));
    tester.pump(0.35);
  }
  std::string toastText() {
    auto toasts = kit::Toast::toastsIn(*window);
    // Returns the text of the newest toast in the window, or "" when none is shown.
    return toasts.empty() ? std::string() : toasts.back()->text();
  }
  // Because the book is handed a list, it shows that list without asking the service, and it
  // reports to the fixture's Reports.
  std::shared_ptr<MyAddressViewController> bookOn(std::shared_ptr<AddressList> list) {
    auto book = std::make_shared<MyAddressViewController>();
    book->setAddressArray(list);
    book->setEditDelegate(std::weak_ptr<kestrova::EditAddressDelegate>(reports));
    return push(book);
  }

  testsupport::TempDir regionDir;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(AddressScreensTest, OpenedAloneTheBookLoadsItsRowsAndFooter) {
  // Opened without a list, the book loads the packaged sample book: three rows, a limit of 5, the
  // add footer, and exactly one "默认" label for its single default.
  auto book = push(std::make_shared<MyAddressViewController>());
  ASSERT_TRUE(waitFor([&] { return book->addressArray() != nullptr; }));
  tester.pump(0.5);
  EXPECT_EQ(book->addressArray()->size(), 3u);
  EXPECT_EQ(book->addressLimitCount(), 5);
  EXPECT_TRUE(tester.isShown("李明"));
  EXPECT_TRUE(tester.isShown("+ 添加收货地址"));
  EXPECT_EQ(tester.count(kit::find::text("默认")), 1u);
}

TEST_F(AddressScreensTest, AnAddedAddressLandsAtRowZeroOfTheSharedList) {
  auto list = std::make_shared<AddressList>(
      AddressList{makeAddress("7", "王芳", "13698765432", "中山东一路12号", true)});
  auto book = bookOn(list);
  EXPECT_TRUE(received("GET", "/app/user/query_contact/").empty());  // a handed-over list is not loaded
  tester.tap("+ 添加收货地址");
  tester.pump(0.5);
  auto* editor = dynamic_cast<EditAddressController*>(root->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), "添加收货地址");
  // In add mode the save button starts off until something is entered.
  EXPECT_FALSE(editor->saveButton()->isEnabled());
  ASSERT_TRUE(regiontest::fillAddressEditor(tester, "张三", "13911112222", "东长安街1号"));
  EXPECT_EQ(editor->regionLabel()->text(), "北京市 市辖区 东城区");
  // Picking a region fills both the label and the working copy's area code.
  EXPECT_EQ(editor->tempAddress()->areaCode, "110101");
  EXPECT_TRUE(editor->saveButton()->isEnabled());
  tester.tap("保存");
  ASSERT_TRUE(waitFor([&] { return list->size() == 2; }));
  tester.pump(0.5);
  // The book added into the very list it was given, so any holder of that list sees the new row.
  EXPECT_EQ(list.get(), book->addressArray().get());
  // 3201 is the id the sample service answers. The new entry goes to the front and is not the
  // default.
  EXPECT_EQ(list->front()->addressId, "3201");
  EXPECT_EQ(list->front()->contact->name, "张三");
  EXPECT_FALSE(list->front()->isDefault);
  EXPECT_EQ(reports->log, std::vector<std::string>{"add 3201"});
  EXPECT_EQ(root->topViewController(), book.get());
  EXPECT_EQ(toastText(), "添加成功");
}

TEST_F(AddressScreensTest, ASwipeOpensARowAndDeleteRemovesOnlyThatEntry) {
  // Two entries that look the same (consignee, phone and street) but are two addresses.
  auto twin = makeAddress("41", "李明", "13812345678", "建国门内大街18号");
  // Both entries match in consignee, phone and street and differ only in id and province, so
  // deleting row 0 must remove id 41 alone.
  auto other = makeAddress("42", "李明", "13812345678", "建国门内大街18号");
  other->province = "上海市";
  auto list = std::make_shared<AddressList>(AddressList{twin, other});
  auto book = bookOn(list);
  swipeLeft(*book, 0);
  ASSERT_TRUE(book->customEditing());
  ASSERT_TRUE(tester.isShown("删除"));
  EXPECT_TRUE(tester.isShown("设为默认"));
  // Delete first asks for confirmation, and nothing is sent until 确定 is tapped.
  tester.tap("删除");
  tester.pump(0.3);
  ASSERT_TRUE(tester.isShown("确认删除收货地址？"));
  tester.tap("确定");
  ASSERT_TRUE(waitFor([&] { return list->size() == 1; }));
  tester.pump(0.5);
  EXPECT_EQ(list->front()->addressId, "42");
  EXPECT_FALSE(book->customEditing());
  // After the delete the open row is closed and the table shows one row.
  EXPECT_EQ(book->addressTable()->numberOfRows(0), 1);
  EXPECT_EQ(reports->log, std::vector<std::string>{"delete 41"});
  auto sent = received("POST", "/_u/app/user/delete_delivery_address/");
  ASSERT_EQ(sent.size(), 1u);
  // The single delete request carries the id of the swiped row.
  EXPECT_NE(sent[0].body.find("41"), std::string::npos);
}

TEST_F(AddressScreensTest, SetDefaultBySwipeLeavesExactlyOneDefault) {
  auto list = std::make_shared<AddressList>(AddressList{makeAddress("1", "李明", "13812345678", "甲", true),
                                                        makeAddress("2", "王芳", "13698765432", "乙"),
                                                        makeAddress("3", "陈强", "", "丙")});
  auto book = bookOn(list);
  // The default one and one without a phone are refused without a request.
  swipeLeft(*book, 0);
  tester.tap("设为默认");
  // The refusal comes as a toast at once, with no request sent.
  EXPECT_EQ(toastText(), "已经是默认地址");
  // Waits out the toast before the next step.
  tester.pump(3.5);
  tester.tapAt(rowPoint(*book, 2, 60));  // a tap elsewhere only closes the open row
  tester.pump(0.35);
  EXPECT_FALSE(book->customEditing());
  EXPECT_EQ(root->topViewController(), book.get());
  swipeLeft(*book, 2);
  // first() is used because this text can match more than one view.
  tester.tap(kit::find::text("设为默认").first());
  EXPECT_EQ(toastText(), "请先填写收货地址中的手机号");
  tester.pump(3.5);
  // Neither refusal sent a request.
  EXPECT_TRUE(received("POST", "/_u/app/user/set_default_delivery_address/").empty());
  tester.tapAt(rowPoint(*book, 2, 60));
  tester.pump(0.35);

  swipeLeft(*book, 1);
  tester.tap(kit::find::text("设为默认").first());
  // Once the server accepts, row 1 becomes the default and both other entries are cleared, leaving
  // one "默认" label.
  ASSERT_TRUE(waitFor([&] { return (*list)[1]->isDefault; }));
  tester.pump(0.5);
  EXPECT_FALSE((*list)[0]->isDefault);
  EXPECT_FALSE((*list)[2]->isDefault);
  EXPECT_EQ(tester.count(kit::find::text("默认")), 1u);
  EXPECT_EQ(reports->log, std::vector<std::string>{"default 2"});
  EXPECT_FALSE(book->customEditing());
}

TEST_F(AddressScreensTest, TheBookAtItsLimitRefusesToAdd) {
  // An answer whose max_address_num is 1 with one entry puts the book at its limit.
  service.on("GET", "/app/user/query_contact/", Answer::json(R"({"ret":"0","max_address_num":1,"user_info":{},
               "delivery_address_list":[{"address_id":5,"name":"甲","mobile":"13800000000","address":"某路","area_code":"110101"}]})"));
  auto book = push(std::make_shared<MyAddressViewController>());
  ASSERT_TRUE(waitFor([&] { return book->addressArray() != nullptr; }));
  tester.pump(0.5);
  tester.tap("+ 添加收货地址");
  tester.pump(0.5);
  // At the limit, the add footer shows a toast instead of opening the editor.
  EXPECT_EQ(toastText(), "地址数已达最大上限");
  EXPECT_EQ(root->topViewController(), book.get());
}

TEST_F(AddressScreensTest, FromAnEmptyListTheBookFillsTheSharedListSoAnAddReachesTheChoice) {
  // An empty list is handed to the choice screen; 编辑 opens the book on that same list.
  auto list = std::make_shared<AddressList>();
  auto choice = std::make_shared<SelectAddressController>();
  choice->setAddressArray(list);
  choice->setDelegate(std::weak_ptr<kestrova::SelectAddressDelegate>(reports));
  push(choice);
  tester.tap("编辑");
  tester.pump(0.5);
  auto* book = dynamic_cast<MyAddressViewController*>(root->topViewController());
  ASSERT_NE(book, nullptr);
  // The book loads the packaged book into the empty list it was given, so the choice screen's list
  // fills to three entries.
  ASSERT_TRUE(waitFor([&] { return list->size() == 3; }));
  EXPECT_EQ(book->addressArray().get(), list.get());
  // Called directly, the hook inserts the new entry at the front of the shared list: four entries,
  // with id 9 first.
  book->didFinishAddNewAddress(makeAddress("9", "新", "13900000000", "新路"));
  EXPECT_EQ(list->size(), 4u);
  EXPECT_EQ(list->front()->addressId, "9");
  EXPECT_TRUE(reports->log.empty());  // a chosen address was none, and the list is not one entry
}

TEST_F(AddressScreensTest, TheChoiceScreensDelegateSequences) {
  // Each case builds a list from ids, gives the screen a separate copy of one entry as its choice,
  // applies a change, then checks the delegate lines and the selected row.
  struct Case {
    const char* what;
    std::vector<std::string> ids;  // the list before
    std::string chosen;            // "" for none
    std::function<void(AddressList&, SelectAddressController&)> change;
    std::vector<std::string> reports;
    int32_t selectedIndex;
  };
  auto remove = [](const std::string& id) {
    // The list is changed before the screen is told, so the screen sees it as it stands after the
    // change.
    return [id](AddressList& list, SelectAddressController& screen) {
      std::shared_ptr<AddressModel> gone;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->addressId == id) {
          gone = *it;
          list.erase(it);
          break;
        }
      }
      screen.didFinishDeleteAddress(gone);
    };
  };
  auto add = [](const std::string& id) {
    return [id](AddressList& list, SelectAddressController& screen) {
      auto created = makeAddress(id, "新" + id, "1390000000" + id, "路" + id);
      list.insert(list.begin(), created);
      screen.didFinishAddNewAddress(created);
    };
  };
  // Worked cases. With 1,2,3 and 3 chosen (row 2), deleting 1 moves it to row 1 with no report.
  // With 1,2 and 2 chosen (row 1), adding 7 at the front moves it to row 2. Deleting the chosen 2
  // reports "select nil" and then "select 1", the new first row. Deleting the only entry leaves
  // row -1. An add into an emptied list selects the new entry.
  const std::vector<Case> cases = {
      {"the chosen one deleted, others left",
       {"1", "2", "3"},
       "2",
       remove("2"),
       {"select nil", "select 1"},
       0},
      {"the only one deleted", {"1"}, "1", remove("1"), {"select nil"}, -1},
      {"another one deleted", {"1", "2", "3"}, "3", remove("1"), {}, 1},
      {"added to an emptied list", {}, "", add("7"), {"select 7"}, 0},
      {"added with one chosen", {"1", "2"}, "2", add("7"), {}, 2},
      {"edited",
       {"1", "2"},
       "2",
       [](AddressList&, SelectAddressController& s) { s.didFinishEditAddress(nullptr); },
       {"edit 2"},
       1},
      {"edited with none chosen",
       {"1"},
       "",
       [](AddressList&, SelectAddressController& s) { s.didFinishEditAddress(nullptr); },
       {},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = std::make_shared<AddressList>();
    std::shared_ptr<AddressModel> chosen;
    for (const auto& id : c.ids) {
      list->push_back(makeAddress(id, "人" + id, "1380000000" + id, "街" + id));
      // The caller holds its own copy of the order's address, equal but not the same object.
      if (id == c.chosen) chosen = makeAddress(id, "人" + id, "1380000000" + id, "街" + id);
    }
    auto screen = std::make_shared<SelectAddressController>();
    auto log = std::make_shared<Reports>();
    screen->setDelegate(std::weak_ptr<kestrova::SelectAddressDelegate>(log));
    screen->setSelectedAddress(chosen);
    screen->setAddressArray(list);
    // view() loads the screen without pushing it, so the change runs against a loaded screen.
    screen->view();
    // The edit cases pass null to didFinishEditAddress. The screen then reports its own chosen
    // entry ("edit 2"), and reports nothing when none is chosen.
    c.change(*list, *screen);
    EXPECT_EQ(log->log, c.reports);
    EXPECT_EQ(screen->selectedIndex(), c.selectedIndex);
  }
}

TEST_F(AddressScreensTest, ATapChoosesARowAndCloses) {
  auto list = std::make_shared<AddressList>(AddressList{makeAddress("1", "李明", "13812345678", "甲"),
                                                        makeAddress("2", "王芳", "13698765432", "乙")});
  auto choice = std::make_shared<SelectAddressController>();
  choice->setAddressArray(list);
  // The chosen copy has id "x" yet matches row 1 by consignee, phone and street, so the selected
  // row is found by content, not by id.
  choice->setSelectedAddress(makeAddress("x", "王芳", "13698765432", "乙"));
  choice->setDelegate(std::weak_ptr<kestrova::SelectAddressDelegate>(reports));
  push(choice);
  EXPECT_EQ(choice->selectedIndex(), 1);
  // Tapping a row reports that entry and closes the screen, back to home.
  tester.tap("李明");
  tester.pump(0.5);
  EXPECT_EQ(reports->log, std::vector<std::string>{"chose 1"});
  EXPECT_EQ(root->topViewController(), home.get());
}

// --- The editor ----------------------------------------------------------------------------------

TEST_F(AddressScreensTest, TheNameTakesFewerThan32Gb18030BytesWhileTyping) {
  auto editor = push(std::make_shared<EditAddressController>());
  ASSERT_TRUE(tester.focus("请输入姓名"));
  // Each of these characters is 2 GB18030 bytes: 15 make 30, and a 16th would reach 32, so typing
  // stops below 32 bytes.
  EXPECT_EQ(tester.type("一二三四五六七八九十一二三四五六"), 15u);  // the 16th would make 32 bytes
  EXPECT_EQ(editor->nameField()->text(), "一二三四五六七八九十一二三四五");
  ASSERT_TRUE(tester.focus("请输入手机号码"));
  // Typing stops the phone at 11 digits and the postal code at 6.
  EXPECT_EQ(tester.type("139111122223"), 11u);
  ASSERT_TRUE(tester.focus("请输入邮政编码"));
  EXPECT_EQ(tester.type("1000051"), 6u);
}

TEST_F(AddressScreensTest, SaveChecksCountGb18030BytesWithoutSpaces) {
  struct Case {
    std::string name;
    std::string phone;
    std::string street;
    std::string toast;
  };
  // At save time 32 bytes pass, unlike while typing, while name16 plus one more character (34
  // bytes) is refused.
  const std::string name16 = "一二三四五六七八九十一二三四五六";  // 32 bytes: passes
  std::string street64;
  for (int i = 0; i < 64; ++i) street64 += "街";
  // Each case fails one check, named by its toast. name16 plus a space passes the name check,
  // since spaces are not counted, and stops at the empty phone. A street of only spaces, or one
  // that reads 请输入详细地址 once its space is dropped, counts as empty. 65 街 are refused.
  const std::vector<Case> cases = {
      {"", "13900000000", "某路", "请输入姓名"},
      {name16 + "七", "13900000000", "某路", "输入姓名的长度不能大于16位"},
      {name16 + " ", "", "某路", "请输入手机号码"},
      {"张三", "23900000000", "某路", "手机号格式不正确"},
      {"张三", "13900000000", "   ", "请输入详细地址"},
      {"张三", "13900000000", "请输入 详细地址", "请输入详细地址"},
      {"张三", "13900000000", street64 + "街", "输入地址的长度不能大于64位"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast + " / " + c.name);
    auto stored = makeAddress("5", c.name, c.phone, c.street);
    auto editor = std::make_shared<EditAddressController>();
    // Edit type 1 loads the stored address into the fields, and the editor is popped again after
    // each case.
    editor->setEditType(1);
    editor->setAddress(stored);
    push(editor);
    editor->saveAddress();
    EXPECT_EQ(toastText(), c.toast);
    tester.pump(1.5);
    root->popViewController(false);
    tester.pump(0.5);
  }
  // A 32-byte name and a 64-character street pass the checks.
  auto editor = std::make_shared<EditAddressController>();
  editor->setEditType(1);
  editor->setAddress(makeAddress("5", name16, "13900000000", street64));
  push(editor);
  // Sixteen two-byte characters in the name and 64 街 in the street raise no input problem.
  EXPECT_FALSE(editor->inputProblem());
}

TEST_F(AddressScreensTest, TheSaveStateTable) {
  struct Case {
    const char* what;
    uint32_t editType;
    std::function<void(AddressModel&)> edit;
    bool on;
  };
  // In add mode, saving turns on once a name or a region is entered, but not for a postal code
  // alone. In edit mode any difference from the stored address turns it on, while setting a field
  // back to its stored value, or emptying name, phone, street and region, leaves it off.
  const std::vector<Case> cases = {
      {"add, nothing entered", 0, [](AddressModel&) {}, false},
      {"add, only a postal code", 0, [](AddressModel& a) { a.zipCode = "100000"; }, false},
      {"add, a name", 0, [](AddressModel& a) { a.contact->name = "张"; }, true},
      {"add, a region", 0, [](AddressModel& a) { a.areaCode = "110101"; }, true},
      {"edit, unchanged", 1, [](AddressModel&) {}, false},
      {"edit, postal code", 1, [](AddressModel& a) { a.zipCode = "100006"; }, true},
      {"edit, street", 1, [](AddressModel& a) { a.address += "甲"; }, true},
      {"edit, region", 1, [](AddressModel& a) { a.areaCode = "110102"; }, true},
      {"edit, changed and back", 1, [](AddressModel& a) { a.contact->phone = "13812345678"; }, false},
      {"edit, everything emptied", 1,
       [](AddressModel& a) {
         a.contact->name.clear();
         a.contact->phone.clear();
         a.address.clear();
         a.areaCode.clear();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto editor = std::make_shared<EditAddressController>();
    editor->setEditType(c.editType);
    // Only edit mode has a stored address to compare against.
    if (c.editType == 1) editor->setAddress(makeAddress("5", "李明", "13812345678", "建国门内大街18号"));
    editor->view();
    // The case edits the editor's working copy, then changeSaveButtonState recomputes; the flag
    // and the button must agree.
    c.edit(*editor->tempAddress());
    editor->changeSaveButtonState();
    EXPECT_EQ(editor->saveButtonEnable(), c.on);
    EXPECT_EQ(editor->saveButton()->isEnabled(), c.on);
  }
}

TEST_F(AddressScreensTest, EditingChangesTheEntryAfterTheServerAccepts) {
  auto entry = makeAddress("3101", "李明", "13812345678", "建国门内大街18号", true);
  auto list = std::make_shared<AddressList>(AddressList{entry});
  auto book = bookOn(list);
  tester.tap("李明");
  tester.pump(0.5);
  auto* editor = dynamic_cast<EditAddressController*>(root->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), "编辑收货地址");
  // The default button is off for an entry that is already the default.
  EXPECT_FALSE(editor->defaultButton()->isEnabled());  // already the default
  ASSERT_TRUE(tester.focus(kit::find::text("建国门内大街18号").where(kit::find::editable())));
  tester.type("A");
  // Typing changes only the editor's copy; the list entry keeps its street until the server
  // accepts.
  EXPECT_EQ(entry->address, "建国门内大街18号");
  tester.tap("保存");
  // After acceptance the same entry object is updated in place, the edit is reported, the editor
  // closes, and the row shows the new street.
  ASSERT_TRUE(waitFor([&] { return entry->address == "建国门内大街18号A"; }));
  tester.pump(0.5);
  EXPECT_EQ(reports->log, std::vector<std::string>{"edit 3101"});
  EXPECT_EQ(root->topViewController(), book.get());
  EXPECT_TRUE(tester.isShown("建国门内大街18号A"));
}

TEST_F(AddressScreensTest, LeavingWithAChangeAsksFirst) {
  auto editor = std::make_shared<EditAddressController>();
  editor->setEditType(1);
  editor->setAddress(makeAddress("5", "李明", "13812345678", "某路"));
  push(editor);
  // With nothing changed, going back leaves at once.
  editor->backToMyAddress();
  tester.pump(0.5);
  EXPECT_EQ(root->topViewController(), home.get());  // no change, no question

  editor = std::make_shared<EditAddressController>();
  editor->setEditType(1);
  editor->setAddress(makeAddress("5", "李明", "13812345678", "某路"));
  push(editor);
  ASSERT_TRUE(tester.focus(kit::find::text("李明").where(kit::find::editable())));
  tester.type("明");
  // After a change, going back asks first, and 取消 still leaves the editor.
  editor->backToMyAddress();
  tester.pump(0.3);
  EXPECT_TRUE(tester.isShown("收货地址已修改，是否保存？"));
  tester.tap("取消");
  tester.pump(0.5);
  EXPECT_EQ(root->topViewController(), home.get());
}

}  // namespace
