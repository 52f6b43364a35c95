/*
 * Lays out and fills the rows that list holdings, one card of rows. The data source calls
 * displayInfoForData for each row with the main screen's width, and gets back every frame,
 * computed without touching a view. The content view's update later reads those frames together
 * with the holding stored in data() and fills the icon, the name, the two figure lines, the
 * new-income dot and the arrow. After the base data source builds a cell, cellForRow works out the
 * row's place in the card and passes it to setRoundCornerType, which picks the card's background
 * image and hides the line under the card's last part.
 */
#include "trading/MyFinanceCell.h"

#include "api/ApiHosts.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Window.h"
#include "session/AccountManager.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

// --- Layout --------------------------------------------------------------------------------------------

std::shared_ptr<MyFinanceCellDisplayInfo> MyFinanceCell::displayInfoForData(const AccountItemAsset& holding,
                                                                            double screenWidth) {
  const double w = screenWidth;
  auto info = std::make_shared<MyFinanceCellDisplayInfo>();
  info->setCellClass(BaseCell::cellClassOf<MyFinanceCell>());
  info->setCellHeight(kCellHeight);
  info->setContentViewFrame({0, 0, w, kCellHeight});
  // The card background is inset 10 on each side, and the name and figure lines start at x 65,
  // just right of the 35-wide icon at x 20.
  info->backgroundRect = {10, 0, w - 20, kCellHeight};
  info->iconRect = {20, 27.5, 35, 35};
  // The text width w - 98 ends 33 short of the right edge, which leaves room for the arrow at w -
  // 28; for w = 375 the text runs from 65 to 342 and the arrow covers 347 to 355.
  info->titleRect = {65, 15, w - 98, 15};
  info->incomRect = {65, 39, w - 98, 14};
  info->investRect = {65, 63, w - 98, 14};
  info->statusRect = {65, 63, 200, 14};
  // The name is measured in the title font with a bound of 1000. For w = 375, a name 120 wide puts
  // the dot at x 187, and any name wider than 277 puts it at 340.
  const double nameWidth = kit::TextMetrics::measure(holding.itemName, MyFinanceCellContentView::titleFont(), 1000).width;
  // The dot follows the name, or stops short of the arrow when the name fills the line.
  info->indicatorRect = {nameWidth <= w - 98 ? nameWidth + 65 + 2 : w - 35, 14, 6, 6};
  // The line is the last half point of the 90-point cell.
  info->lineRect = {10, 89.5, w - 20, 0.5};
  info->arrowRect = {w - 28, 38, 8, 14};
  return info;
}

// --- Content view --------------------------------------------------------------------------------------

void MyFinanceCellContentView::initSubviews() {
  // Subviews are added in stacking order: the background image first, so every other view sits
  // above it.
  setBackgroundColor(kBackGrey);
  backgroundView_ = std::make_shared<kit::ImageView>();
  addSubview(backgroundView_);
  iconView_ = std::make_shared<kit::ImageView>();
  addSubview(iconView_);
  titleLabel_ = makeLabel(*this, {}, 15, kDarkText);
  titleLabel_->setFont(titleFont());
  incomeLabel_ = makeLabel(*this, {}, 14, kMidText);
  investLabel_ = makeLabel(*this, {}, 14, kMidText);
  statusLabel_ = makeLabel(*this, {}, 14, kWarnRed);
  statusIcon_ = std::make_shared<kit::ImageView>();
  addSubview(statusIcon_);
  indicatorView_ = std::make_shared<kit::ImageView>(newIncomeDot());
  addSubview(indicatorView_);
  lineView_ = makeLine(*this, {}, kLineGrey);
  arrowView_ = std::make_shared<kit::ImageView>(packageImage("more_right_image"));
  addSubview(arrowView_);
  // roundCornerType_ is still 0 here, so a fresh view shows the single-row card until the data
  // source sets its place.
  applyBackground();
}

std::string MyFinanceCellContentView::newestIncome(const AccountItemAsset& holding) {
  return moneyText(holding.itemNewestIncome);
}

std::string MyFinanceCellContentView::identifyStatusDesc(int32_t status) {
  // Only states 1 and 4 get the upload hint; every other state, 0 included, gives an empty string.
  return status == 1 || status == 4 ? "请上传身份证照片" : "";
}

bool MyFinanceCellContentView::hasNewIncome(const std::string& itemId) {
  // The marks are a dictionary keyed by item id. A missing dictionary, a non-object value, a
  // missing entry or a non-boolean entry all count as no new income.
  auto marks = kit::UserDefaults::standard().dictionaryForKey(kNewIncomeIndicatorKey);
  if (!marks || !marks->is_object()) return false;
  auto entry = marks->find(itemId);
  return entry != marks->end() && entry->is_boolean() && entry->get<bool>();
}

void MyFinanceCellContentView::update() {
  auto info = displayInfoAs<MyFinanceCellDisplayInfo>();
  // The pointer form of std::any_cast returns null when data() holds anything other than a
  // shared_ptr to a holding, so a wrong or empty row leaves the views as they were.
  const auto* holdingPtr = std::any_cast<std::shared_ptr<AccountItemAsset>>(&data());
  if (!info || !holdingPtr || !*holdingPtr) return;
  const AccountItemAsset& h = **holdingPtr;
  backgroundView_->setFrame(info->backgroundRect);
  iconView_->setFrame(info->iconRect);
  titleLabel_->setFrame(info->titleRect);
  // The figure labels get a negative vertical inset of 1.5 against their layout rects.
  incomeLabel_->setFrame(info->incomRect.insetBy(0, -1.5));
  investLabel_->setFrame(info->investRect.insetBy(0, -1.5));
  // The status hint takes the held-amount line's place. Its icon is a square as tall as the label,
  // at the label's left edge, which is why the text at 151 starts with five spaces.
  statusLabel_->setFrame(investLabel_->frame());
  const kit::Rect status = statusLabel_->frame();
  statusIcon_->setFrame({status.origin.x, status.origin.y, status.size.height, status.size.height});

  iconLoader_.load(iconView_, resourceBaseAddress() + "/p_img/thumb_" + h.itemId + ".jpg",
                   packageImage("product_list_default_image.png"));
  titleLabel_->setText(h.itemName);
  // Visibility is reset on every update because a reused cell may still show the hint from another
  // holding.
  statusLabel_->setHidden(true);
  statusIcon_->setHidden(true);
  investLabel_->setHidden(false);

  const std::string held = moneyText(h.itemAsset);
  const std::string heldLine = kit::stringWithFormat("持有资金（元）: %s", held.c_str());
  if (h.isBankOrInsurance()) {
    // A rate of zero or below shows "--"; otherwise it gets three decimals and a percent sign, so
    // 4.5 becomes "4.500%".
    const std::string rate = h.productRate > 0 ? kit::stringWithFormat("%.3f%%", h.productRate) : "--";
    highlighted("预期年化收益率: " + rate, rate).applyTo(*incomeLabel_);
    auto account = AccountManager::currentAccountManager().accountInfo();
    // With no account the state is 0, which is neither audited nor in review, so the hint branch
    // runs with an empty description.
    const int32_t identity = account ? account->identifyAuthStatus : 0;
    if (isIdentifyAuthStatusHasAuth(identity) || isIdentifyAuthStatusAuthing(identity)) {
      highlighted(heldLine, held).applyTo(*investLabel_);
    } else {
      investLabel_->setHidden(true);
      statusLabel_->setHidden(false);
      statusIcon_->setHidden(false);
      statusLabel_->setText("     " + identifyStatusDesc(identity));
      statusIcon_->setImage(packageImage("upload_card_icon_warning"));
      // If the package has no warning icon, the failed-transaction picture stands in.
      if (!statusIcon_->image()) statusIcon_->setImage(statePicture("transation_status_faield"));
    }
  } else {
    const std::string newest = newestIncome(h);
    highlighted("最近收益（元）: " + newest, newest).applyTo(*incomeLabel_);
    highlighted(heldLine, held).applyTo(*investLabel_);
  }

  indicatorView_->setFrame(info->indicatorRect);
  // The dot stays hidden unless the stored mark for this id is true.
  indicatorView_->setHidden(!hasNewIncome(h.itemId));
  lineView_->setFrame(info->lineRect);
  arrowView_->setFrame(info->arrowRect);
}

void MyFinanceCellContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  applyBackground();
  // After the base call and the new card image, every label's background is set clear again, so
  // the card image shows through behind the text.
  for (auto* label : {titleLabel_.get(), incomeLabel_.get(), investLabel_.get(), statusLabel_.get()}) {
    if (label) label->setBackgroundColor(kit::Color::clear());
  }
}

// The data source passes 0 for a single row, 1 for the first row, 2 for a middle row and 3 for the
// last row.
void MyFinanceCellContentView::setRoundCornerType(unsigned type) {
  roundCornerType_ = type;
  applyBackground();
  // The last part of a card has no line under it.
  if (lineView_) lineView_->setHidden(type == 0 || type == 3);
}

void MyFinanceCellContentView::applyBackground() {
  // The check covers calls made before initSubviews has created the view.
  if (backgroundView_) backgroundView_->setImage(cardImage(roundCornerType_, hilighted()));
}

// --- Cell and data source ------------------------------------------------------------------------------

MyFinanceCell::MyFinanceCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kBackGrey);
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

// The base cell builds its content view through this factory.
BaseCell::ContentViewClass MyFinanceCell::contentViewClass() const {
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<MyFinanceCellContentView>(frame);
  };
}

std::shared_ptr<CellDisplayInfo> MyFinanceDataSource::displayInfoForItem(const Row& item) {
  // A null row gets no display info.
  if (!item) return nullptr;
  return MyFinanceCell::displayInfoForData(*item, kit::mainScreenSize().width);
}

std::shared_ptr<kit::TableViewCell> MyFinanceDataSource::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  // The corner type is worked out on every call because a reused cell may have held another
  // position. With 3 rows, rows 0, 1 and 2 get 1, 2 and 3; with 1 row the only row gets 0.
  auto cell = BaseDataSource::cellForRow(tableView, indexPath);
  auto* base = dynamic_cast<BaseCell*>(cell.get());
  auto* content = base ? dynamic_cast<MyFinanceCellContentView*>(base->cellContentView().get()) : nullptr;
  if (content) {
    const int rows = count();
    unsigned type = 2;
    if (rows == 1) {
      type = 0;
    } else if (indexPath.row == 0) {
      type = 1;
    } else if (indexPath.row == rows - 1) {
      type = 3;
    }
    content->setRoundCornerType(type);
  }
  return cell;
}

}  // namespace kestrova
