/*
 * Tests KTCardPickerViewController, a panel that slides up with a wheel for choosing among bound
 * cards. SetUp installs a product lookup that maps a few item ids to product types and seeds the
 * image cache with the bank logo, so rows show it without a request. It also shows a bare form and
 * gives the picker two cards and a recording host. open() attaches the picker's view to the form,
 * sets the starting row and pumps past the slide animation. Tests read rows through viewForRow,
 * turn the wheel by tapping below its middle, and check what the delegate hears on Done and
 * Cancel, the panel's geometry and a rendered screenshot.
 */
#include <gtest/gtest.h>

#include "api/ApiHosts.h"
#include "cards/CardProductLookup.h"
#include "cards/KTCardPickerViewController.h"
#include "kit/foundation/FileIO.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "support/ScreenTest.h"
#include "support/Shots.h"

using namespace kestrova;

namespace {

class PickerHost : public KTBuyCardPickerDelegate {
 public:
  // Each index the picker reports is appended; -1 shows up when the picker reports that nothing
  // was chosen.
  void selectIndex(int index) override { reported.push_back(index); }
  std::vector<int> reported;
};

// A form that binds a card from the add-card row.
class BindingHost : public PickerHost {
 public:
  // Overriding selectAddCard changes what Done on the add-card row does, as the Done test shows.
  void selectAddCard() override { ++addCard; }
  int addCard = 0;
};

// Every card shares bank code 4004, so the one cached logo serves all rows. The display is "**** "
// plus the last four digits, e.g. "6225880000001234" gives "**** 1234". A number shorter than four
// characters makes size() - 4 wrap, and substr then throws std::out_of_range.
std::shared_ptr<BankInfoItem> card(const std::string& bank, const std::string& number) {
  auto item = std::make_shared<BankInfoItem>();
  item->bankCode = "4004";
  item->bankName = bank;
  item->accountNumber = number;
  item->accountNumberDisplay = "**** " + number.substr(number.size() - 4);
  return item;
}

class CardPickerTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    setCardProductLookup([](const std::string& id) -> std::shared_ptr<const ProductItem> {
      const std::map<std::string, int32_t> types = {{"ins", 3}, {"bank", -1}, {"fund", 0}};
      auto found = types.find(id);
      // Ids missing from the table, such as "not-loaded", get a null product, which the picker
      // treats like a product without the add-card row.
      if (found == types.end()) return nullptr;
      auto product = std::make_shared<ProductItem>();
      product->itemId = id;
      // The -1 for "bank" wraps to 4294967295 in the unsigned field, so the picker sees that value
      // rather than a negative one.
      product->productType = static_cast<uint32_t>(found->second);
      return product;
    });
    // The logos are in memory already: no request leaves the test.
    kit::ImageLoader::shared()->cache().storeInMemory(resourceBaseAddress() + "/bank/ic_4004.png", logo);
    show(form);
    picker->bankArray = {card("招商银行", "6225880000001234"), card("工商银行", "6222020000005678")};
    picker->delegate = host;
  }
  // The lookup is cleared so it does not outlive this fixture's tests.
  void TearDown() override { setCardProductLookup(nullptr); }

  void open(int index) {
    picker->recordIndex = index;
    form->view()->addSubview(picker->view());
    picker->displayPicker();
    // Pumping 0.05 s past the animation duration makes sure the slide has finished before rows are
    // inspected.
    tester.pump(KTCardPickerViewController::kAnimationDuration + 0.05);
  }
  // Turns the wheel by tapping the row `rows` below the middle one.
  void turn(int rows) {
    auto wheel = picker->pickerView();
    // The wheel's bounds are converted to window coordinates because tapAt takes window points.
    // Tapping rows × kRowHeight below the middle hits the row that many places further on, e.g.
    // rows = 1 from row 0 selects row 1.
    const auto frame = wheel->convertRectTo(wheel->bounds(), nullptr);
    tester.tapAt({frame.midX(), frame.midY() + rows * KTCardPickerViewController::kRowHeight});
    tester.pump();
  }
  std::vector<std::string> rowTexts() {
    std::vector<std::string> texts;
    auto wheel = picker->pickerView();
    for (int row = 0; row < wheel->numberOfRows(0); ++row) {
      auto view = picker->viewForRow(*wheel, row, 0);
      std::string text;
      for (const auto& sub : view->subviews()) {
        // Labels are joined in subview order with single spaces, so a card row reads bank name
        // then masked number, and the add-card row reads its one label.
        if (auto label = std::dynamic_pointer_cast<kit::Label>(sub)) text += (text.empty() ? "" : " ") + label->text();
      }
      texts.push_back(text);
    }
    return texts;
  }

  kit::ImagePtr logo = std::make_shared<const kit::Image>(kit::Image::named("img_bank"));
  std::shared_ptr<kit::ViewController> form = std::make_shared<kit::ViewController>();
  std::shared_ptr<KTCardPickerViewController> picker = KTCardPickerViewController::create();
  std::shared_ptr<PickerHost> host = std::make_shared<PickerHost>();
};

TEST_F(CardPickerTest, TheAddCardRowFollowsTheCardsOfABankOrInsuranceProduct) {
  const std::vector<std::string> cards = {"招商银行 **** 1234", "工商银行 **** 5678"};
  auto withAdd = cards;
  withAdd.push_back("+添加银行卡");
  // "ins" and "bank" must end with the add-card row; "fund" and ids the lookup does not know show
  // only the two cards.
  const struct {
    std::string itemId;
    std::vector<std::string> rows;
  } cases[] = {
      {"ins", withAdd}, {"bank", withAdd}, {"fund", cards}, {"", cards}, {"not-loaded", cards},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item " + c.itemId);
    picker->itemId = c.itemId;
    open(0);
    EXPECT_EQ(rowTexts(), c.rows);
    picker->clickCancel();
    // Each case cancels, then dismisses and removes the view, so the next open() adds the view
    // exactly once.
    picker->dismissPicker([this] { picker->view()->removeFromSuperview(); });
    tester.pump(1);
  }
}

TEST_F(CardPickerTest, DoneOnTheAddCardRowNeverNamesACard) {
  picker->itemId = "ins";
  open(2);
  ASSERT_EQ(picker->pickerView()->selectedRow(0), 2);
  // Done on row 2, the add-card row, reports -1 to a host without selectAddCard, so its form keeps
  // its current card.
  tester.tap("完成");
  // Counts as cancel for a form that cannot bind here: the form keeps its card.
  EXPECT_EQ(host->reported, std::vector<int>{-1});

  // A form that can bind a card hears the add-card choice, not an index.
  auto binding = std::make_shared<BindingHost>();
  // The delegate is swapped while the panel stays open. The second Done goes to selectAddCard, and
  // cardAtIndex is empty both for the add-card row and for -1.
  picker->delegate = binding;
  tester.tap("完成");
  EXPECT_EQ(binding->addCard, 1);
  EXPECT_TRUE(binding->reported.empty());
  EXPECT_FALSE(picker->cardAtIndex(2));
  EXPECT_FALSE(picker->cardAtIndex(-1));
}

TEST_F(CardPickerTest, OpeningSlidesThePanelUpAndTurnsToTheCallersRow) {
  picker->itemId = "ins";
  picker->recordIndex = 2;
  form->view()->addSubview(picker->view());
  picker->displayPicker();
  const double height = picker->view()->bounds().height();
  // Right after displayPicker the panel sits just below the view's bottom edge and the wheel is
  // still on row 0. Only after the animation is the panel flush with the bottom, dimmed behind,
  // and turned to recordIndex.
  EXPECT_EQ(picker->alertView()->frame().y(), height);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 0);
  tester.pump(KTCardPickerViewController::kAnimationDuration + 0.05);
  EXPECT_DOUBLE_EQ(picker->alertView()->frame().maxY(), height);
  EXPECT_DOUBLE_EQ(picker->backView()->alpha(), KTCardPickerViewController::kDimmedAlpha);
  EXPECT_EQ(picker->pickerView()->frame().y(), kit::Toolbar::kHeight);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 2);
  EXPECT_TRUE(tester.isShown("+添加银行卡"));
  auto firstRow = picker->viewForRow(*picker->pickerView(), 0, 0);
  // The logo is found by tag and compared by pointer with the seeded image, which proves the row
  // took it from the in-memory cache.
  auto shownLogo = std::dynamic_pointer_cast<kit::ImageView>(firstRow->viewWithTag(KTCardPickerViewController::kLogoTag));
  ASSERT_TRUE(shownLogo);
  EXPECT_EQ(shownLogo->image(), logo);

  bool closed = false;
  picker->dismissPicker([&] { closed = true; });
  // 0.1 s is too short for the dismissal's completion to run. After a further full duration it has
  // run, the panel is back below the view and the dimming is gone.
  tester.pump(0.1);
  EXPECT_FALSE(closed);
  tester.pump(KTCardPickerViewController::kAnimationDuration);
  EXPECT_TRUE(closed);
  EXPECT_EQ(picker->alertView()->frame().y(), height);
  EXPECT_EQ(picker->backView()->alpha(), 0);
}

TEST_F(CardPickerTest, CancelAfterTurningReportsNothingChosenAndTheNextOpeningStartsFromTheCallersRow) {
  open(0);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 0);
  turn(1);
  // Turning the wheel updates recordIndex at once but reports nothing. Only Cancel (-1) or Done
  // (the row) reaches the host.
  EXPECT_EQ(picker->recordIndex, 1);
  EXPECT_TRUE(host->reported.empty());  // turning alone reports nothing
  tester.tap("取消");
  EXPECT_EQ(host->reported, std::vector<int>{-1});
  picker->dismissPicker([this] { picker->view()->removeFromSuperview(); });
  tester.pump(1);

  // open(0) resets recordIndex, so the wheel starts from row 0 even though the last turn left it
  // at 1.
  open(0);
  EXPECT_EQ(picker->pickerView()->selectedRow(0), 0);
  tester.tap("完成");
  // The extra parentheses keep the braced list's commas from splitting the macro arguments.
  EXPECT_EQ(host->reported, (std::vector<int>{-1, 0}));
  turn(1);
  tester.tap("完成");
  EXPECT_EQ(host->reported, (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(picker->cardAtIndex(1)->bankName, "工商银行");
}

TEST_F(CardPickerTest, ACardRowShowsTheWholeNumberBesideTheBank) {
  // Real text metrics make sizeThatFits measure as the app does. The measurer is reset to empty at
  // the end of the test.
  kit::installTextMetrics();  // measured as the app draws it
  auto whole = card("中国邮政储蓄银行", "6221880000001234");
  whole->accountNumberDisplay = "**** **** **** 1234";
  picker->bankArray = {whole};
  open(0);
  auto row = picker->viewForRow(*picker->pickerView(), 0, 0);
  auto name =
      std::dynamic_pointer_cast<kit::Label>(row->viewWithTag(KTSlideUpPickerViewController::kBankNameTag));
  auto number =
      std::dynamic_pointer_cast<kit::Label>(row->viewWithTag(KTSlideUpPickerViewController::kCardNumberTag));
  ASSERT_TRUE(name && number);
  // The number label must be at least as wide as its unconstrained fit, so all 19 characters of
  // "**** **** **** 1234" fit without truncation.
  const kit::Size needed = number->sizeThatFits({kit::kUnlimited, kit::kUnlimited});
  EXPECT_GE(number->frame().width(), needed.width);
  EXPECT_LE(number->frame().maxX(), row->bounds().width());
  // The bank name must end before the number begins and still keep at least 60 points of width.
  EXPECT_LE(name->frame().maxX(), number->frame().x());
  EXPECT_GE(name->frame().width(), 60);
  kit::setTextMeasurer({});
}

TEST_F(CardPickerTest, TheOpenPanelDimsTheFormAboveAWhiteWheel) {
  form->view()->setBackgroundColor(kit::Color::white());
  picker->itemId = "ins";
  open(1);
  const kit::Image shot = kit::renderView(*window, 1.0);
  // grey reads the lowest 8 bits of the pixel at the given point.
  auto grey = [&](double x, double y) { return shot.pixelValue(static_cast<int>(x), static_cast<int>(y)) & 0xff; };
  const double top = picker->alertView()->frame().y();
  // Halfway up the space above the panel, the white form must read below 230 because of the
  // dimming layer. Five points below the toolbar, inside the wheel, it must read above 240.
  EXPECT_LT(grey(160, top / 2), 230u);  // the form under the dimming layer
  EXPECT_GT(grey(300, top + kit::Toolbar::kHeight + 5), 240u);  // the wheel's white
  EXPECT_TRUE(testsupport::keepShot(*window, "card-picker"));
}

}  // namespace
