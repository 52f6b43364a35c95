/*
 * Adds a right-edge arrow to the fund lists' income and transaction rows. After each base layout
 * pass, the amount and state labels are moved in beside the arrow. Both cell types share the same
 * two helpers.
 */
#include "crowdfund/mine/CrowdFundDetailCells.h"

namespace kestrova {

namespace {

std::shared_ptr<kit::ImageView> makeIndicator(kit::View& content) {
  auto arrow = std::make_shared<kit::ImageView>(std::make_shared<const kit::Image>(kit::Image::named("more_right_image")));
  content.addSubview(arrow);
  return arrow;
}

// The amount and the state end 25 points from the right edge, the arrow 10 points from it.
void placeBesideArrow(kit::View& content, kit::View& amount, kit::View& status, kit::ImageView& arrow) {
  const double right = content.bounds().size.width;
  // Each label keeps its width and vertical position; only x changes. With a row width of 320 and
  // an 80-point label, x is 215, so the label ends at 295.
  for (kit::View* label : {&amount, &status}) {
    auto frame = label->frame();
    frame.origin.x = right - 25 - frame.size.width;
    label->setFrame(frame);
  }
  const kit::Size size = arrow.frame().size;
  // The arrow is centred vertically: an 8 by 13 arrow in a 320 by 60 row lands at x 302, y 23.5.
  arrow.setFrame({right - 10 - size.width, (content.bounds().size.height - size.height) / 2, size.width, size.height});
}

}  // namespace

CrowdFundIncomeDetailCell::CrowdFundIncomeDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : KTIncomeDetailCell(style, std::move(reuseIdentifier)) {
  indicatorView_ = makeIndicator(*contentView());
}

void CrowdFundIncomeDetailCell::layoutSubviews() {
  // The base layout runs first and the move then overrides its label positions; in the reverse
  // order the base layout would undo the move.
  KTIncomeDetailCell::layoutSubviews();
  placeBesideArrow(*contentView(), *amountLabel(), *statusLabel(), *indicatorView_);
}

CrowdFundBuyDetailCell::CrowdFundBuyDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : KTBuyDetailCell(style, std::move(reuseIdentifier)) {
  indicatorView_ = makeIndicator(*contentView());
}

void CrowdFundBuyDetailCell::layoutSubviews() {
  KTBuyDetailCell::layoutSubviews();
  placeBesideArrow(*contentView(), *amountLabel(), *statusLabel(), *indicatorView_);
}

}  // namespace kestrova
