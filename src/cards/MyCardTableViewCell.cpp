/*
 * Fills a 44-high card row from its public fields. updateCell loads the bank logo, sizes and
 * vertically centres the name and the card number, then draws the separators from sepratorState.
 * Set bankName, bankCode, cardNum and sepratorState before calling updateCell. The views are
 * placed for a 320-wide row.
 */
#include "cards/MyCardTableViewCell.h"

#include <cmath>

#include "api/ApiHosts.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {
constexpr double kScreenWidth = 320;
const kit::Color kTextGrey = kit::Color::white(49.0 / 255);
const kit::Color kLineGrey = kit::Color::white(200.0 / 255);
}  // namespace

MyCardTableViewCell::MyCardTableViewCell(std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  contentView()->setBackgroundColor(kit::Color::white());
  logoView_ = std::make_shared<kit::ImageView>(kit::Rect(15, 9, 26, 26));
  bankNameLabel_ = std::make_shared<kit::Label>(kit::Rect(56, 0, 0, 0));
  cardNumLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 0, 0, 0));
  for (const auto& label : {bankNameLabel_, cardNumLabel_}) {
    label->setFont(kit::Font::system(15));
    label->setTextColor(kTextGrey);
    label->setBackgroundColor(kit::Color::clear());
  }
  checkView_ = std::make_shared<kit::ImageView>(kit::Rect(kScreenWidth - 15 - 16, 14, 16, 16));
  checkView_->setImage(std::make_shared<const kit::Image>(kit::Image::named("address_checked")));
  checkView_->setHidden(true);
  topLine_ = std::make_shared<kit::View>(kit::Rect(0, 0, kScreenWidth, 0.5));
  bottomLine_ = std::make_shared<kit::View>(kit::Rect(0, 43.5, kScreenWidth, 0.5));
  for (const auto& line : {topLine_, bottomLine_}) {
    line->setBackgroundColor(kLineGrey);
    // Both lines start hidden, and drawSeprator shows each one according to its flag.
    line->setHidden(true);
  }
  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{
           logoView_, bankNameLabel_, cardNumLabel_, checkView_, topLine_, bottomLine_}) {
    contentView()->addSubview(view);
  }
}

unsigned MyCardTableViewCell::sepratorStateFor(int row, int count) {
  // Row 0 gets 2 (top line) and any other row gets 1 (no top line); the last row gets 8 (full
  // bottom line) and any other row gets 4 (inset bottom line). For 3 rows, row 1 gives 1 | 4 = 5,
  // and a single row gives 2 | 8 = 10.
  return (row == 0 ? 2u : 1u) | (row == count - 1 ? 8u : 4u);
}

void MyCardTableViewCell::updateCell() {
  // img_bank is passed as the placeholder for the logo, which is fetched by bank code.
  logoLoader_.load(logoView_, resourceBaseAddress() + "/bank/ic_" + bankCode + ".png",
                   std::make_shared<const kit::Image>(kit::Image::named("img_bank")));
  bankNameLabel_->setText(bankName);
  auto size = bankNameLabel_->sizeThatFits({kScreenWidth, 44});
  // The name is centred in 44 and rounded up, so a name 18 high sits at y = 13.
  bankNameLabel_->setFrame(kit::Rect(56, std::ceil((44 - size.height) / 2), size.width, size.height));
  cardNumLabel_->setText(cardNum);
  cardNumLabel_->setHidden(cardNum.empty());
  if (!cardNum.empty()) {
    auto numberSize = cardNumLabel_->sizeThatFits({kScreenWidth, 44});
    // The number starts 30 past the right end of the name, so its place depends on the name's
    // measured width.
    cardNumLabel_->setFrame(kit::Rect(56 + size.width + 30, std::ceil((44 - numberSize.height) / 2),
                                      numberSize.width, numberSize.height));
  }
  drawSeprator();
}

void MyCardTableViewCell::drawSeprator() {
  // Bits 1 and 2 hide and show the top line, while 4 and 8 give an inset bottom line from x = 56
  // or a full-width one. If both bits of a pair are set, the later check wins.
  if (sepratorState & 1u) topLine_->setHidden(true);
  if (sepratorState & 2u) topLine_->setHidden(false);
  if (sepratorState & 4u) {
    bottomLine_->setHidden(false);
    bottomLine_->setFrame(kit::Rect(56, 43.5, kScreenWidth - 56, 0.5));
  }
  if (sepratorState & 8u) {
    bottomLine_->setHidden(false);
    bottomLine_->setFrame(kit::Rect(0, 43.5, kScreenWidth, 0.5));
  }
}

void MyCardTableViewCell::setSelectCell(bool selected) { checkView_->setHidden(!selected); }

}  // namespace kestrova
