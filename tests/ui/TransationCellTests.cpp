/*
 * Tests the form cells on a headless window. It covers the separator bits of a plain cell and the
 * per-keystroke checks and delegate reports of an input cell. It also covers the input cell's
 * number-only and display modes, a multi-line variant with a placeholder, a display cell that
 * fetches its icon from a local sample service, and the label's static height and colour rules.
 * The fixture installs text metrics and shows a key window before any cell is placed, so widths
 * and heights come from fixed metrics. A RecordingDelegate stores each callback as a kind and text
 * pair, so tests compare whole sequences.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/ImageCodec.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/Window.h"
#include "sample-service/SampleService.h"
#include "support/TestSupport.h"
#include "ui/FormCellSupport.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"
#include "ui/TransationInputMultiLineCell.h"
#include "ui/TransationLabel.h"

namespace kestrova {
namespace {

// Compared whole with defaulted equality, so a test checks both the kind and the text of each
// delegate callback, in order.
struct Report {
  std::string kind;
  std::string text;
  bool operator==(const Report&) const = default;
};

// Appends one Report per callback in the order they arrive; begin and end carry empty text.
class RecordingDelegate : public TransationInputDelegate {
 public:
  void completeInputByCell(TransationInputCell&, const std::string& text) override {
    reports.push_back({"complete", text});
  }
  void incompleteInputByCell(TransationInputCell&, const std::string& text) override {
    reports.push_back({"incomplete", text});
  }
  void endInputByCell(TransationInputCell&) override { reports.push_back({"end", ""}); }
  void beginInputByCell(TransationInputCell&) override { reports.push_back({"begin", ""}); }
  std::vector<Report> reports;
};

class TransationCellTest : public ::testing::Test {
 protected:
  // Text metrics are installed before any cell exists, so every frame width and label height
  // checked below is measured with the same fixed metrics.
  TransationCellTest() {
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>();
    window_->makeKeyAndVisible();
  }
  // Gives each cell a 320 by 44 frame inside the window, so the x offsets and widths checked below
  // are relative to a 320-point row.
  template <class Cell>
  std::shared_ptr<Cell> place(std::shared_ptr<Cell> cell) {
    cell->setFrame(kit::Rect(0, 0, 320, 44));
    window_->addSubview(cell);
    return cell;
  }
  // Builds an input cell wired to the recording delegate, with updateView after all setters. The
  // default maxLength is INT_MAX, so only rows that pass a length are bounded.
  std::shared_ptr<TransationInputCell> inputCell(unsigned checks, unsigned locDot,
                                                 int maxLength = 2147483647) {
    auto cell = place(std::make_shared<TransationInputCell>());
    cell->setDelegate(delegate_);
    cell->setInputCheck(checks);
    cell->setLocDot(locDot);
    cell->setMaxLength(maxLength);
    cell->updateView();
    return cell;
  }

  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// Each row sets one bit pattern on a fresh cell. The expectations say bit 2 shows the top line and
// bit 4 shows the bottom line at x 15. Adding 8 (12) moves the bottom line to x 0, while 0 or 1
// alone show neither line.
TEST_F(TransationCellTest, SepratorBitsApplyInOrder) {
  struct Case {
    unsigned bits;
    bool topHidden, bottomHidden;
    double bottomX;
  } cases[] = {
      {0, true, true, 0},  {1, true, true, 0},   {2, false, true, 0},
      {3, false, true, 0}, {4, true, false, 15}, {12, true, false, 0},
  };
  for (const auto& c : cases) {
    auto cell = place(std::make_shared<TransationCell>());
    cell->setTitleText("金额");
    cell->setSepratorState(c.bits);
    cell->updateView();
    EXPECT_EQ(cell->titleLabel()->text(), "金额");
    EXPECT_EQ(cell->topLineView()->isHidden(), c.topHidden) << c.bits;
    EXPECT_EQ(cell->bottomLineView()->isHidden(), c.bottomHidden) << c.bits;
    EXPECT_EQ(cell->bottomLineView()->frame().x(), c.bottomX) << c.bits;
  }
  // No bit hides a bottom line once shown.
  auto cell = place(std::make_shared<TransationCell>());
  // 8 shows the bottom line; the following state 1 hides it on a fresh cell (row 1 above), yet
  // here it stays shown.
  cell->setSepratorState(8);
  cell->updateView();
  cell->setSepratorState(1);
  cell->updateView();
  EXPECT_FALSE(cell->bottomLineView()->isHidden());
}

// Each row feeds one edit to textFieldShouldChangeCharacters and expects it judged on the text the
// edit would produce, not the current text. For example, "1.23" with "4" inserted at 1 gives
// 14.23, two decimals, allowed. Inserted at 3 it gives 1.243, three decimals, refused. With checks
// 0, the length limit of 2 is not applied.
TEST_F(TransationCellTest, KeystrokeChecksOnCandidates) {
  struct Case {
    unsigned checks, locDot;
    int maxLength;
    std::string start;
    kit::TextRange range;
    std::string replacement;
    bool allowed;
  } cases[] = {
      {3, 2, 100, "12.34", {4, 1}, "", true},    // deletion
      {3, 2, 100, "12.34", {5, 0}, "5", false},  // third decimal
      {3, 2, 100, "12.34", {5, 0}, ".", false},  // second point
      {3, 2, 100, "", {0, 0}, ".5", true},
      {3, 2, 100, "12", {2, 0}, ".", true},
      {1, 0, 100, "12", {2, 0}, ".", true},
      {1, 0, 100, "12.", {3, 0}, "1", false},
      {1, 2, 100, "1.23", {1, 0}, "4", true},   // typed before the point: 14.23
      {1, 2, 100, "1.23", {3, 0}, "4", false},  // typed after the point: 1.243
      {2, 0, 8, "12345678", {8, 0}, "9", false},
      {2, 0, 8, "1234567890", {9, 1}, "", true},  // deleting from an over-long text
      {0, 0, 2, "123", {3, 0}, "4", true},        // no checks asked
  };
  // A fresh cell per row, and reports are cleared after setText, so only the report from the
  // checked edit is counted.
  for (const auto& c : cases) {
    auto cell = inputCell(c.checks, c.locDot, c.maxLength);
    cell->valueTextField()->setText(c.start);
    delegate_->reports.clear();
    EXPECT_EQ(cell->textFieldShouldChangeCharacters(*cell->valueTextField(), c.range, c.replacement),
              c.allowed)
        << c.start << " + " << c.replacement;
    // An allowed edit produces exactly one report; a refused edit produces none.
    EXPECT_EQ(delegate_->reports.size(), c.allowed ? 1u : 0u);
  }
}

// With length checking, a minimum of 2 and a maximum of 4, five keys leave "1234" because the
// fifth is refused. "1" reports incomplete, being under the minimum, and each length from 2 to 4
// reports complete with the text so far.
TEST_F(TransationCellTest, TypingReportsCompleteAtTheMinimum) {
  auto cell = inputCell(kInputCheckLength, 0, 4);
  cell->setMinLength(2);
  cell->focusInput();
  ASSERT_TRUE(cell->valueTextField()->isEditing());
  // focusInput alone produces the begin report, before any text is typed.
  EXPECT_EQ(delegate_->reports, (std::vector<Report>{{"begin", ""}}));
  delegate_->reports.clear();
  for (const char* key : {"1", "2", "3", "4", "5"}) cell->valueTextField()->insertText(key);
  EXPECT_EQ(cell->valueText(), "1234");
  EXPECT_EQ(delegate_->reports,
            (std::vector<Report>{
                {"incomplete", "1"}, {"complete", "12"}, {"complete", "123"}, {"complete", "1234"}}));
  cell->resignInput();
  EXPECT_EQ(delegate_->reports.back(), (Report{"end", ""}));
}

// Inserting "12ab3" keeps "12": input stops at the first non-digit rather than dropping the
// letters and keeping the 3.
TEST_F(TransationCellTest, OnlyNumberKeepsLeadingDigitsAndDisplayModeNarrowsTheField) {
  auto cell = inputCell(0, 0);
  cell->setOnlyNumber(true);
  cell->updateView();
  cell->focusInput();
  cell->valueTextField()->insertText("12ab3");
  EXPECT_EQ(cell->valueText(), "12");

  // Width taken before display mode, so the later check is relative: display mode shows the more
  // image, disables the field and narrows it by exactly 20 points.
  const double inputWidth = cell->valueTextField()->frame().width();
  EXPECT_TRUE(cell->moreImageView()->isHidden());
  cell->setDisplayMode(true);
  cell->updateView();
  EXPECT_FALSE(cell->moreImageView()->isHidden());
  EXPECT_FALSE(cell->valueTextField()->isEnabled());
  EXPECT_EQ(cell->valueTextField()->frame().width(), inputWidth - 20);
}

// setValueText seeds the field. While editing, valueText reads the live field, so typing "5" after
// "100" gives "1005", and clearInput empties what valueText reports.
TEST_F(TransationCellTest, StoredValueStaysWhileTheLiveInputIsRead) {
  auto cell = inputCell(0, 0);
  cell->setValueText("100");
  cell->updateView();
  EXPECT_EQ(cell->valueText(), "100");
  cell->focusInput();
  cell->valueTextField()->insertText("5");
  EXPECT_EQ(cell->valueText(), "1005");
  cell->clearInput();
  EXPECT_EQ(cell->valueText(), "");
}

// The multi-line cell detaches the single-line field and edits through a text view. While the
// placeholder shows, valueText is empty rather than the placeholder text. After resigning, the
// typed text is kept as multiLineText and survives another updateView. Only begin and end reach
// the delegate, with no complete or incomplete reports.
TEST_F(TransationCellTest, MultiLineCellReportsEmptyWhilePlaceholderShows) {
  auto cell = place(std::make_shared<TransationInputMultiLineCell>());
  cell->setDelegate(delegate_);
  cell->updateView();
  EXPECT_EQ(cell->valueTextField()->superview(), nullptr);
  EXPECT_TRUE(cell->textView()->showsPlaceholder());
  EXPECT_EQ(cell->textView()->placeholder(), "请输入联系地址");
  EXPECT_EQ(cell->valueText(), "");

  cell->focusInput();
  cell->textView()->insertText("北京");
  EXPECT_EQ(cell->valueText(), "北京");
  cell->resignInput();
  EXPECT_EQ(cell->multiLineText(), "北京");
  EXPECT_EQ(delegate_->reports, (std::vector<Report>{{"begin", ""}, {"end", ""}}));
  cell->updateView();
  EXPECT_EQ(cell->valueText(), "北京");
}

TEST_F(TransationCellTest, DisplayCellLoadsItsIconAndWithoutOneWidensTheValue) {
  testsupport::TempDir cacheDir;
  // The shared ImageLoader is swapped for one caching in a temporary folder. LoaderInstall's
  // destructor puts the previous loader back even when an assertion leaves the test early.
  struct LoaderInstall {
    std::shared_ptr<kit::ImageLoader> previous;
    ~LoaderInstall() { kit::ImageLoader::setShared(previous); }
  } install{kit::ImageLoader::setShared(kit::ImageLoader::make(cacheDir / "images"))};
  sampleservice::SampleService service;
  ASSERT_TRUE(service.start());
  // A 200 answer whose PNG body is a square of one colour; the two paths get 4 and 6 pixel
  // squares, so the icon shown is told apart by its pixel width.
  auto pngAnswer = [](int pixels) {
    kit::Image logo(pixels, pixels);
    std::fill(logo.pixels().begin(), logo.pixels().end(), 0xff3366ffu);
    const kit::Bytes png = kit::encodePng(logo);
    return sampleservice::Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())};
  };
  service.on("GET", "/bank.png", pngAnswer(4));
  service.on("GET", "/other-bank.png", pngAnswer(6));
  service.stall("GET", "/other-bank.png");

  auto cell = place(std::make_shared<TransationDisplayCell>());
  cell->setValueText(StyledText{"招商银行", {}});
  cell->setImageUrl(service.httpBase() + "/bank.png");
  cell->updateView();
  EXPECT_FALSE(cell->iconImageView()->isHidden());
  // Until the download lands, the icon view shows the img_bank image; the run loop is then spun
  // until the 4-pixel download replaces it.
  EXPECT_EQ(cell->iconImageView()->image()->name(), "img_bank");
  ASSERT_TRUE(
      kit::RunLoop::main().runUntil([&] { return cell->iconImageView()->image()->pixelWidth() == 4; }));
  EXPECT_TRUE(cell->rightImageView()->isHidden());

  const double withIcon = cell->valueLabel()->frame().width();
  cell->setImageUrl(std::nullopt);
  cell->updateView();
  EXPECT_TRUE(cell->iconImageView()->isHidden());
  // Without an icon the value label gains 25 points of width and keeps its text.
  EXPECT_EQ(cell->valueLabel()->frame().width(), withIcon + 25);
  EXPECT_EQ(cell->valueLabel()->text(), "招商银行");

  // Reused for another bank whose icon is slow, then for the first again: the cached first icon
  // shows at once and the late answer for the other one never replaces it.
  cell->setImageUrl(service.httpBase() + "/other-bank.png");
  cell->updateView();
  EXPECT_EQ(cell->iconImageView()->image()->name(), "img_bank");
  // Waits until the stalled request for the second icon has reached the service, so it is in
  // flight when the cell switches back to the first URL.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return service.requests().size() == 2; }));
  cell->setImageUrl(service.httpBase() + "/bank.png");
  cell->updateView();
  // The first icon is shown from the cache at once, without a third request.
  EXPECT_EQ(cell->iconImageView()->image()->pixelWidth(), 4);
  // The late answer is released and all pending work is run; the icon stays 4 pixels wide and the
  // count stays at two requests.
  service.releaseStalled();
  service.stop();
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(cell->iconImageView()->image()->pixelWidth(), 4);
  EXPECT_EQ(service.requests().size(), 2u);
}

// Both height functions return 0 for no rows. One value row is 44 and two title rows are 73.
TEST_F(TransationCellTest, LabelHeightsAndHighlightedRows) {
  EXPECT_EQ(TransationLabel::heightForValues({}), 0);
  EXPECT_EQ(TransationLabel::heightForTitles({}), 0);
  EXPECT_EQ(TransationLabel::heightForValues({"100.00元"}), 44);
  EXPECT_EQ(TransationLabel::heightForTitles({"a", "b"}), 73);
  // A value wrapping to two lines of 17 points: 34 + 15 - (17 - 14) = 46, plus 15.
  const std::string longValue(40, '8');
  EXPECT_EQ(TransationLabel::heightForValues({longValue}), 61);

  TransationLabel empty(kit::Rect(0, 0, 320, 0), {}, {}, 0);
  EXPECT_TRUE(empty.drawCommands().texts.empty());

  // Two rows with row 1 highlighted. Draw commands come as title then value per row, so index 1 is
  // row 0's value in grey and index 3 is row 1's value in orange. Row 1 starts at y 44: its title
  // spans 290 from x 15, and its value is 206 wide with a 15-point right margin (320 - 15 - 206 =
  // 99).
  TransationLabel label(kit::Rect(0, 0, 320, 100), {"金额", "费用"}, {"100元", "0元"}, 1);
  const auto commands = label.drawCommands();
  ASSERT_EQ(commands.texts.size(), 4u);
  EXPECT_EQ(commands.texts[1].style.color, rgb255(165, 165, 165));
  EXPECT_EQ(commands.texts[3].style.color, rgb255(255, 114, 0));
  EXPECT_EQ(commands.texts[2].rect, kit::Rect(15, 44, 290, 14));
  EXPECT_EQ(commands.texts[3].rect, kit::Rect(320 - 15 - 206, 44, 206, 14));
}

}  // namespace
}  // namespace kestrova
