/*
 * Builds the home screen's crowdfunding cards. displayInfoForData measures every frame of a card
 * once, from the width and the wrapped height of the project's name, and the data source calls it
 * per row with the main screen's width. The cell gives the table a factory for
 * HomeCrowfundContentView. Its initSubviews creates the views once, and update places them in the
 * stored frames and fills them from the project. setHilighted recolours the background and the
 * separator lines.
 */
#include "products/HomeCrowfundCell.h"

#include <cmath>

#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"
#include "ui/CrowFundProgressView.h"

namespace kestrova {

namespace {

// Maps a 0–255 level to a white component, e.g. 49 gives about 0.19.
kit::Color grey(int level) { return kit::Color::white(level / 255.0); }
const kit::Color kOrange = kit::Color::rgba(1.0, 0.447, 0);
const kit::Color kDarkText = grey(49);
const kit::Color kLightText = grey(165);

std::shared_ptr<kit::Label> label(double size, const kit::Color& color) {
  auto l = std::make_shared<kit::Label>();
  l->setFont(kit::Font::system(size));
  l->setTextColor(color);
  return l;
}

// Height of the text in the 15-point system font wrapped to `width`, rounded up. Empty text gives
// 0, which takes the one-line branch below.
double lineHeight(const std::string& text, double width) {
  if (text.empty()) return 0;
  return std::ceil(kit::TextMetrics::measure(text, kit::Font::system(15), width).height);
}

// Keeps x and width and extends the rect up and down by `by`. For example, {10, 100, 200, 21}
// grown by 3 is {10, 97, 200, 27}, giving the labels room beyond their measured frames.
kit::Rect grown(const kit::Rect& r, double by) { return {r.x(), r.y() - by, r.width(), r.height() + 2 * by}; }

}  // namespace

std::shared_ptr<HomeCrowfundDisplayInfo> HomeCrowfundCell::displayInfoForData(const CrowdFundProject& project,
                                                                             double w) {
  auto info = std::make_shared<HomeCrowfundDisplayInfo>();
  // The picture keeps a 320:180 shape: 320 wide gives 180, 375 wide gives 210.9375.
  const double imgH = w / 320 * 180;
  // Measured 1000 wide so the sample never wraps, which gives the height of one line.
  const double line = lineHeight("一行", 1000);
  // The name wraps within w - 105, clear of the status tag placed at w - 85.
  const double nameH = lineHeight(project.name, std::floor(w - 105));
  // One line keeps 15 points; every further line adds its height.
  const double titleH = nameH <= line ? 15 : nameH - line + 15;
  // With w = 320 and a one-line name: progressY = 180 + 15 + 15 + 15 = 225, a = 243, the content
  // view is 302 tall and the cell 312.
  const double progressY = imgH + 15 + titleH + 15;
  const double a = progressY + 18;
  info->setCellClass(BaseCell::cellClassOf<HomeCrowfundCell>());
  // The cell height is 10 more than the content view's bottom (10 + a + 59), so a 10-point gap
  // stays above each card.
  info->setContentViewFrame({0, 10, w, a + 59});
  info->setCellHeight(a + 69);
  info->imageFrame = {0, 0, w, imgH};
  info->titleFrame = {10, imgH + 15, w - 105, titleH};
  info->progressLabelFrame = {w - 85, imgH + 11, 75, 22};
  info->progressFrame = {10, progressY, w - 20, 7};
  // Money takes the left half, time and supports a quarter each. The vertical lines sit 15.5
  // points left of the second and third columns.
  info->moneyFrame = {10, a, w / 2 - 25, 21};
  info->moneyTitleFrame = {10, a + 31, w / 2 - 25, 12};
  info->timeFrame = {w / 2, a, w / 4 - 15, 21};
  info->timeTitleFrame = {w / 2, a + 31, w / 4 - 15, 12};
  info->supportFrame = {3 * w / 4, a, w / 4 - 15, 21};
  info->supportTitleFrame = {3 * w / 4, a + 31, w / 4 - 15, 12};
  info->verLineFrameOnLeft = {w / 2 - 15.5, a + 6, 0.5, 36};
  info->verLineFrameOnRight = {3 * w / 4 - 15.5, a + 6, 0.5, 36};
  info->horLineFrameOnTop = {0, 0, w, 0.5};
  // Occupies the last half point of the content view's height of a + 59.
  info->horLineFrameOnBottom = {0, a + 58.5, w, 0.5};
  return info;
}

std::shared_ptr<CellDisplayInfo> HomeCrowfundDataSource::displayInfoForItem(const Row& item) {
  // A null row gets no display info.
  if (!item) return nullptr;
  return HomeCrowfundCell::displayInfoForData(*item, kit::mainScreenSize().width);
}

HomeCrowfundCell::HomeCrowfundCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

BaseCell::ContentViewClass HomeCrowfundCell::contentViewClass() const {
  // Returns a factory rather than a view; the base cell makes the content view at the frame it
  // chooses.
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<HomeCrowfundContentView>(frame);
  };
}

void HomeCrowfundContentView::initSubviews() {
  setBackgroundColor(kit::Color::white());
  imageView_ = std::make_shared<kit::ImageView>();
  imageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setBackgroundColor(grey(60));
  addSubview(imageView_);
  topLineView_ = std::make_shared<kit::View>();
  topLineView_->setBackgroundColor(grey(231));
  addSubview(topLineView_);
  statusImageView_ = std::make_shared<kit::ImageView>();
  statusImageView_->setCornerRadius(3);
  addSubview(statusImageView_);
  statusLabel_ = label(12, kit::Color::white());
  statusLabel_->setTextAlignment(kit::TextAlignment::Center);
  addSubview(statusLabel_);
  progressView_ = std::make_shared<CrowFundProgressView>(kit::Rect(0, 0, 100, 7));
  addSubview(progressView_);
  auto add = [this](double size, const kit::Color& color) {
    auto l = label(size, color);
    l->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    addSubview(l);
    return l;
  };
  titleLabel_ = add(15, kDarkText);
  moneyLabel_ = add(24, kOrange);
  timeLabel_ = add(24, kOrange);
  supportLabel_ = add(24, kOrange);
  moneyTitleLabel_ = add(12, kLightText);
  moneyTitleLabel_->setText("已筹集（元）");
  timeTitleLabel_ = add(12, kLightText);
  timeTitleLabel_->setText("剩余（天）");
  supportTitleLabel_ = add(12, kLightText);
  supportTitleLabel_->setText("支持（人）");
  leftLine_ = std::make_shared<kit::View>();
  rightLine_ = std::make_shared<kit::View>();
  bottomLine_ = std::make_shared<kit::View>();
  for (auto* line : {&leftLine_, &rightLine_, &bottomLine_}) addSubview(*line);
  // Colours the background and lines, so it needs the views created above.
  setHilighted(false);
}

void HomeCrowfundContentView::update() {
  auto info = displayInfoAs<HomeCrowfundDisplayInfo>();
  // any_cast on a pointer yields null when the data holds another type. Then, or with no info or a
  // null project, update leaves the views as they were.
  const auto* project = std::any_cast<std::shared_ptr<CrowdFundProject>>(&data());
  if (!info || !project || !*project) return;
  const CrowdFundProject& p = **project;
  imageView_->setFrame(info->imageFrame);
  // The picture comes from the project id, with img_movie.png shown until it loads.
  imageLoader_.load(imageView_, projectPictureAddress(p.projectId), kit::imageNamed("img_movie.png"));
  statusImageView_->setFrame(info->progressLabelFrame);
  // Tag image and label share one frame, so the status text sits on the coloured tag.
  statusLabel_->setFrame(info->progressLabelFrame);
  statusLabel_->setText(p.statusDescription());
  progressView_->setFrame(info->progressFrame);
  // progress is a percentage: 45 fills the bar to 0.45.
  progressView_->setProgress(p.progress / 100);
  topLineView_->setFrame(info->horLineFrameOnTop);
  const uint32_t status = p.crowdFundStatus();
  statusImageView_->setImage(projectStatusTagBackground(status));
  statusImageView_->setBackgroundColor(projectStatusTagColor(status));
  titleLabel_->setFrame(grown(info->titleFrame, 2));
  titleLabel_->setText(p.name);
  moneyLabel_->setFrame(grown(info->moneyFrame, 3));
  moneyLabel_->setText(p.soldAmountString());
  supportLabel_->setFrame(grown(info->supportFrame, 2));
  supportLabel_->setText(p.supportCountString());
  timeLabel_->setFrame(grown(info->timeFrame, 2));
  timeLabel_->setText(p.remainDayString());
  moneyTitleLabel_->setFrame(info->moneyTitleFrame);
  timeTitleLabel_->setFrame(info->timeTitleFrame);
  supportTitleLabel_->setFrame(info->supportTitleFrame);
  leftLine_->setFrame(info->verLineFrameOnLeft);
  rightLine_->setFrame(info->verLineFrameOnRight);
  bottomLine_->setFrame(info->horLineFrameOnBottom);
}

void HomeCrowfundContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  // Highlighting darkens the background to 217 and every line to 201. Unhighlighted, the bottom
  // line is 216 and the others 231.
  setBackgroundColor(hilighted ? grey(217) : kit::Color::white());
  topLineView_->setBackgroundColor(hilighted ? grey(201) : grey(231));
  leftLine_->setBackgroundColor(hilighted ? grey(201) : grey(231));
  rightLine_->setBackgroundColor(hilighted ? grey(201) : grey(231));
  bottomLine_->setBackgroundColor(hilighted ? grey(201) : grey(216));
}

}  // namespace kestrova
