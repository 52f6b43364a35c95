/*
 * Runs the product detail screen's yield calculator. create stores the frame and rate, loadView
 * builds the card in initView, and the defaults are computed right away. Each proposed keystroke
 * is checked in textFieldShouldChangeCharacters and, if accepted, both incomes are recalculated
 * from the text the field is about to hold. The begin and end editing callbacks drive the orange
 * box highlight and the host's callbacks. The gesture delegate turns a touch inside a box into
 * editing that field.
 */
#include "products/KTDCalculateViewController.h"

#include <cmath>

#include "kit/dispatch/Dispatch.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Text.h"
#include "products/YieldSeries.h"

namespace kestrova {

namespace {
const kit::Color kCaptionGrey = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const kit::Color kUnitGrey = kit::Color::white(165 / 255.0);
const kit::Color kTextGrey = kit::Color::rgba(49 / 255.0, 49 / 255.0, 49 / 255.0);
const kit::Color kOrange = kit::Color::rgba(1.0, 114 / 255.0, 0);
const kit::Color kBorderGrey = kit::Color::white(225 / 255.0);
const kit::Color kBoxGrey = kit::Color::white(215 / 255.0);
const kit::Color kSeparatorGrey = kit::Color::white(239 / 255.0);
const kit::Font kValueFont = kit::Font::named("HelveticaNeue-Light", 50);

// Sizes the label to its text, then places it, so callers can chain positions from its maxX and
// maxY.
std::shared_ptr<kit::Label> caption(kit::View& parent, const std::string& text, double x, double y,
                                    const kit::Color& color = kCaptionGrey) {
  auto label = std::make_shared<kit::Label>();
  label->setFont(kit::Font::system(14));
  label->setTextColor(color);
  label->setText(text);
  label->sizeToFit();
  label->setFrame({x, y, label->frame().size.width, label->frame().size.height});
  parent.addSubview(label);
  return label;
}

size_t characterCount(const std::string& text) { return kit::splitCodePoints(text).size(); }
}  // namespace

std::shared_ptr<KTDCalculateViewController> KTDCalculateViewController::create(const kit::Rect& frame, double rate) {
  auto calculator = std::make_shared<KTDCalculateViewController>();
  calculator->frame_ = frame;
  calculator->rate_ = rate;
  return calculator;
}

void KTDCalculateViewController::loadView() {
  setView(std::make_shared<kit::View>(frame_));
  initView();
}

void KTDCalculateViewController::initView() {
  // shared_from_this needs the controller to be owned by a shared_ptr, as create arranges, before
  // the view loads.
  auto self = std::dynamic_pointer_cast<KTDCalculateViewController>(shared_from_this());
  const double cardWidth = frame_.size.width - 18;
  contentView_ = std::make_shared<kit::View>(kit::Rect{9, 0, cardWidth, 224});
  contentView_->setBackgroundColor(kit::Color::white());
  contentView_->setCornerRadius(2);
  contentView_->setBorderWidth(0.5);
  contentView_->setBorderColor(kBorderGrey);
  view()->addSubview(contentView_);

  // The header: the fund's income, then the bank's.
  auto fundCaption = caption(*contentView_, "基金预期收益（元）", 15, 15);
  fundValueLabel_ = std::make_shared<kit::Label>(kit::Rect{15, fundCaption->frame().maxY() + 2, cardWidth - 30, 59});
  fundValueLabel_->setFont(kValueFont);
  fundValueLabel_->setTextColor(kOrange);
  contentView_->addSubview(fundValueLabel_);
  auto bankCaption = caption(*contentView_, "银行活期收益:", 15, fundValueLabel_->frame().maxY() + 8);
  bankValueLabel_ = caption(*contentView_, "", bankCaption->frame().maxX() + 9, bankCaption->frame().origin.y);
  auto separator = std::make_shared<kit::View>(kit::Rect{10, bankCaption->frame().maxY() + 10, cardWidth - 17, 0.5});
  separator->setBackgroundColor(kSeparatorGrey);
  contentView_->addSubview(separator);

  // The body: two captions, two input boxes.
  const double captionY = separator->frame().origin.y + 15;
  // For a 375-wide frame, cardWidth is 357 and the days column starts at floor(375 / 2) = 187.
  const double timeX = std::floor((cardWidth + 18) / 2);
  auto moneyCaption = caption(*contentView_, "投钱金额（元）", 15, captionY);
  caption(*contentView_, "期限（天）", timeX, captionY);
  const double boxY = moneyCaption->frame().maxY() + 10;
  auto makeBox = [&](const kit::Rect& frame, const std::string& unit, double fieldGap, const std::string& text) {
    auto box = std::make_shared<kit::View>(frame);
    box->setBackgroundColor(kit::Color::white());
    box->setCornerRadius(2);
    box->setBorderWidth(1);
    box->setBorderColor(kBoxGrey);
    contentView_->addSubview(box);
    auto unitLabel = caption(*box, unit, 0, 0, kUnitGrey);
    auto u = unitLabel->frame();
    // The unit sits 9 points from the box's right edge and is centred vertically. The field fills
    // from x 9 up to fieldGap before the unit, and never goes below zero width.
    u.origin = {frame.size.width - 9 - u.size.width, (frame.size.height - u.size.height) / 2};
    unitLabel->setFrame(u);
    auto field = std::make_shared<kit::TextField>(
        kit::Rect{9, 10, std::max(0.0, u.origin.x - fieldGap - 9), frame.size.height - 20});
    field->setBorderStyle(kit::TextBorderStyle::None);
    field->setFont(kit::Font::system(14));
    field->setTextColor(kTextGrey);
    field->setKeyboardType(kit::KeyboardType::NumberPad);
    field->setText(text);
    field->setDelegate(self);
    box->addSubview(field);
    return std::make_pair(box, field);
  };
  std::tie(moneyBox_, moneyTextField_) =
      makeBox({15, boxY, (cardWidth - 18) / 2 - 15, 40}, "元", 15, kDefaultMoney);
  std::tie(timeBox_, timeTextField_) = makeBox({timeX, boxY, cardWidth - 15 - timeX, 40}, "天", 25, kDefaultTime);

  // Fills both incomes at once for the default 10000 over 365 days, before any typing.
  calculateProfitWithTime(kDefaultTime, kDefaultMoney);
}

void KTDCalculateViewController::setHighlighted(bool money, bool time) {
  moneyHighlighted_ = money;
  timeHighlighted_ = time;
  // Null checks let hideKeyBoard run before the view has loaded.
  if (moneyBox_) moneyBox_->setBorderColor(money ? kOrange : kBoxGrey);
  if (timeBox_) timeBox_->setBorderColor(time ? kOrange : kBoxGrey);
}

void KTDCalculateViewController::textFieldDidBeginEditing(kit::TextField& field) {
  setHighlighted(&field == moneyTextField_.get(), &field == timeTextField_.get());
  if (textFieldBeginEdit_) textFieldBeginEdit_();
}

void KTDCalculateViewController::textFieldDidEndEditing(kit::TextField&) {
  // A move to the other box begins its editing right after this one ends: look once that has settled.
  std::weak_ptr<KTDCalculateViewController> weak =
      std::static_pointer_cast<KTDCalculateViewController>(shared_from_this());
  // Holding the controller weakly means a block still queued after the controller is released does
  // nothing.
  kit::mainQueue().async([weak] {
    auto calculator = weak.lock();
    if (!calculator || calculator->moneyTextField_->isFirstResponder() ||
        calculator->timeTextField_->isFirstResponder())
      return;
    calculator->setHighlighted(false, false);
    if (calculator->textFieldEndEdit_) calculator->textFieldEndEdit_();
  });
}

bool KTDCalculateViewController::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                                 const std::string& replacement) {
  const bool isMoney = &field == moneyTextField_.get();
  // The range is in UTF-16 units, but the length limit counts code points, at most 8 for the
  // amount and 5 for the days.
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, replacement);
  if (characterCount(candidate) > (isMoney ? kMoneyLength : kTimeLength)) return false;
  // Only what reads as an amount (or a number of days) gets into the field.
  if (isMoney ? !parseYuanToFen(candidate) : !parseDays(candidate)) return false;
  if (isMoney) {
    // Uses the candidate rather than the field's text, because the field still holds the old text
    // when this is asked.
    calculateProfitWithTime(timeTextField_->text(), candidate);
  } else {
    calculateProfitWithTime(candidate, moneyTextField_->text());
  }
  return true;
}

void KTDCalculateViewController::calculateProfitWithTime(const std::string& days, const std::string& money) {
  // Text that does not parse counts as zero. Only an empty result from incomeFen turns into "--".
  const int64_t d = parseDays(days).value_or(0);
  const int64_t fen = parseYuanToFen(money).value_or(0);
  const auto fund = incomeFen(d, fen, rate_);
  fundValueLabel_->setText(fund ? yuanText(*fund) : "--");
  fitFundValue();
  const auto bank = incomeFen(d, fen, kBankRate);
  bankValueLabel_->setText((bank ? yuanText(*bank) : "--") + "元");
  // Sized to its text so the value stays just right of its caption.
  bankValueLabel_->sizeToFit();
}

void KTDCalculateViewController::fitFundValue() {
  // Long incomes shrink to the label's width instead of being cut.
  const double width = fundValueLabel_->frame().size.width;
  double size = kValueFont.size;
  // Shrinks in 2-point steps from 50 down to a floor of 20, and keeps 20 even if the text still
  // overflows. If text 360 wide at 50 points scales evenly into the 327-wide label, it stops at
  // 44.
  while (size > 20 &&
         kit::TextMetrics::measure(fundValueLabel_->text(), kit::Font::named(kValueFont.family, size)).width > width) {
    size -= 2;
  }
  fundValueLabel_->setFont(kit::Font::named(kValueFont.family, size));
}

void KTDCalculateViewController::hideKeyBoard() {
  // Clears the highlight at once; the end-editing block queued by resigning finds no field editing
  // and calls the host's end callback.
  setHighlighted(false, false);
  if (moneyTextField_) moneyTextField_->resignFirstResponder();
  if (timeTextField_) timeTextField_->resignFirstResponder();
}

bool KTDCalculateViewController::gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) {
  // Before the view loads there are no boxes, so the host's gesture proceeds.
  if (!isViewLoaded()) return true;
  const auto point = recognizer.locationIn(contentView_.get());
  // Strict comparisons leave points on a box's border to the host's gesture.
  auto strictlyInside = [](const kit::Rect& r, kit::Point p) {
    return p.x > r.origin.x && p.x < r.maxX() && p.y > r.origin.y && p.y < r.maxY();
  };
  // Box frames are in contentView_'s coordinates, the same space the touch was located in.
  if (strictlyInside(moneyBox_->frame(), point)) {
    moneyTextField_->becomeFirstResponder();
    // Returning false stops the host's tap from also handling this touch.
    return false;
  }
  if (strictlyInside(timeBox_->frame(), point)) {
    timeTextField_->becomeFirstResponder();
    return false;
  }
  return true;
}

}  // namespace kestrova
