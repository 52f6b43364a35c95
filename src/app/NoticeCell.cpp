/*
 * Lays out and draws the rows of the notice list. displayInfoForData turns one notice and the
 * screen width into a record of frames and a row height; the content view creates its subviews on
 * first update, then copies those frames and the notice's text onto them. Ad notices get a fixed
 * short layout without date, image, divider or check label. The data source gives the table its
 * header and footer and maps each row to its layout.
 */
#include "app/NoticeCell.h"

#include <cmath>

#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {
// Takes a 0–255 channel value, e.g. grey(239) is white at 239/255.
kit::Color grey(double value) { return kit::Color::white(value / 255); }
}  // namespace

// --- Layout ---------------------------------------------------------------------------------------

NoticeCell::NoticeCell(kit::TableViewCellStyle style, std::string identifier) : BaseCell(style, std::move(identifier)) {
  // The content view draws the pressed state itself.
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

BaseCell::ContentViewClass NoticeCell::contentViewClass() const {
  return [](const kit::Rect& frame) { return CellContentView::create<NoticeCellContentView>(frame); };
}

std::shared_ptr<NoticeCellDisplayInfo> NoticeCell::displayInfoForData(const NoticeItem& item) {
  const double w = kit::mainScreenSize().width;
  auto info = std::make_shared<NoticeCellDisplayInfo>();
  info->setTitleRect(kit::Rect(10, 13, w - 20, 16));
  info->setIconRect(kit::Rect(10, 13, 35, 35));
  double height = 0;
  double arrowY = 0;
  if (item.isAd()) {
    // Ads are a fixed 72 points; the date, image, line and check rects are never set for them.
    height = 72;
    info->setDescRect(kit::Rect(10, 36, w - 20, 12));
    arrowY = 24.5;
  } else {
    info->setDateRect(kit::Rect(10, 36, w - 20, 12));
    // Bottom of the date rect (36 + 12) when there is no image.
    double y = 48;
    if (!item.imageURL.empty()) {
      // Keeps a 300:78 ratio: w = 320 gives a 300 × 78 image from y 65 to 143.
      const kit::Rect image(10, 65, w - 20, (w - 20) * 78 / 300);
      info->setImageRect(image);
      y = image.maxY();
    }
    double h = 0;
    if (!item.desc.empty()) {
      // Measured with the label's own font at the floored text width and an unbounded height (the
      // largest float), then rounded up; an empty description takes no height.
      const kit::Size size = kit::textSize(item.desc, NoticeCellContentView::descFont(),
                                           kit::Size{std::floor(w - 20), 3.4028235e38});
      h = std::ceil(size.height);
    }
    const kit::Rect desc(10, y + 14, w - 20, h);
    info->setDescRect(desc);
    const kit::Rect line(10, desc.maxY() + 14, w - 20, 1.0 / kit::kMainScreenScale);
    info->setLineRect(line);
    const kit::Rect check(10, line.maxY() + 13, w - 20, 14);
    info->setCheckRect(check);
    arrowY = check.minY() + 2;
    height = check.maxY() + 14 + 10;
  }
  info->setArrowRect(kit::Rect(w - 16.5, arrowY, 6.5, 12));
  // The last 10 points are left out of the white background so the grey content view shows as a
  // gap between rows; the bottom line is the background's last half point.
  info->setBackgroundRect(kit::Rect(0, 0, w, height - 10));
  info->setHorLineFrameOnTop(kit::Rect(0, 0, w, 0.5));
  info->setHorLineFrameOnBottom(kit::Rect(0, height - 10.5, w, 0.5));
  info->setContentViewFrame(kit::Rect(0, 0, w, height));
  info->setCellClass(BaseCell::cellClassOf<NoticeCell>());
  info->setCellHeight(height);
  return info;
}

// --- Content view -----------------------------------------------------------------------------------

void NoticeCellContentView::initSubviews() {
  setBackgroundColor(grey(239));
  backgroundView_ = std::make_shared<kit::View>();
  backgroundView_->setBackgroundColor(kit::Color::white());
  titleLabel_ = std::make_shared<kit::Label>();
  titleLabel_->setFont(kit::Font::system(15));
  titleLabel_->setTextColor(grey(49));
  dateLabel_ = std::make_shared<kit::Label>();
  dateLabel_->setFont(descFont());
  dateLabel_->setTextColor(grey(165));
  descLabel_ = std::make_shared<kit::Label>();
  descLabel_->setFont(descFont());
  descLabel_->setNumberOfLines(0);
  descLabel_->setTextColor(grey(165));
  imageView_ = std::make_shared<kit::ImageView>();
  imageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  lineView_ = std::make_shared<kit::View>();
  lineView_->setBackgroundColor(grey(239));
  checkLabel_ = std::make_shared<kit::Label>();
  checkLabel_->setFont(titleLabel_->font());
  checkLabel_->setText(kCheckTitle);
  checkLabel_->setTextColor(kit::Color::white(0.4));
  arrowView_ = std::make_shared<kit::ImageView>();
  topLine_ = std::make_shared<kit::View>();
  topLine_->setBackgroundColor(grey(231));
  bottomLine_ = std::make_shared<kit::View>();
  bottomLine_->setBackgroundColor(grey(231));
  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{
           backgroundView_, titleLabel_, dateLabel_, descLabel_, imageView_, lineView_, checkLabel_, arrowView_,
           topLine_, bottomLine_}) {
    addSubview(view);
  }
}

void NoticeCellContentView::update() {
  // Subviews are made lazily; backgroundView_ marks that they exist.
  if (!backgroundView_) initSubviews();
  auto info = displayInfoAs<NoticeCellDisplayInfo>();
  // A row whose data is not a shared NoticeItem, or that has no layout of this type, is left as it
  // was.
  const auto* item = std::any_cast<std::shared_ptr<NoticeItem>>(&data());
  if (!info || !item || !*item) return;
  backgroundView_->setFrame(info->backgroundRect());
  titleLabel_->setFrame(info->titleRect());
  dateLabel_->setFrame(info->dateRect());
  descLabel_->setFrame(info->descRect());
  imageView_->setFrame(info->imageRect());
  lineView_->setFrame(info->lineRect());
  checkLabel_->setFrame(info->checkRect());
  arrowView_->setFrame(info->arrowRect());
  topLine_->setFrame(info->horLineFrameOnTop());
  bottomLine_->setFrame(info->horLineFrameOnBottom());
  const auto& notice = **item;
  titleLabel_->setText(notice.title);
  dateLabel_->setText(notice.date);
  descLabel_->setText(notice.desc);
  // Visibility follows the layout's image rect, not the URL.
  const bool hasImage = !info->imageRect().isEmpty();
  imageView_->setHidden(!hasImage);
  if (hasImage) imageView_->setImageURL(notice.imageURL, kit::imageNamed("noticeCenter_banner_placeHolder"));
  const bool ad = notice.isAd();
  dateLabel_->setHidden(ad);
  lineView_->setHidden(ad);
  checkLabel_->setHidden(ad);
  arrowView_->setImage(kit::imageNamed("noticeCenter_arrow"));
}

void NoticeCellContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  if (!backgroundView_) return;
  if (hilighted) {
    // Never reset here: after the first press, releasing turns the check label grey(165) instead
    // of white 0.4.
    pressedOnce_ = true;
    backgroundView_->setBackgroundColor(grey(227));
    // Clear so the pressed grey shows behind the text.
    for (auto* label : {titleLabel_.get(), dateLabel_.get(), descLabel_.get(), checkLabel_.get()})
      label->setBackgroundColor(kit::Color::clear());
    lineView_->setBackgroundColor(grey(201));
    topLine_->setBackgroundColor(grey(201));
    bottomLine_->setBackgroundColor(grey(201));
  } else {
    backgroundView_->setBackgroundColor(kit::Color::white());
    titleLabel_->setTextColor(grey(49));
    dateLabel_->setTextColor(grey(165));
    descLabel_->setTextColor(grey(165));
    checkLabel_->setTextColor(pressedOnce_ ? grey(165) : kit::Color::white(0.4));
    lineView_->setBackgroundColor(grey(239));
    topLine_->setBackgroundColor(grey(231));
    bottomLine_->setBackgroundColor(grey(231));
  }
}

// --- Data source ------------------------------------------------------------------------------------

void NoticeDataSource::setTableView(const std::shared_ptr<kit::TableView>& tableView) {
  tableView_ = tableView;
  // A null table only clears the stored one.
  if (!tableView) return;
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, kit::mainScreenSize().width, 10));
  // Same grey as the gaps, so the first row has the same 10 points above it.
  header->setBackgroundColor(grey(239));
  tableView->setTableHeaderView(header);
  tableView->setTableFooterView(std::make_shared<kit::View>(kit::Rect()));
}

std::shared_ptr<CellDisplayInfo> NoticeDataSource::displayInfoForItem(const Row& item) {
  // A null row gets no layout.
  return item ? NoticeCell::displayInfoForData(*item) : nullptr;
}

}  // namespace kestrova
