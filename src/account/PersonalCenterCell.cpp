/*
 * Builds the personal-centre row in code. The constructor lays out the title, the right-aligned
 * detail, the arrow and two hairlines for a 44-point row as wide as the main screen. The right
 * side shows either the detail text or the avatar: setDetailLabelText and setHeaderImage each show
 * one and hide the other, and the avatar view is made on first use. setPlace then sizes the row
 * and places the lines for its position in the section, so it belongs in every configuration of a
 * cell.
 */
#include "account/PersonalCenterCell.h"

#include "kit/ui/Font.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

constexpr double kHairline = 0.5;  // one pixel at scale 2
const kit::Color kLineColor = kit::Color::white(200 / 255.0);
// Keeps a view vertically centred when the row's height changes, as for the 60-point avatar row.
constexpr unsigned kCentred = kit::autoresizing::FlexibleTopMargin | kit::autoresizing::FlexibleBottomMargin;

}  // namespace

PersonalCenterCell::PersonalCenterCell() : kit::TableViewCell(kit::TableViewCellStyle::Value1, kReuseIdentifier) {
  const double screenWidth = kit::mainScreenSize().width;
  setFrame(kit::Rect(0, 0, screenWidth, 44));
  setBackgroundColor(kit::Color::white());
  contentView()->setBackgroundColor(kit::Color::white());
  const double height = frame().size.height;

  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(15, (height - 40) / 2, 90, 40));
  titleLabel_->setTextColor(kit::Color::white(0.4));
  titleLabel_->setFont(kit::Font::system(15));
  titleLabel_->setTextAlignment(kit::TextAlignment::Left);
  titleLabel_->setBackgroundColor(kit::Color::clear());
  titleLabel_->setAutoresizingMask(kCentred);
  contentView()->addSubview(titleLabel_);

  const double x = titleLabel_->frame().origin.x;
  // Starts 105 points right of the title, at x 120, and stops 35.5 points short of the right edge.
  // On a 375-point screen it spans 120 to 339.5, clear of the arrow at 354.5.
  detailLabel_ = std::make_shared<kit::Label>(kit::Rect(x + 105, (height - 40) / 2, frame().size.width - x - 140.5, 40));
  detailLabel_->setTextColor(kit::Color::white(165 / 255.0));
  detailLabel_->setFont(kit::Font::system(15));
  detailLabel_->setTextAlignment(kit::TextAlignment::Right);
  detailLabel_->setBackgroundColor(kit::Color::clear());
  detailLabel_->setAutoresizingMask(kCentred | kit::autoresizing::FlexibleLeftMargin);
  contentView()->addSubview(detailLabel_);

  moreImageView_ = std::make_shared<kit::ImageView>(kit::Rect(screenWidth - 20.5, (height - 10) / 2, 5.5, 10));
  moreImageView_->setImage(kit::imageNamed("more_right_image"));
  moreImageView_->setAutoresizingMask(kCentred);
  contentView()->addSubview(moreImageView_);

  topLine_ = std::make_shared<kit::View>(kit::Rect(0, 0, screenWidth, kHairline));
  topLine_->setBackgroundColor(kLineColor);
  contentView()->addSubview(topLine_);
  // Inset 15 from the left by default; setPlace moves it to 0 for the last row of a section.
  bottomLine_ = std::make_shared<kit::View>(kit::Rect(15, 44 - kHairline, screenWidth, kHairline));
  bottomLine_->setBackgroundColor(kLineColor);
  contentView()->addSubview(bottomLine_);
}

void PersonalCenterCell::setDetailLabelText(const std::string& text) {
  detailLabel_->setText(text);
  detailLabel_->setHidden(false);
  if (headerImageView_) headerImageView_->setHidden(true);
}

void PersonalCenterCell::setHeaderImage(kit::ImagePtr image) {
  if (!headerImageView_) {
    // 48 points square, 84 points from the right edge, and rounded into a circle by the 24 radius.
    // It is centred on the row height at creation and kept centred by its mask.
    headerImageView_ = std::make_shared<kit::ImageView>(
        kit::Rect(kit::mainScreenSize().width - 84, (frame().size.height - 48) / 2, 48, 48));
    headerImageView_->setAutoresizingMask(kCentred);
    headerImageView_->setBackgroundColor(kit::Color::clear());
    headerImageView_->setCornerRadius(24);
    headerImageView_->setClipsToBounds(true);
    headerImageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
    contentView()->addSubview(headerImageView_);
  }
  headerImageView_->setImage(image ? image : kit::imageNamed(kDefaultPortrait));
  headerImageView_->setHidden(false);
  detailLabel_->setHidden(true);
}

void PersonalCenterCell::setPlace(bool firstInSection, bool lastInSection, double rowHeight) {
  kit::Rect cellFrame = frame();
  // setFrame is skipped when the height already matches, so reused cells of the same height keep
  // their frame untouched.
  if (cellFrame.size.height != rowHeight) {
    cellFrame.size.height = rowHeight;
    setFrame(cellFrame);
  }
  topLine_->setHidden(!firstInSection);
  // Always on the row's bottom edge, spanning from 0 for the last row and from 15 otherwise.
  bottomLine_->setFrame(kit::Rect(lastInSection ? 0 : 15, rowHeight - kHairline, kit::mainScreenSize().width, kHairline));
}

}  // namespace kestrova
