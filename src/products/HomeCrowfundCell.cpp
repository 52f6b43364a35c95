#include "products/HomeCrowfundCell.h"

#include <algorithm>

#include "kit/ui/Window.h"

namespace kestrova {

namespace {

std::shared_ptr<kit::Label> label(kit::View& parent, kit::Rect frame, double size, kit::Color color) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setFont(kit::Font::system(size));
  l->setTextColor(color);
  parent.addSubview(l);
  return l;
}

}  // namespace

std::shared_ptr<CellDisplayInfo> HomeCrowfundDataSource::displayInfoForItem(const Row& item) {
  if (!item) return nullptr;
  auto info = std::make_shared<CellDisplayInfo>();
  info->setCellClass(BaseCell::cellClassOf<HomeCrowfundCell>());
  info->setCellHeight(HomeCrowfundCell::kCellHeight);
  info->setContentViewFrame({0, 10, kit::mainScreenSize().width, HomeCrowfundCell::kCellHeight - 10});
  return info;
}

HomeCrowfundCell::HomeCrowfundCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

BaseCell::ContentViewClass HomeCrowfundCell::contentViewClass() const {
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<HomeCrowfundContentView>(frame);
  };
}

void HomeCrowfundContentView::initSubviews() {
  setBackgroundColor(kit::Color::white());
  const double w = frame().size.width;
  nameLabel_ = label(*this, {15, 14, w - 110, 20}, 15, kit::Color::white(49 / 255.0));
  stateLabel_ = label(*this, {w - 95, 14, 80, 20}, 12, kit::Color::rgba(1.0, 0.447, 0));
  stateLabel_->setTextAlignment(kit::TextAlignment::Right);
  briefLabel_ = label(*this, {15, 40, w - 30, 18}, 13, kit::Color::white(153 / 255.0));
  track_ = std::make_shared<kit::View>(kit::Rect{15, 68, w - 30, 4});
  track_->setBackgroundColor(kit::Color::white(235 / 255.0));
  track_->setCornerRadius(2);
  addSubview(track_);
  bar_ = std::make_shared<kit::View>(kit::Rect{0, 0, 0, 4});
  bar_->setBackgroundColor(kit::Color::rgba(1.0, 0.447, 0));
  bar_->setCornerRadius(2);
  track_->addSubview(bar_);
  amountLabel_ = label(*this, {15, 80, w - 30, 18}, 12, kit::Color::white(102 / 255.0));
}

void HomeCrowfundContentView::update() {
  const auto* project = std::any_cast<std::shared_ptr<CrowdFundProject>>(&data());
  if (!project || !*project) return;
  const CrowdFundProject& p = **project;
  nameLabel_->setText(p.name);
  briefLabel_->setText(p.desc);
  stateLabel_->setText(p.statusDescription());
  const double share = std::clamp(static_cast<double>(p.progress) / 100.0, 0.0, 1.0);
  bar_->setFrame({0, 0, track_->frame().size.width * share, 4});
  amountLabel_->setText("已筹 " + p.soldAmountString() + " 元  ·  " + p.supportCountString() + " 人支持  ·  剩余 " +
                        p.remainDayString() + " 天");
}

}  // namespace kestrova
