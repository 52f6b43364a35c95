/*
 * Draws one choice row 50 high: a grey product label on the left, a check mark hidden until the
 * row is chosen, and a thin bottom line. The constructor places the views for a 320-wide row, and
 * layoutSubviews refits them to the content width. That keeps the check 12 from the right edge and
 * ends the label 8 short of the check.
 */
#include "cards/MyCardSelectProductCell.h"

namespace kestrova {

namespace {
constexpr double kCheckSize = 16;
constexpr double kCheckRightMargin = 12;
}  // namespace

MyCardSelectProductCell::MyCardSelectProductCell(std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  setBackgroundColor(kit::Color::white());
  contentView()->setBackgroundColor(kit::Color::white());
  productLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 0, 240, cellheight()));
  productLabel_->setFont(kit::Font::system(15));
  productLabel_->setTextColor(kit::Color::white(0.2));
  productLabel_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
  // The check is centred vertically: (50 − 16) / 2 = 17.
  checkView_ = std::make_shared<kit::ImageView>(kit::Rect(0, (cellheight() - kCheckSize) / 2, kCheckSize, kCheckSize));
  checkView_->setImage(std::make_shared<const kit::Image>(kit::Image::named("address_checked")));
  checkView_->setHidden(true);
  bottomLine_ = std::make_shared<kit::View>(kit::Rect(0, cellheight() - 0.5, 320, 0.5));
  bottomLine_->setBackgroundColor(kit::Color::white(200.0 / 255));
  contentView()->addSubview(productLabel_);
  contentView()->addSubview(checkView_);
  contentView()->addSubview(bottomLine_);
}

void MyCardSelectProductCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width;
  // For a width of 320 the check starts at 320 − 12 − 16 = 292, which leaves the label 292 − 15 −
  // 8 = 269 wide.
  const double checkX = width - kCheckRightMargin - kCheckSize;
  checkView_->setFrame(kit::Rect(checkX, (cellheight() - kCheckSize) / 2, kCheckSize, kCheckSize));
  productLabel_->setFrame(kit::Rect(15, 0, checkX - 15 - 8, cellheight()));
  bottomLine_->setFrame(kit::Rect(0, cellheight() - 0.5, width, 0.5));
}

void MyCardSelectProductCell::setProductString(const std::string& text) { productLabel_->setText(text); }

// The check mark's visibility is itself the selection state that hasSelected reads back.
void MyCardSelectProductCell::setHasSelected(bool selected) { checkView_->setHidden(!selected); }

}  // namespace kestrova
