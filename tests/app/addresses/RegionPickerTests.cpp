// The region pickers over a small tree and list in a temporary store, driven as a user would:
// preselection, turning a wheel, Done and Cancel.
#include <gtest/gtest.h>

#include "addresses/regions/KTAddressPickerViewController.h"
#include "addresses/regions/KTProvincePickerViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Toast.h"
#include "RegionTestSupport.h"
#include "support/ScreenTest.h"

namespace {

using kestrova::KTAddressPickerViewController;
using kestrova::KTProvincePickerViewController;

// One call of the province delegate. Cancel comes as empty names with both rows -1. The defaulted
// == lets EXPECT_EQ compare whole answers.
struct ProvinceAnswer {
  std::string province;
  int32_t provinceRow;
  std::string city;
  int32_t cityRow;
  bool operator==(const ProvinceAnswer&) const = default;
};

// One call of the address delegate, with the region code of the three rows. Cancel comes as empty
// names, rows -1 and an empty code.
struct AddressAnswer {
  std::string province;
  int32_t provinceRow;
  std::string city;
  int32_t cityRow;
  std::string district;
  int32_t districtRow;
  std::string code;
  bool operator==(const AddressAnswer&) const = default;
};

// The message is looked up from the localized strings, so the tests match whatever the resource
// holds rather than a fixed text.
std::string unreadableMessage() { return kit::localizedString("region_unreadable_string"); }

// Looks at every toast in the container, not just the last, because several may be on screen at
// once.
bool toastSays(const kit::View& container, const std::string& text) {
  for (const auto& toast : kit::Toast::toastsIn(container)) {
    if (toast->text() == text) return true;
  }
  return false;
}

// Serves as the delegate of both pickers and records every answer in call order. An empty list
// means nothing was reported.
class Host : public kit::ViewController,
             public kestrova::KTProvincePickerDelegate,
             public kestrova::KTAddressPickerDelegate {
 public:
  void selectPicker(KTProvincePickerViewController&, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override {
    provinceAnswers.push_back({province, provinceRow, city, cityRow});
  }
  void selectProvinces(const std::string& province, int32_t provinceIndex, const std::string& city, int32_t cityIndex,
                       const std::string& district, int32_t districtIndex, const std::string& code) override {
    addressAnswers.push_back({province, provinceIndex, city, cityIndex, district, districtIndex, code});
  }
  std::vector<ProvinceAnswer> provinceAnswers;
  std::vector<AddressAnswer> addressAnswers;
};

class RegionPickerTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    // The tree feeds the three-wheel address picker and the list feeds the two-wheel province
    // picker. Both must load before the host is shown.
    ASSERT_TRUE(kestrova::ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
    ASSERT_TRUE(kestrova::ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
    show(host);
  }

  template <class Picker>
  std::shared_ptr<Picker> open(std::shared_ptr<Picker> picker, std::function<void(Picker&)> rows = {}) {
    // Delegate and rows are set before displayPicker so the wheels are built on the requested
    // rows. The 0.35 s pump lets the picker finish appearing.
    picker->setDelegate(std::weak_ptr<Host>(host));
    host->view()->addSubview(picker->view());
    if (rows) rows(*picker);
    picker->displayPicker();
    tester.pump(0.35);
    return picker;
  }

  // A picker opened over a held store: it says so, 完成 tells the user and reports nothing (no
  // answer reaches `answers`), reading again on the clock keeps saying so while the store is held;
  // freed, the store is read within a second and the regions are listed.
  template <class Answers>
  void expectSaysSoUntilFreed(kit::ViewController& picker, regiontest::HeldStore& held,
                              const Answers& answers) {
    EXPECT_TRUE(tester.isShown(unreadableMessage()));
    tester.tap("完成");
    // The toast is looked for inside the picker's own view.
    EXPECT_TRUE(toastSays(*picker.view(), unreadableMessage()));
    EXPECT_TRUE(answers.empty());
    tester.pump(2.5);  // still held through several reads
    EXPECT_TRUE(tester.isShown(unreadableMessage()));
    held.release();
    tester.pump(1.0);
    EXPECT_FALSE(tester.isShown(unreadableMessage()));
    EXPECT_TRUE(tester.isShown("河北省"));
    EXPECT_TRUE(tester.isShown("唐山市"));
  }

  regiontest::StoreDevice device;
  // Shared so the picker's weak delegate pointer stays valid for the whole test.
  std::shared_ptr<Host> host = std::make_shared<Host>();
};

TEST_F(RegionPickerTest, AProvincePickerOpensOnItsRowsAndReportsRows) {
  auto picker = open(std::make_shared<KTProvincePickerViewController>());
  // With no rows requested, both wheels start at 0: 北京市 as both province and city.
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 0);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 0);
  EXPECT_TRUE(tester.isShown("北京市"));
  tester.tap("完成");
  ASSERT_EQ(host->provinceAnswers.size(), 1u);
  EXPECT_EQ(host->provinceAnswers[0], (ProvinceAnswer{"北京市", 0, "北京市", 0}));
}

TEST_F(RegionPickerTest, TheProvincePickerPreselectsAndCancelReturnsThere) {
  auto picker = open<KTProvincePickerViewController>(std::make_shared<KTProvincePickerViewController>(),
                                                     [](auto& p) {
                                                       p.setRecordProvinceIndex(1);
                                                       p.setRecordCityIndex(1);
                                                     });
  // Requested rows 1 and 1 are 河北省 and 唐山市.
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 1);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 1);
  tester.tap("完成");
  EXPECT_EQ(host->provinceAnswers.back(), (ProvinceAnswer{"河北省", 1, "唐山市", 1}));

  // Turning to another province, then Cancel: the wheel goes back, nothing is chosen.
  picker->pickerView()->selectRow(2, 0);
  // selectRow only moves the wheel. Calling didSelectRow by hand makes the picker react as if the
  // user had turned it, reloading the cities so that 广州市 shows.
  picker->didSelectRow(*picker->pickerView(), 2, 0);
  EXPECT_TRUE(tester.isShown("广州市"));
  tester.tap("取消");
  // Cancel reports empty names with rows -1, and the wheels return to the preselected rows 1 and
  // 1.
  EXPECT_EQ(host->provinceAnswers.back(), (ProvinceAnswer{"", -1, "", -1}));
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 1);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 1);
}

TEST_F(RegionPickerTest, RowsOutsideTheListsDoNotFail) {
  auto picker = open<KTProvincePickerViewController>(std::make_shared<KTProvincePickerViewController>(),
                                                     [](auto& p) {
                                                       // With three provinces, row 3 becomes the last
                                                       // province, 广东省 at row 2, and city row -1 becomes
                                                       // row 0, 广州市.
                                                       p.setRecordProvinceIndex(3);  // one past the last
                                                       p.setRecordCityIndex(-1);
                                                     });
  tester.tap("完成");
  EXPECT_EQ(host->provinceAnswers.back(), (ProvinceAnswer{"广东省", 2, "广州市", 0}));

  bool dismissed = false;
  // The completion runs only after the dismissal animation, hence the pump before checking it.
  picker->dismissPicker([&] { dismissed = true; });
  tester.pump(0.35);
  EXPECT_TRUE(dismissed);
}

TEST_F(RegionPickerTest, TheAddressPickerGivesTheCodeOfItsThreeRows) {
  auto picker = open(std::make_shared<KTAddressPickerViewController>());
  tester.tap("完成");
  ASSERT_EQ(host->addressAnswers.size(), 1u);
  // Default rows 0, 0, 0 give 北京市, 市辖区, 东城区 and code 110101.
  EXPECT_EQ(host->addressAnswers[0], (AddressAnswer{"北京市", 0, "市辖区", 0, "东城区", 0, "110101"}));
}

TEST_F(RegionPickerTest, AddressPickerClampingAsATable) {
  struct Case {
    int32_t first, second, third;
    AddressAnswer answer;
  } cases[] = {
      {1, 0, 2, {"河北省", 1, "石家庄市", 0, "新华区", 2, "130105"}},
      {1, 1, 2, {"河北省", 1, "唐山市", 1, "路南区", 0, "130202"}},    // only one district there
      {1, 5, 9, {"河北省", 1, "唐山市", 1, "路南区", 0, "130202"}},    // beyond the lists: the last rows
      {9, 0, 0, {"湖北省", 2, "def", 0, "仙桃市", 0, "429004"}},       // "def" is reported as stored
      {-3, 0, 1, {"湖北省", 2, "def", 0, "仙桃市", 0, "429004"}},
  };
  // One picker is reused for every case, reopened with that case's rows.
  auto picker = std::make_shared<KTAddressPickerViewController>();
  for (const auto& c : cases) {
    open<KTAddressPickerViewController>(picker, [&](auto& p) {
      p.setFirstIndex(c.first);
      p.setSecondIndex(c.second);
      p.setThirdIndex(c.third);
    });
    tester.tap("完成");
    EXPECT_EQ(host->addressAnswers.back(), c.answer) << c.first << "," << c.second << "," << c.third;
    // Removing the view after dismissal lets the next open add it afresh.
    picker->dismissPicker([picker] { picker->view()->removeFromSuperview(); });
    tester.pump(0.35);
  }
}

TEST_F(RegionPickerTest, AnUnnamedCityShowsAsCountiesOfTheProvince) {
  open<KTAddressPickerViewController>(std::make_shared<KTAddressPickerViewController>(),
                                      [](auto& p) { p.setFirstIndex(2); });
  // A city stored as "def" is shown as 市辖县, while answers still report "def".
  EXPECT_TRUE(tester.isShown("市辖县"));
  EXPECT_FALSE(tester.isShown("def"));
}

TEST_F(RegionPickerTest, ChangingTheProvinceKeepsOrClampsTheCityRow) {
  auto picker = open<KTAddressPickerViewController>(std::make_shared<KTAddressPickerViewController>(),
                                                    [](auto& p) {
                                                      p.setFirstIndex(1);
                                                      p.setSecondIndex(1);
                                                      p.setThirdIndex(0);
                                                    });
  // Beijing has one city: the city row moves at once to it.
  picker->pickerView()->selectRow(0, 0);
  picker->didSelectRow(*picker->pickerView(), 0, 0);
  EXPECT_EQ(picker->secondIndex(), 0);
  // Back to Hebei, which has two cities: the row stays.
  picker->setSecondIndex(1);
  picker->didSelectRow(*picker->pickerView(), 1, 0);
  EXPECT_EQ(picker->secondIndex(), 1);
  // 唐山市 has one district.
  EXPECT_EQ(picker->thirdArray().size(), 1u);
}

TEST_F(RegionPickerTest, CancelOnTheAddressPickerReportsNothingAndGoesBackToTheFirstRows) {
  auto picker = open<KTAddressPickerViewController>(std::make_shared<KTAddressPickerViewController>(),
                                                    [](auto& p) {
                                                      p.setFirstIndex(1);
                                                      p.setSecondIndex(1);
                                                    });
  tester.tap("取消");
  // Cancel reports nothing chosen and, unlike the province picker, resets all three indices and
  // wheels to row 0 instead of the preselected rows.
  EXPECT_EQ(host->addressAnswers.back(), (AddressAnswer{"", -1, "", -1, "", -1, ""}));
  EXPECT_EQ(picker->firstIndex(), 0);
  EXPECT_EQ(picker->secondIndex(), 0);
  EXPECT_EQ(picker->thirdIndex(), 0);
  for (int component = 0; component < 3; ++component) EXPECT_EQ(picker->pickerView()->selectedRow(component), 0);
}

TEST_F(RegionPickerTest, ADragTurnsTheProvinceWheel) {
  auto picker = open(std::make_shared<KTAddressPickerViewController>());
  // The first wheel's rectangle in window coordinates, so the drag starts on its middle.
  const kit::Rect wheel = picker->pickerView()->convertRectTo(picker->pickerView()->rectForComponent(0), nullptr);
  const kit::Point middle{wheel.midX(), wheel.midY()};
  // Dragging up by one row height moves the province to row 1. The lower wheels then sit on their
  // first rows, 石家庄市 and 长安区.
  tester.drag(middle, {middle.x, middle.y - kit::PickerView::kRowHeight});
  tester.pump(0.5);
  tester.tap("完成");
  EXPECT_EQ(host->addressAnswers.back(), (AddressAnswer{"河北省", 1, "石家庄市", 0, "长安区", 0, "130102"}));
}

// Another process holds the store as the picker opens: it says so instead of opening empty and
// silent, 完成 tells the user and chooses nothing, and it reads again on the clock until the store
// answers, then lists the regions on the rows the host asked for.
TEST_F(RegionPickerTest, AProvincePickerOverAHeldStoreSaysSoAndListsOnceItFrees) {
  // Keeps the store held until the end of the test, or until release() is called.
  regiontest::HeldStore held;
  auto picker =
      open<KTProvincePickerViewController>(std::make_shared<KTProvincePickerViewController>(), [](auto& p) {
        p.setRecordProvinceIndex(1);
        p.setRecordCityIndex(1);
      });
  // While the store is held, the picker has no provinces to list.
  EXPECT_TRUE(picker->pickerDataProvinces().empty());
  expectSaysSoUntilFreed(*picker, held, host->provinceAnswers);
  // After the store frees, the requested rows 1 and 1 are still applied.
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 1);
  EXPECT_EQ(picker->pickerView()->selectedRow(1), 1);
  tester.tap("完成");
  // Exactly one answer: the 完成 tapped while the store was held reported nothing.
  ASSERT_EQ(host->provinceAnswers.size(), 1u);
  EXPECT_EQ(host->provinceAnswers[0], (ProvinceAnswer{"河北省", 1, "唐山市", 1}));
}

TEST_F(RegionPickerTest, AnAddressPickerOverAHeldStoreSaysSoAndListsOnceItFrees) {
  regiontest::HeldStore held;
  auto picker =
      open<KTAddressPickerViewController>(std::make_shared<KTAddressPickerViewController>(), [](auto& p) {
        p.setFirstIndex(1);
        p.setSecondIndex(1);
        p.setThirdIndex(0);
      });
  EXPECT_TRUE(picker->firstArray().empty());
  expectSaysSoUntilFreed(*picker, held, host->addressAnswers);
  // Row 0 of 唐山市's districts.
  EXPECT_TRUE(tester.isShown("路南区"));
  tester.tap("完成");
  ASSERT_EQ(host->addressAnswers.size(), 1u);
  EXPECT_EQ(host->addressAnswers[0], (AddressAnswer{"河北省", 1, "唐山市", 1, "路南区", 0, "130202"}));
}

// A host keeps its picker: one cancelled while the store was held lists the regions at its next
// opening once the store answers, without waiting for the clock.
TEST_F(RegionPickerTest, APickerCancelledOverAHeldStoreListsAtItsNextOpening) {
  // The picker outlives the held store, which is released at the closing brace.
  auto picker = std::make_shared<KTProvincePickerViewController>();
  {
    regiontest::HeldStore held;
    open<KTProvincePickerViewController>(picker);
    tester.tap("取消");
    EXPECT_EQ(host->provinceAnswers.back(), (ProvinceAnswer{"", -1, "", -1}));
    picker->dismissPicker([picker] { picker->view()->removeFromSuperview(); });
    tester.pump(0.35);
  }
  picker->setDelegate(std::weak_ptr<Host>(host));
  host->view()->addSubview(picker->view());
  // Reopened by hand, with no pump before the checks: the three provinces are listed as soon as it
  // displays.
  picker->displayPicker();
  EXPECT_FALSE(tester.isShown(unreadableMessage()));
  EXPECT_EQ(picker->pickerDataProvinces().size(), 3u);
  tester.pump(0.35);
  tester.tap("完成");
  // No rows were requested, so the answer is the first rows.
  EXPECT_EQ(host->provinceAnswers.back(), (ProvinceAnswer{"北京市", 0, "北京市", 0}));
}

}  // namespace
