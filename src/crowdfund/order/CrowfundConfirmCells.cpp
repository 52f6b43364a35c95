/*
 * Builds and lays out three order-form rows: a wrapping description row sized by measuring its
 * text, a title and value row whose hairlines follow a bitmask, and a share stepper. The stepper
 * cell keeps its own count and holds it between 1 and limit() through its buttons and its text
 * field's delegate calls. It reports every accepted change to a weakly held delegate. All frames
 * come from the main screen width, read when a cell is built or updated, rather than from the
 * cell's own bounds, so every row assumes full screen width.
 */
#include "crowdfund/order/CrowfundConfirmCells.h"

#include <cctype>
#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"

namespace kestrova {

namespace {

// Shared color for every hairline that hairline() builds.
const kit::Color kHairline = kit::Color::white(0.784);

// A plain view filled with the hairline color; callers give its frame now or set one later.
std::shared_ptr<kit::View> hairline(const kit::Rect& frame) {
  auto line = std::make_shared<kit::View>(frame);
  line->setBackgroundColor(kHairline);
  return line;
}

// The leading integer of a text, as a count field reads it: 0 when there is none.
int64_t leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // A sign is taken only right after the leading whitespace, and only "-" negates, so "  -3x"
  // reads as -3 and "x3" reads as 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Tracing "12345678901": the value grows digit by digit to 1234567890, passes the cap, and the
    // loop stops there, so a long run still comes back far above any stepper limit.
    if (value > 1'000'000'000) break;  // far past any limit; stop before overflowing
  }
  return negative ? -value : value;
}

}  // namespace

// --- Package description --------------------------------------------------------------------------

CrowfundConfirmElementCell::CrowfundConfirmElementCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  descLabel_ = crowdfundui::label({}, 14, kit::Color::white(0.4));
  // Zero lines lets the label wrap to as many lines as heightForDesc allowed room for.
  descLabel_->setNumberOfLines(0);
  contentView()->addSubview(descLabel_);
  // Both hairlines start with an empty frame; updateView sizes them once the row height is known.
  topLine_ = hairline({});
  bottomLine_ = hairline({});
  contentView()->addSubview(topLine_);
  contentView()->addSubview(bottomLine_);
}

// Splits the text at each newline and measures every piece separately at the label's width, which
// is the screen width less 15 on each side. It rounds each piece up before summing, then adds 30
// for the top and bottom margins. An empty piece is measured as a space, so blank lines keep a
// line's height. For "a\n\nb", three pieces measuring 16.7 each count as 17 each, giving 51 + 30 =
// 81.
double CrowfundConfirmElementCell::heightForDesc(const std::string& desc, double s) {
  double height = 0;
  size_t start = 0;
  while (true) {
    const size_t at = desc.find('\n', start);
    const std::string line = desc.substr(start, at == std::string::npos ? std::string::npos : at - start);
    const std::string measuredLine = line.empty() ? " " : line;
    height += std::ceil(kit::TextMetrics::measure(measuredLine, kit::Font::system(14), {s - 30, 1000},
                                                  kit::LineBreakMode::WordWrap)
                            .height);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return height + 30;
}

void CrowfundConfirmElementCell::updateView(const std::string& desc) {
  const double s = kit::mainScreenSize().width;
  // An empty description is shown as a space, the same text heightForDesc measures for it.
  const std::string shown = desc.empty() ? " " : desc;
  const double h = heightForDesc(shown, s);
  descLabel_->setText(shown);
  // The label is inset 15 on every side, so it fills exactly the height the table got from
  // heightForDesc.
  descLabel_->setFrame({15, 15, s - 30, h - 30});
  topLine_->setFrame({0, 0, s, 0.5});
  // The bottom hairline occupies the last half point of the computed height.
  bottomLine_->setFrame({0, h - 0.5, s, 0.5});
}

// --- Title and value rows -------------------------------------------------------------------------

CrowfundConfirmDetailCell::CrowfundConfirmDetailCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Value1, reuseIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  setBackgroundColor(kit::Color::white());
  const double s = kit::mainScreenSize().width;
  // Title on the left half and value on the right half, each kept 15 from its outer screen edge,
  // in a 44-high row.
  titleLabel_ = crowdfundui::label({15, 0, s / 2 - 15, 44}, 14, crowdfundui::kDarkText);
  titleLabel_->setFont(kit::Font::boldSystem(14));
  valueLabel_ = crowdfundui::label({s / 2, 0, s / 2 - 15, 44}, 15, crowdfundui::kDarkText);
  valueLabel_->setTextAlignment(kit::TextAlignment::Right);
  contentView()->addSubview(titleLabel_);
  contentView()->addSubview(valueLabel_);
  topLineView_ = hairline({0, 0, s, 0.5});
  // Both hairlines start hidden; only drawSeprator shows them, according to the mask stored before
  // updateView.
  topLineView_->setHidden(true);
  bottomLineView_ = hairline({0, 43.5, s, 0.5});
  bottomLineView_->setHidden(true);
}

// Re-adding the hairlines moves them to the end of the subview list before the mask is applied.
// Call this after setSepratorState so a reused cell picks up its new mask.
void CrowfundConfirmDetailCell::updateView() {
  // Over the labels.
  topLineView_->removeFromSuperview();
  bottomLineView_->removeFromSuperview();
  contentView()->addSubview(topLineView_);
  contentView()->addSubview(bottomLineView_);
  drawSeprator();
}

void CrowfundConfirmDetailCell::drawSeprator() {
  // Bits are checked in ascending order, and a bit that is not set changes nothing. With a mask of
  // 0, a reused cell keeps its old hairline state, and no bit hides the bottom line once it is
  // shown. With bits 4 and 8 both set, 8 is checked last and leaves x at 0.
  if (sepratorState_ & kConfirmTopHidden) topLineView_->setHidden(true);
  if (sepratorState_ & kConfirmTopShown) topLineView_->setHidden(false);
  auto bottom = bottomLineView_->frame();
  if (sepratorState_ & kConfirmBottomInset) {
    bottomLineView_->setHidden(false);
    bottom.origin.x = 15;
  }
  if (sepratorState_ & kConfirmBottomFull) {
    bottomLineView_->setHidden(false);
    bottom.origin.x = 0;
  }
  // The frame is written back even when no bottom bit is set, keeping its previous position.
  bottomLineView_->setFrame(bottom);
}

// --- Share stepper --------------------------------------------------------------------------------

CrowfundConfirmCountCell::CrowfundConfirmCountCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Value1, reuseIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  setBackgroundColor(kit::Color::white());
  build();
}

void CrowfundConfirmCountCell::build() {
  const double s = kit::mainScreenSize().width;
  titleLabel_ = crowdfundui::label({15, 0, 120, 44}, 14, kit::Color::white(0.4));
  titleLabel_->setFont(kit::Font::boldSystem(14));
  contentView()->addSubview(titleLabel_);
  // The stepper at the right end: minus, the number, plus.
  stepperBack_ = std::make_shared<kit::ImageView>(crowdfundui::packageImage("img_jiajian.png"));
  // The stepper strip spans the 108 points that end 15 from the right edge. The minus button takes
  // its first 32, the field the next 44 and the plus button the last 32. On a 375-wide screen they
  // start at 252, 284 and 328.
  stepperBack_->setFrame({s - 15 - 108, 7, 108, 30});
  // Without the background image, the strip is drawn with a thin border and rounded corners
  // instead.
  if (!std::static_pointer_cast<kit::ImageView>(stepperBack_)->image()) {
    stepperBack_->setBorderWidth(0.5);
    stepperBack_->setBorderColor(kit::Color::white(0.8));
    stepperBack_->setCornerRadius(2);
  }
  contentView()->addSubview(stepperBack_);
  decreaseButton_ = std::make_shared<kit::Button>(kit::Rect{s - 15 - 108, 7, 32, 30});
  decreaseButton_->setImage(crowdfundui::packageImage("icon_subtract.png"));
  // Text titles stand in when the icons do not load.
  if (!decreaseButton_->currentImage()) decreaseButton_->setTitle("−");
  decreaseButton_->setTitleColor(kit::Color::white(0.4));
  increaseButton_ = std::make_shared<kit::Button>(kit::Rect{s - 15 - 32, 7, 32, 30});
  increaseButton_->setImage(crowdfundui::packageImage("icon_add.png"));
  if (!increaseButton_->currentImage()) increaseButton_->setTitle("+");
  increaseButton_->setTitleColor(kit::Color::white(0.4));
  countField_ = std::make_shared<kit::TextField>(kit::Rect{s - 15 - 76, 7, 44, 30});
  countField_->setTextAlignment(kit::TextAlignment::Center);
  countField_->setFont(kit::Font::system(15));
  countField_->setKeyboardType(kit::KeyboardType::NumberPad);
  contentView()->addSubview(decreaseButton_);
  contentView()->addSubview(countField_);
  contentView()->addSubview(increaseButton_);
  bottomLine_ = hairline({15, 43.5, s - 15, 0.5});
  contentView()->addSubview(bottomLine_);
}

void CrowfundConfirmCountCell::setTitle(const std::string& title) { titleLabel_->setText(title); }

void CrowfundConfirmCountCell::updateView() {
  // Any count below 1 is stored and shown as 1.
  if (count < 1) count = 1;
  countField_->setText(kit::stringWithFormat("%d", count));
  // shared_from_this needs the cell to be owned by a shared_ptr when this runs. The field takes
  // the cell as its delegate, and the buttons take it as their target.
  auto self = std::static_pointer_cast<CrowfundConfirmCountCell>(shared_from_this());
  countField_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  // Clearing the actions first keeps a reused cell from collecting an extra target on each update,
  // which would step more than once per tap.
  decreaseButton_->removeAllActions();
  decreaseButton_->addTarget(self, &CrowfundConfirmCountCell::clickDecreaseButton, kit::ControlEvent::TouchUpInside);
  increaseButton_->removeAllActions();
  increaseButton_->addTarget(self, &CrowfundConfirmCountCell::clickIncreaseButton, kit::ControlEvent::TouchUpInside);
}

int32_t CrowfundConfirmCountCell::limit() const {
  // maxCount 0 or 120000 gives 99999; maxCount 50 gives 50.
  return maxCount < 1 || maxCount > kLargestCount - 1 ? kLargestCount : maxCount;
}

std::string CrowfundConfirmCountCell::limitMessage() const {
  // The tip text, followed by the limit and a fixed unit suffix.
  return kit::stringWithFormat("%s%d份", maxTipStr.c_str(), limit());
}

void CrowfundConfirmCountCell::changed() {
  // The count is reported only while the delegate is alive; otherwise the change stays local to
  // the cell.
  if (auto d = delegate.lock()) d->changeCount(count);
}

void CrowfundConfirmCountCell::clickDecreaseButton() {
  // The count never goes below 1, and a tap at 1 reports nothing.
  if (count <= 1) return;
  --count;
  countField_->setText(kit::stringWithFormat("%d", count));
  changed();
}

void CrowfundConfirmCountCell::clickIncreaseButton() {
  // At the limit, a tap only shows the limit message; the count stays as it is.
  if (count >= limit()) return crowdfundui::checkToast(limitMessage());
  ++count;
  countField_->setText(kit::stringWithFormat("%d", count));
  changed();
}

void CrowfundConfirmCountCell::hideKeyBoard() { countField_->resignFirstResponder(); }

bool CrowfundConfirmCountCell::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                               const std::string& replacement) {
  // Reads the text the field would hold after the edit, with the range in UTF-16 units. With a
  // limit of 50 and "5" in the field, typing 1 proposes "51", which is refused with the message.
  const int64_t value = leadingInteger(kit::replaceUtf16Range(field.text(), range, replacement));
  if (value < 0 || value > limit()) {
    crowdfundui::checkToast(limitMessage());
    return false;
  }
  // A proposed 0, such as an emptied field, is allowed but leaves count and the delegate
  // untouched; textFieldDidEndEditing later restores at least 1.
  if (value > 0) {
    // The narrowing cast keeps the value, since it is at most limit() here.
    count = static_cast<int32_t>(value);
    changed();
  }
  return true;
}

void CrowfundConfirmCountCell::textFieldDidBeginEditing(kit::TextField&) {
  if (auto d = delegate.lock()) d->beginInputByCell(*this);
}

void CrowfundConfirmCountCell::textFieldDidEndEditing(kit::TextField& field) {
  // Normalizes what was left: empty or 0 becomes 1 and leading zeros drop, so "007" shows as 7.
  // The delegate hears the final count even if it did not change.
  const int64_t value = leadingInteger(field.text());
  count = static_cast<int32_t>(value < 1 ? 1 : value);
  field.setText(kit::stringWithFormat("%d", count));
  changed();
}

}  // namespace kestrova
