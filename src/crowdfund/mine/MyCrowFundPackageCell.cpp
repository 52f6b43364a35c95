/*
 * Lays out one package card of a held project. heightForPackage adds fixed row heights to the
 * wrapped height of the brief, and update uses the same measure, so the row and the card agree.
 * The constructor builds every label, the divider and the link button once; update only sets
 * texts, colours and frames against the screen width. stateText splits packages into open and
 * blocked. An open package shows an orange price and the shares left; a blocked one shows a grey
 * price and puts its reason, in orange, where the shares left would be. Taps on the link button go
 * to onMore.
 */
#include "crowdfund/mine/MyCrowFundPackageCell.h"

#include <cmath>

#include "crowdfund/CrowdfundUI.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

const kit::Color kOrange = rgb255(255, 114, 0);
const kit::Color kGrey = rgb255(165, 165, 165);

// An empty brief takes no height. Otherwise the text is measured at 14 pt with character wrapping
// inside a 1000-point-high box, and the height is rounded up to a whole point.
double briefHeight(const std::string& brief, double width) {
  if (brief.empty()) return 0;
  return std::ceil(kit::textSize(brief, kit::Font::system(14), {width, 1000}, kit::LineBreakMode::CharWrap).height);
}

using crowdfundui::addLabel;

}  // namespace

// The checks run in order, so status 0 or 3 wins over sold out. For example, status 3 with
// remainCount 0 gives "已关闭", not "已售罄". The empty string means the package is open, and both
// update and the detail screen's purchase check rely on that.
std::string MyCrowFundPackageCell::stateText(const CrowdFundPackage& package) {
  if (package.status == 0) return "未开放";
  if (package.status == 3) return "已关闭";
  if (package.status == 2 || package.remainCount == 0) return "已售罄";
  return "";
}

// For example, an empty brief gives 10 + 44 + 20 + 24 + 12 + 0 + 47 = 157. The brief is measured
// at W - 40, the same width update gives briefLabel_.
double MyCrowFundPackageCell::heightForPackage(const CrowdFundPackage& package, double W) {
  // Price row 44, supporters 20, shares 24, the brief, the link row 37, margins.
  return 10 + 44 + 20 + 24 + 12 + briefHeight(package.brief, W - 40) + 47;
}

MyCrowFundPackageCell::MyCrowFundPackageCell()
    : kit::TableViewCell(kit::TableViewCellStyle::Default, kReuseIdentifier) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  card_ = std::make_shared<kit::View>();
  card_->setBackgroundColor(kit::Color::white());
  card_->setCornerRadius(2);
  card_->setBorderWidth(0.5);
  card_->setBorderColor(rgb255(225, 225, 225));
  card_->setUserInteractionEnabled(true);
  contentView()->addSubview(card_);
  priceLabel_ = addLabel(*card_, 24, kOrange);
  unitLabel_ = addLabel(*card_, 12, kGrey);
  unitLabel_->setText("元");
  nameLabel_ = addLabel(*card_, 15, rgb255(49, 49, 49));
  nameLabel_->setTextAlignment(kit::TextAlignment::Right);
  supportLabel_ = addLabel(*card_, 14, kGrey);
  totalLabel_ = addLabel(*card_, 14, kGrey);
  remainLabel_ = addLabel(*card_, 14, kGrey);
  briefLabel_ = addLabel(*card_, 14, kGrey);
  briefLabel_->setNumberOfLines(0);
  briefLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  line_ = std::make_shared<kit::View>();
  line_->setBackgroundColor(rgb255(225, 225, 225));
  card_->addSubview(line_);
  moreLabel_ = addLabel(*card_, 14, kit::Color::rgba(0, 0.541, 1));
  moreLabel_->setText("制片人权益章");
  moreLabel_->setTextAlignment(kit::TextAlignment::Right);
  moreButton_ = std::make_shared<kit::Button>();
  // Removed in the destructor, so the button never calls into a cell that is gone.
  moreAction_ = moreButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    if (onMore) onMore();
  });
  card_->addSubview(moreButton_);
}

MyCrowFundPackageCell::~MyCrowFundPackageCell() { moreButton_->removeAction(moreAction_); }

void MyCrowFundPackageCell::update(const CrowdFundPackage& package) {
  const double W = kit::mainScreenSize().width;
  const double cardWidth = W - 20;
  const double height = heightForPackage(package, W);
  // The card is inset 10 from the left and top and is 20 narrower than the screen. Its height is
  // the row height less 10, which leaves the top 10 as the gap between cards.
  card_->setFrame({10, 10, cardWidth, height - 10});
  const std::string state = stateText(package);
  const bool open = state.empty();

  priceLabel_->setText(package.priceString());
  priceLabel_->setTextColor(open ? kOrange : kGrey);
  priceLabel_->sizeToFit();
  priceLabel_->setFrame({10, 10, priceLabel_->frame().width(), 30});
  unitLabel_->sizeToFit();
  unitLabel_->setFrame({priceLabel_->frame().maxX() + 5, 22, unitLabel_->frame().width(), 14});
  nameLabel_->setText(package.name);
  // The name fills the space from 10 past the unit label to 10 short of the card's right edge,
  // right-aligned.
  nameLabel_->setFrame({unitLabel_->frame().maxX() + 10, 16, cardWidth - unitLabel_->frame().maxX() - 20, 20});
  line_->setFrame({10, 48, cardWidth - 20, 0.5});
  supportLabel_->setText(package.buyerCountString() + " 人已支持");
  supportLabel_->setFrame({10, 56, cardWidth - 20, 18});
  totalLabel_->setText("限额" + package.totalCountString() + "份");
  totalLabel_->setFrame({10, 80, cardWidth / 2 - 10, 18});
  // A blocked package shows its reason here instead of the shares left.
  remainLabel_->setText(open ? "剩余" + package.remainCountString() + "份" : state);
  remainLabel_->setTextColor(open ? kGrey : kOrange);
  remainLabel_->setFrame({cardWidth / 2 + 5, 80, cardWidth / 2 - 15, 18});
  // This is measured exactly as in heightForPackage, so the link row lands inside the card's
  // height.
  const double brief = briefHeight(package.brief, W - 40);
  briefLabel_->setText(package.brief);
  briefLabel_->setFrame({10, 110, W - 40, brief});
  moreLabel_->setFrame({cardWidth - 110, 110 + brief + 8, 100, 17});
  // The button is wider and taller than the link label (130 × 37 from the brief's bottom), so it
  // covers the whole link row as its tap target.
  moreButton_->setFrame({cardWidth - 130, 110 + brief, 130, 37});
}

}  // namespace kestrova
