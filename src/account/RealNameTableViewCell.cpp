/*
 * Builds a 44-point white row with a grey hairline across its top and another along its bottom, a
 * 60-point grey title at x 15 and a lighter content label starting at x 120. setPlace decides
 * which hairlines a row shows from its position in its section.
 */
#include "account/RealNameTableViewCell.h"

#include "kit/ui/Font.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

constexpr double kHairline = 0.5;  // one pixel at scale 2
const kit::Color kLineColor = kit::Color::rgba(200 / 255.0, 200 / 255.0, 200 / 255.0);

std::shared_ptr<kit::Label> rowLabel(const kit::Rect& frame, const kit::Color& color) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(15));
  label->setTextColor(color);
  label->setTextAlignment(kit::TextAlignment::Left);
  label->setBackgroundColor(kit::Color::clear());
  label->setAutoresizingMask(kit::autoresizing::FlexibleTopMargin | kit::autoresizing::FlexibleBottomMargin);
  return label;
}

}  // namespace

RealNameTableViewCell::RealNameTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::Value1, kReuseIdentifier) {
  const double width = kit::mainScreenSize().width;
  setFrame(kit::Rect(0, 0, width, 44));
  contentView()->setBackgroundColor(kit::Color::white());
  topLine_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, kHairline));
  topLine_->setBackgroundColor(kLineColor);
  topLine_->setTag(kTopLineTag);
  contentView()->addSubview(topLine_);
  // The line sits at y 43.5, the last half point of the row. Its flexible top margin keeps it on
  // the bottom edge if the cell grows taller.
  bottomLine_ = std::make_shared<kit::View>(kit::Rect(15, 44 - kHairline, width, kHairline));
  bottomLine_->setBackgroundColor(kLineColor);
  bottomLine_->setTag(kBottomLineTag);
  bottomLine_->setAutoresizingMask(kit::autoresizing::FlexibleTopMargin);
  contentView()->addSubview(bottomLine_);

  // Both labels are 20 high and centred in the 44-point frame: (44 − 20) × 0.5 = 12.
  const double y = (frame().size.height - 20) * 0.5;
  titleLabel_ = rowLabel(kit::Rect(15, y, 60, 20), kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0));
  addSubview(titleLabel_);
  // The content runs from x 120 to 15 points short of the right edge.
  contentLabel_ = rowLabel(kit::Rect(15 + 60 + 45, y, width - 135, 20), kit::Color::rgba(165 / 255.0, 165 / 255.0, 165 / 255.0));
  addSubview(contentLabel_);
}

// Both lines are set on every call, so a reused cell loses whatever place its previous row gave
// it.
void RealNameTableViewCell::setPlace(bool firstInSection, bool lastInSection) {
  topLine_->setHidden(!firstInSection);
  kit::Rect frame = bottomLine_->frame();
  frame.origin.x = lastInSection ? 0 : 15;
  bottomLine_->setFrame(frame);
}

}  // namespace kestrova
