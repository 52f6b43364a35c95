/*
 * Lays out and draws the held-project cards. displayInfoForData measures the texts and works out
 * every frame for a given screen width once per holding; the content view's update only puts its
 * views at those frames and sets their texts, and draw adds the two divider lines. A tap on either
 * half goes from its button to the content view, from there through the content view's weak
 * delegate to the cell, and from the cell to the list's delegate, which the data source sets on
 * each cell it hands out.
 */
#include "crowdfund/mine/MyCrowfundCell.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

const kit::Color kOrange = rgb255(255, 114, 0);
const kit::Color kGrey102 = rgb255(102, 102, 102);

// Empty text measures as zero, so a missing pitch takes no height; otherwise the size is rounded
// up to whole points, with 1000 as the height limit.
kit::Size measure(const std::string& text, double fontSize, double width) {
  if (text.empty()) return {0, 0};
  auto size = kit::textSize(text, kit::Font::system(fontSize), {width, 1000}, kit::LineBreakMode::CharWrap);
  return {std::ceil(size.width), std::ceil(size.height)};
}

using crowdfundui::addLabel;

}  // namespace

// --- Layout ------------------------------------------------------------------------------------------

int32_t MyCrowfundCell::consumerRightCount(const CrowdFundProjectAsset& asset) {
  // Widened first: a hostile pair of counts must not overflow into a large positive number.
  const int64_t rest = static_cast<int64_t>(asset.elementCount) - asset.bonusCount;
  // E.g. 7 rights with 2 badges give 5; 2 rights with 7 badges give 0; anything above INT32_MAX is
  // capped there.
  return rest < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(rest, INT32_MAX));
}

std::shared_ptr<MyCrowfundDisplayInfo> MyCrowfundCell::displayInfoForData(const CrowdFundProjectAsset& asset,
                                                                          double W) {
  auto info = std::make_shared<MyCrowfundDisplayInfo>();
  // The height of one 14-point line is the unit of the pitch cap; D, the pitch height, is 0 for an
  // empty or missing pitch, and every frame below the pitch is moved down by it.
  const double line = measure("一行", 14, W - 45).height;
  const std::string desc = asset.project ? asset.project->desc : std::string();
  const double D = std::min(measure(desc, 14, W - 45).height, 4 * line);
  // The card is inset 10 on each side, so half is its midpoint: on a 375-wide screen half is
  // 177.5.
  const double half = (W - 20) / 2;
  const kit::Size bonusTitle = measure(MyCrowfundContentView::kBonusTitle, 14, half);
  const kit::Size elementTitle = measure(MyCrowfundContentView::kElementTitle, 14, half);
  const kit::Size bonusCount = measure(std::to_string(asset.bonusCount), 24, half);
  const kit::Size elementCount = measure(std::to_string(consumerRightCount(asset)), 24, half);

  info->setCellClass(BaseCell::cellClassOf<MyCrowfundCell>());
  // The card is 145.5 + D tall and the cell 10 more, which leaves a 10-point gap under each card;
  // with D = 0 the cell is 155.5.
  info->setContentViewFrame({10, 0, W - 20, 145.5 + D});
  info->setCellHeight(155.5 + D);
  info->titleFrame = {10, 13, 190, 15};
  // In card coordinates the tag's right edge is at W - 30, 10 inside the card's width of W - 20.
  info->progressLabelFrame = {W - 105, 11, 75, 22};
  info->descFrame = {10, 43, W - 45, D};
  info->progressFrame = {10, 58 + D, W - 40, 7};
  info->horLineFrame = {0, 80 + D, W - 20, 0.5};
  // The vertical divider and the two buttons split the 65-point strip below the horizontal line at
  // half: badges on the left, consumer rights on the right.
  info->verLineFrame = {half, 80.5 + D, 0.5, 65};
  info->bounsTitleFrame = {10, 92.5 + D, bonusTitle.width, bonusTitle.height};
  // Each count sits 2 points under its title.
  info->bounsDetailFrame = {10, 94.5 + D + bonusTitle.height, bonusCount.width, bonusCount.height};
  info->bounsButtonFrame = {0, 80.5 + D, half, 65};
  info->elementTitleFrame = {half + 10, 92.5 + D, elementTitle.width, elementTitle.height};
  // Both counts sit under the badge title's height.
  info->elementDetailFrame = {half + 10, 94.5 + D + bonusTitle.height, elementCount.width, elementCount.height};
  info->elementButtonFrame = {half, 80.5 + D, half, 65};
  return info;
}

// --- Card --------------------------------------------------------------------------------------------

MyCrowfundContentView::~MyCrowfundContentView() {
  if (bounsButton_) bounsButton_->removeAction(bounsAction_);
  if (elementButton_) elementButton_->removeAction(elementAction_);
}

void MyCrowfundContentView::initSubviews() {
  setBackgroundColor(kit::Color::white());
  setCornerRadius(2);
  setClipsToBounds(true);
  setBorderWidth(0.5);
  setBorderColor(rgb255(225, 225, 225));

  statusImageView_ = std::make_shared<kit::ImageView>();
  addSubview(statusImageView_);
  statusLabel_ = addLabel(*this, 12, kit::Color::white());
  statusLabel_->setTextAlignment(kit::TextAlignment::Center);
  titleLabel_ = addLabel(*this, 15, rgb255(49, 49, 49));
  titleLabel_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
  descLabel_ = addLabel(*this, 14, kGrey102);
  descLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  descLabel_->setNumberOfLines(0);

  progressTrack_ = std::make_shared<kit::View>();
  progressTrack_->setBackgroundColor(rgb255(235, 235, 235));
  progressTrack_->setCornerRadius(3.5);
  progressTrack_->setClipsToBounds(true);
  addSubview(progressTrack_);
  progressBar_ = std::make_shared<kit::View>();
  progressBar_->setBackgroundColor(kOrange);
  progressBar_->setCornerRadius(3.5);
  progressTrack_->addSubview(progressBar_);

  // Builds one half's button: a stretched pressed background when that image loads, the tap bound
  // to the given member function, and the action id written back through id for the destructor.
  auto makeButton = [this](kit::Control::ActionId& id, void (MyCrowfundContentView::*action)()) {
    auto button = std::make_shared<kit::Button>();
    if (auto pressed = crowdfundui::stretchedFile("bg_focus_cardsquare.png")) {
      button->setBackgroundImage(pressed, kit::controlstate::Highlighted);
    }
    // Removed in the destructor, so the button never calls into a view that is gone.
    id = button->addAction(kit::ControlEvent::TouchUpInside, [this, action](kit::Control&) { (this->*action)(); });
    addSubview(button);
    return button;
  };
  bounsButton_ = makeButton(bounsAction_, &MyCrowfundContentView::clickBouns);
  elementButton_ = makeButton(elementAction_, &MyCrowfundContentView::clickElement);

  bounsTitleLabel_ = addLabel(*this, 14, kGrey102);
  bounsTitleLabel_->setText(kBonusTitle);
  bounsDetailLabel_ = addLabel(*this, 24, kOrange);
  elementTitleLabel_ = addLabel(*this, 14, kGrey102);
  elementTitleLabel_->setText(kElementTitle);
  elementDetailLabel_ = addLabel(*this, 24, kOrange);
  // The halves' texts are shown over the buttons but leave the taps to them.
  for (auto* label : {bounsTitleLabel_.get(), bounsDetailLabel_.get(), elementTitleLabel_.get(),
                      elementDetailLabel_.get()}) {
    label->setUserInteractionEnabled(false);
  }
}

void MyCrowfundContentView::update() {
  // Does nothing unless the data is a non-null project asset and a card layout is set. A holding
  // without a project is shown from a default-built project, so its texts are that project's
  // defaults.
  const auto* row = std::any_cast<std::shared_ptr<CrowdFundProjectAsset>>(&data());
  auto info = displayInfoAs<MyCrowfundDisplayInfo>();
  if (!row || !*row || !info) return;
  const CrowdFundProjectAsset& asset = **row;
  const CrowdFundProject empty;
  const CrowdFundProject& project = asset.project ? *asset.project : empty;

  // The tag image and its label share one frame, so the status text sits on the tag.
  statusImageView_->setFrame(info->progressLabelFrame);
  statusImageView_->setImage(crowdfundui::stretchedFile(crowdfundui::statusTagImageName(asset.crowdFundStatus())));
  statusLabel_->setFrame(info->progressLabelFrame);
  statusLabel_->setText(project.statusDescription());
  titleLabel_->setFrame(info->titleFrame);
  titleLabel_->setText(project.name);
  descLabel_->setFrame(info->descFrame);
  descLabel_->setText(project.desc);
  progressTrack_->setFrame(info->progressFrame);
  // progress is read as a percentage and held to 0..1: 45 fills 45% of the track, 150 fills all of
  // it, and a negative value leaves the bar empty.
  const double share = std::clamp(static_cast<double>(project.progress) / 100.0, 0.0, 1.0);
  progressBar_->setFrame({0, 0, info->progressFrame.width() * (std::isfinite(share) ? share : 0.0),
                          info->progressFrame.height()});
  bounsButton_->setFrame(info->bounsButtonFrame);
  elementButton_->setFrame(info->elementButtonFrame);
  bounsTitleLabel_->setFrame(info->bounsTitleFrame);
  elementTitleLabel_->setFrame(info->elementTitleFrame);
  bounsDetailLabel_->setFrame(info->bounsDetailFrame);
  bounsDetailLabel_->setText(std::to_string(asset.bonusCount));
  elementDetailLabel_->setFrame(info->elementDetailFrame);
  // The same clamped count the layout measured, so the text fits its frame.
  elementDetailLabel_->setText(std::to_string(MyCrowfundCell::consumerRightCount(asset)));
  setNeedsDisplay();
}

void MyCrowfundContentView::draw(kit::GraphicsContext& context) {
  CellContentView::draw(context);
  auto info = displayInfoAs<MyCrowfundDisplayInfo>();
  if (!info) return;
  // The two lines are filled at the layout's frames, darker while the card is highlighted; without
  // a layout only the base drawing happens.
  context.setFillColor(hilighted() ? rgb255(201, 201, 201) : rgb255(225, 225, 225));
  context.fillRect(info->verLineFrame);
  context.fillRect(info->horLineFrame);
}

void MyCrowfundContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  setBackgroundColor(hilighted ? rgb255(227, 227, 227) : kit::Color::white());
  // The redraw makes draw pick the divider colour that goes with the new highlight state.
  setNeedsDisplay();
}

void MyCrowfundContentView::clickBouns() {
  if (auto d = delegate.lock()) d->clickBouns();
}

void MyCrowfundContentView::clickElement() {
  if (auto d = delegate.lock()) d->clickElement();
}

// --- Cell and data source ------------------------------------------------------------------------------

MyCrowfundCell::MyCrowfundCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  // The cell itself is clear and has no selection look; the card shows the highlight in
  // setHilighted.
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

BaseCell::ContentViewClass MyCrowfundCell::contentViewClass() const {
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<MyCrowfundContentView>(frame);
  };
}

void MyCrowfundCell::initContentView() {
  BaseCell::initContentView();
  // Runs after the base has built the content view. The view holds the cell weakly, so it does not
  // keep the cell alive; shared_from_this requires the cell to be owned by a shared_ptr by the
  // time this runs.
  if (auto content = std::dynamic_pointer_cast<MyCrowfundContentView>(cellContentView())) {
    content->delegate = std::dynamic_pointer_cast<MyCrowfundCell>(shared_from_this());
  }
}

void MyCrowfundCell::clickBouns() {
  // Passes the cell itself so the list can tell which card was tapped; nothing happens when no
  // delegate is set or it is gone.
  if (auto d = delegate.lock()) d->clickBounsBy(*this);
}

void MyCrowfundCell::clickElement() {
  if (auto d = delegate.lock()) d->clickElementBy(*this);
}

std::shared_ptr<CellDisplayInfo> MyCrowfundDataSource::displayInfoForItem(const Row& item) {
  if (!item) return nullptr;
  // Null rows get no layout; every layout is worked out for the main screen's width.
  return MyCrowfundCell::displayInfoForData(*item, kit::mainScreenSize().width);
}

std::shared_ptr<kit::TableViewCell> MyCrowfundDataSource::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  auto cell = BaseDataSource::cellForRow(tableView, indexPath);
  // Each card handed out, new or reused, gets this source's delegate again, so a reused card
  // reports to this source's delegate.
  if (auto card = std::dynamic_pointer_cast<MyCrowfundCell>(cell)) card->delegate = cellDelegate;
  return cell;
}

}  // namespace kestrova
