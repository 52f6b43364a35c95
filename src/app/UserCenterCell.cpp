/*
 * Lays out one user-centre row at fixed positions: the icon on the left, the title centred
 * vertically, the arrow near the screen's right edge, and a half-point line at the bottom of the
 * 50-point row.
 */
#include "app/UserCenterCell.h"

#include "kit/ui/Window.h"

namespace kestrova {

UserCenterCell::UserCenterCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier)
    : kit::TableViewCell(style, reuseIdentifier) {
  const double width = kit::mainScreenSize().width;
  setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
  setBackgroundColor(kit::Color::clear());

  iconView_ = std::make_shared<kit::ImageView>(kit::Rect(27, 13, 24, 24));
  iconView_->setContentMode(kit::ContentMode::Left);
  contentView()->addSubview(iconView_);

  // The text sits centred on the 50-point row.
  const double titleHeight = 20;
  // (50 − 20) / 2 = 15, so the title's top is at y 15.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(69, (cellHeight() - titleHeight) / 2, 124, titleHeight));
  titleLabel_->setFont(kit::Font::system(14));
  titleLabel_->setTextColor(kit::Color::hex(0x454545));
  titleLabel_->setBackgroundColor(kit::Color::clear());
  contentView()->addSubview(titleLabel_);

  // The x comes from the screen width, not the cell's: on a 320-point screen it is 239.5.
  arrowView_ = std::make_shared<kit::ImageView>(kit::Rect(width - 80.5, 19, 6.5, 12));
  arrowView_->setContentMode(kit::ContentMode::Center);
  arrowView_->setImage(std::make_shared<const kit::Image>(kit::Image::named("userCenter_cell_arrow")));
  contentView()->addSubview(arrowView_);

  // y 49.5 with height 0.5 puts the line on the row's last half point.
  separator_ = std::make_shared<kit::View>(kit::Rect(0, 49.5, width, 0.5));
  separator_->setBackgroundColor(kit::Color::hex(0xd6d6d6));
  contentView()->addSubview(separator_);
}

}  // namespace kestrova
