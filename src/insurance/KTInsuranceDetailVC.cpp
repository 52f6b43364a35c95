/*
 * Shows one purchase or payout transaction as blocks stacked down a scroll view: a status header,
 * value blocks, a remark and download note, and a service phone row. viewDidLoad runs initData
 * first, which turns buyDetail into title and value arrays, then initSubviews, which lays out each
 * block at contentMaxY_ and moves it down. When the policy can be downloaded,
 * showBillConfirmIfNeed asks the bill manager for items awaiting confirmation and may open a
 * dialog. The dialog's checkbox is found again through view tags when a button is pressed, and a
 * confirmation is sent only when "我知道了" is pressed with the box ticked.
 */
#include "insurance/KTInsuranceDetailVC.h"

#include <cmath>
#include <cstdio>

#include "insurance/InsuranceArt.h"
#include "insurance/InsuranceBillManager.h"
#include "insurance/InsuranceSettings.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"
#include "ui/KTPhoneView.h"

namespace kestrova {

namespace {

// Turns an amount in fen into yuan text with two decimals. For example, 12345 gives "123.45".
std::string fenText(double fen) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", fen / 100);
  return buffer;
}

// Returns a function-static empty string when the optional is unset. Otherwise it returns the held
// string, so the reference lives as long as the optional does.
const std::string& textOr(const std::optional<std::string>& text) {
  static const std::string empty;
  return text ? *text : empty;
}

const kit::Color kGreyText = rgb255(165, 165, 165);

}  // namespace

void KTInsuranceDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A missing detail is replaced by a default one, because initData, stateImage, the blocks and
  // the dialog check all dereference buyDetail.
  if (!buyDetail) buyDetail = std::make_shared<BuyDetailItem>();
  view()->setBackgroundColor(rgb255(239, 239, 239));
  setTitle("交易详情");
  // The data has to be built before the subviews, because every block reads the arrays that
  // initData fills.
  initData();
  initSubviews();
  showBillConfirmIfNeed();
}

void KTInsuranceDetailVC::initData() {
  const auto& d = *buyDetail;
  status = textOr(d.status);
  statusDesc = itemName;
  // Resets the arrays that a branch may leave unfilled, so calling initData again does not keep
  // rows from an earlier detail. Both branches set the bank arrays.
  amountHilightIndexs = {0};
  amountTitleArray.clear();
  amountValueArray.clear();
  orderTitleArray.clear();
  orderValueArray.clear();
  // Type 1 is shown as a purchase: one amount row, channel and time rows, and the policy dates
  // only when isBuySuccess holds. Any other type is shown as a payout.
  if (d.type == 1) {
    amountTitleArray = {kit::localizedString("transaction_status_money_title_buy") + "（" +
                        kit::localizedString("unit_money") + "）"};
    amountValueArray = {fenText(d.amount)};
    bankTitleArray = {kit::localizedString("transaction_status_channel_title"),
                      kit::localizedString("transaction_status_time_buy_title")};
    bankValueArray = {textOr(d.channelName), textOr(d.date)};
    if (d.isBuySuccess()) {
      orderTitleArray = {"生效日期", "建议最低持有至"};
      orderValueArray = {textOr(d.effectStartDate), textOr(d.effectEndDate)};
    }
  } else {
    amountTitleArray = {kit::localizedString("transaction_status_money_title_sell") + "(" +
                            kit::localizedString("unit_money") + ")",
                        "打款金额(元)"};
    amountValueArray = {fenText(d.amount), fenText(d.incomeAmount)};
    // The start-date row is added only when both its title and its value are non-empty, so the
    // amount block has either two or three rows.
    if (!textOr(d.startDateTitle).empty() && !textOr(d.startDate).empty()) {
      amountTitleArray.push_back(*d.startDateTitle);
      amountValueArray.push_back(*d.startDate);
    }
    // In a payout both amount rows are highlighted. A purchase keeps the single index 0 set above.
    amountHilightIndexs = {0, 1};
    bankTitleArray = {kit::localizedString("transaction_status_bank_name_title")};
    bankValueArray = {textOr(d.bankName)};
  }
}

std::string KTInsuranceDetailVC::stateImage() const {
  // Success is tested before failure. Any state that is neither shows the waiting mark.
  if (buyDetail->isSuccess()) return stateMarkName(InsuranceStateMark::Success);
  if (buyDetail->isFailed()) return stateMarkName(InsuranceStateMark::Failed);
  return stateMarkName(InsuranceStateMark::Waiting);
}

// --- Blocks.

void KTInsuranceDetailVC::initSubviews() {
  // The scroll view starts under the navigation bar and fills the rest of the view.
  const double top = heightNavBar();
  const auto bounds = view()->bounds();
  contentView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  contentView_->setBackgroundColor(kit::Color::clear());
  contentView_->setAlwaysBounceVertical(true);
  view()->addSubview(contentView_);
  // Each init* call below adds its block at contentMaxY_ and moves contentMaxY_ to that block's
  // bottom. The call order is therefore the order of the blocks down the page.
  contentMaxY_ = 0;
  initStatusView();
  initAmountView();
  initOrderView();
  initUserInfoView();
  initPackageDescView();
  initPhoneView();
  // The content height is the final contentMaxY_, which ends at the bottom of the phone row.
  contentView_->setContentSize({bounds.width(), contentMaxY_});
  // Keeps the navigation bar above the scroll view that was just added to the same view.
  bringNavigationBarToFront();
}

void KTInsuranceDetailVC::initLineWithOriginY(double y) {
  auto line = std::make_shared<kit::View>(kit::Rect(0, y, view()->bounds().width(), 0.5));
  line->setBackgroundColor(rgb255(230, 230, 230));
  contentView_->addSubview(line);
}

void KTInsuranceDetailVC::initStatusView() {
  auto header = std::make_shared<TransationStatusView>(
      kit::Rect(0, contentMaxY_, view()->bounds().width(), TransationStatusView::viewHeight()));
  header->setBackgroundColor(kit::Color::white());
  const std::string name = stateImage();
  // Maps the name from stateImage back to its mark by comparing it with each mark's name. A name
  // that matches neither success nor failure shows the waiting image.
  header->setImage(stateMarkImage(name == stateMarkName(InsuranceStateMark::Success)  ? InsuranceStateMark::Success
                                  : name == stateMarkName(InsuranceStateMark::Failed) ? InsuranceStateMark::Failed
                                                                                      : InsuranceStateMark::Waiting));
  header->setStatus(status);
  header->setStatusDesc(statusDesc);
  contentView_->addSubview(header);
  contentMaxY_ = header->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void KTInsuranceDetailVC::addValueBlock(const std::vector<std::string>& titles, const std::vector<std::string>& values,
                                        std::vector<int> highlights) {
  // The block's height comes from the number and content of its values. That lets contentMaxY_
  // advance by the real height of the block.
  const double height = TransationLabel::heightForValues(values);
  auto block = std::make_shared<TransationLabel>(kit::Rect(0, contentMaxY_, view()->bounds().width(), height), titles,
                                                 values, std::move(highlights));
  block->setBackgroundColor(kit::Color::white());
  contentView_->addSubview(block);
  contentMaxY_ = block->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void KTInsuranceDetailVC::initAmountView() {
  // When there are no titles the block is skipped and contentMaxY_ stays where it is.
  if (amountTitleArray.empty()) return;
  addValueBlock(amountTitleArray, amountValueArray, amountHilightIndexs);
}

void KTInsuranceDetailVC::initOrderView() {
  if (orderTitleArray.empty()) return;
  // The order and bank blocks pass {-1} as their highlight list, unlike the amount block's row
  // indexes.
  addValueBlock(orderTitleArray, orderValueArray, {-1});
}

void KTInsuranceDetailVC::initUserInfoView() {
  // This check looks at the values rather than the titles. Both bank arrays are always set to the
  // same length in initData.
  if (bankValueArray.empty()) return;
  addValueBlock(bankTitleArray, bankValueArray, {-1});
}

void KTInsuranceDetailVC::initPackageDescView() {
  const double width = kit::mainScreenSize().width;
  const std::string remark = textOr(buyDetail->additionalDesc);
  auto container = std::make_shared<kit::View>(kit::Rect(0, contentMaxY_, view()->bounds().width(), 0));
  container->setBackgroundColor(kit::Color::clear());
  double bottom = 0;
  // The remark title and text appear only for a non-empty remark. The text label is then resized
  // to its wrapped height, rounded up to whole points.
  if (!remark.empty()) {
    auto title = std::make_shared<kit::Label>(kit::Rect(15, 15, width - 30, 14));
    title->setFont(kit::Font::boldSystem(14));
    title->setTextColor(rgb255(49, 49, 49));
    title->setText("备注");
    container->addSubview(title);
    auto text = std::make_shared<kit::Label>(kit::Rect(15, title->frame().maxY() + 11, width - 30, 0));
    text->setFont(kit::Font::system(14));
    text->setTextColor(kGreyText);
    text->setNumberOfLines(0);
    text->setLineBreakMode(kit::LineBreakMode::CharWrap);
    text->setText(remark);
    text->setFrame({15, title->frame().maxY() + 11, width - 30, std::ceil(text->sizeThatFits({width - 30, 0}).height)});
    container->addSubview(text);
    bottom = text->frame().maxY();
  }
  if (buyDetail->canDownload) {
    // When the remark is empty, bottom is still 0, so the note sits 15 points from the container's
    // top.
    auto note = std::make_shared<kit::Label>(kit::Rect(15, bottom + 15, view()->bounds().width() - 30, 14));
    note->setFont(kit::Font::system(14));
    note->setTextColor(kGreyText);
    note->setText("请使用电脑登录" + InsuranceSettings::webSiteHost() + "下载保单");
    // A long host wraps rather than being cut off.
    note->setNumberOfLines(0);
    note->setLineBreakMode(kit::LineBreakMode::CharWrap);
    const double noteWidth = view()->bounds().width() - 30;
    // The note is at least 14 points high, which is one line, and grows to fit a wrapped host.
    note->setFrame({15, bottom + 15, noteWidth, std::max(14.0, std::ceil(note->sizeThatFits({noteWidth, 0}).height))});
    container->addSubview(note);
    bottom = note->frame().maxY();
  }
  // With neither a remark nor a note the container is dropped and contentMaxY_ does not change.
  if (remark.empty() && !buyDetail->canDownload) return;
  auto f = container->frame();
  // 15 points of bottom padding under the last label.
  f.size.height = bottom + 15;
  container->setFrame(f);
  contentView_->addSubview(container);
  contentMaxY_ = container->frame().maxY();
  // A divider follows only when a remark is shown. A note on its own gets none.
  if (!remark.empty()) initLineWithOriginY(contentMaxY_);
}

void KTInsuranceDetailVC::initPhoneView() {
  // The phone row is pinned to the bottom of the visible area when the content is short, and
  // follows the content otherwise. With a visible height of 600 and content ending at 300, y is
  // 556. With content ending at 700, y is 700.
  const double limit = contentView_->bounds().height() - 44;
  const double y = contentMaxY_ < limit ? limit : contentMaxY_;
  auto phone = std::make_shared<KTPhoneView>(kit::Rect(0, y, view()->bounds().width(), 44));
  phone->setBackgroundColor(kit::Color::clear());
  contentView_->addSubview(phone);
  contentMaxY_ = phone->frame().maxY();
}

// --- The confirmation dialog.

void KTInsuranceDetailVC::showBillConfirmIfNeed() {
  // The dialog is only asked for when the policy can be downloaded.
  if (!buyDetail->canDownload) return;
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  InsuranceBillManager::sharedManager().getBillConfirmInfoWithItemId(
      buyDetail->itemId, [weak](const std::optional<kit::Error>& error, std::shared_ptr<BillConfirmInfo> info) {
        auto self = std::dynamic_pointer_cast<KTInsuranceDetailVC>(weak.lock());
        // The dialog opens only if the controller is still alive, there is no error, and info
        // lists at least one item with a non-empty product name and policy detail.
        if (!self || error || !info || info->confirmItemArray.empty()) return;
        if (!info->productName || info->productName->empty() || !info->policyDetail || info->policyDetail->empty()) return;
        self->launchDialogWithData(info);
      });
}

void KTInsuranceDetailVC::launchDialogWithData(const std::shared_ptr<BillConfirmInfo>& info) {
  // dialog_ holds the alert view, so it stays alive while it is shown.
  dialog_ = std::make_shared<VelumAlertView>(*this);
  dialog_->setContainerView(createContainerView(*info));
  dialog_->setButtonTitles({"取消", "我知道了"});
  // The controller registers itself as the dialog's delegate, so the button press comes back to
  // velumdialogButtonTouchUpInside.
  dialog_->setDelegate(std::static_pointer_cast<VelumAlertViewDelegate>(
      std::static_pointer_cast<KTInsuranceDetailVC>(shared_from_this())));
  dialog_->setUseMotionEffects(true);
  dialog_->show();
}

std::shared_ptr<kit::View> KTInsuranceDetailVC::createContainerView(const BillConfirmInfo& info) {
  auto container = std::make_shared<kit::View>(kit::Rect(0, 0, 270, 315));
  container->setBackgroundColor(kit::Color::clear());
  auto title = std::make_shared<kit::Label>(kit::Rect(0, 10.5, 270, 23));
  title->setTextAlignment(kit::TextAlignment::Center);
  title->setFont(kit::Font::system(19));
  title->setTextColor(rgb255(0, 128, 255));
  title->setText("在线保单确认");
  container->addSubview(title);
  auto line = std::make_shared<kit::View>(kit::Rect(0, 43, 270, 1));
  line->setBackgroundColor(rgb255(198, 198, 198));
  container->addSubview(line);

  // The scroll view's tag lets the button handler find it again. The chain is scroll (11), then
  // agree row (22), then checkbox (33).
  auto scroll = std::make_shared<kit::ScrollView>(kit::Rect(13, 54, 250, 261));
  scroll->setTag(kScrollTag);
  container->addSubview(scroll);
  const double width = scroll->frame().width();
  std::vector<std::string> lines = {"您有以下投钱交易需要确认在线保单"};
  // Each item gives one line: order time, bank name and the amount in whole yuan, such as "time
  // bank 2000元". A null item gives two spaces and "0元".
  for (const auto& item : info.confirmItemArray) {
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.0f元", item ? item->amount : 0.0);
    lines.push_back((item ? item->orderTime + " " + item->bankName : std::string(" ")) + " " + amount);
  }
  const kit::Color grey = rgb255(102, 102, 102);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The lines are spaced 24 points apart, starting at 0.
    auto label = std::make_shared<kit::Label>(kit::Rect(0, 24.0 * static_cast<double>(i), width, 14));
    label->setFont(kit::Font::system(14));
    label->setTextColor(grey);
    label->setText(lines[i]);
    scroll->addSubview(label);
  }
  // Builds a wrapping label at y whose height is fitted to the scroll view's width, rounded up to
  // whole points.
  auto fitted = [&](const std::string& text, double y) {
    auto label = std::make_shared<kit::Label>(kit::Rect(0, y, width, 0));
    label->setFont(kit::Font::system(14));
    label->setTextColor(grey);
    label->setNumberOfLines(0);
    label->setLineBreakMode(kit::LineBreakMode::CharWrap);
    label->setText(text);
    label->setFrame({0, y, width, std::ceil(label->sizeThatFits({width, 0}).height)});
    scroll->addSubview(label);
    return label;
  };
  // The product title starts just under the fixed lines. With three items there are four lines, so
  // it starts at y 96. The policy detail follows 10 points lower.
  auto name = fitted(info.productName.value_or("") + "在线保单确认", 24.0 * static_cast<double>(lines.size()));
  auto detail = fitted(info.policyDetail.value_or(""), name->frame().maxY() + 10);

  // The agree row sits directly under the policy detail. Its tag and the checkbox's tag are what
  // the button handler looks up.
  auto row = std::make_shared<kit::View>(kit::Rect(0, detail->frame().maxY(), detail->frame().width(), 40));
  row->setTag(kAgreeRowTag);
  auto checkbox = std::make_shared<kit::Button>(kit::Rect(0, 0, 20, 40));
  checkbox->setTag(kCheckboxTag);
  checkbox->setImage(checkboxImage(false), kit::controlstate::Normal);
  checkbox->setImage(checkboxImage(true), kit::controlstate::Selected);
  checkbox->setImage(checkboxImage(true), kit::controlstate::Highlighted);
  checkbox->setSelected(true);  // agreed unless the user unticks it
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  checkbox->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control& control) {
    auto self = std::dynamic_pointer_cast<KTInsuranceDetailVC>(weak.lock());
    if (self) self->checkBill(static_cast<kit::Button&>(control));
  });
  row->addSubview(checkbox);
  auto agree = std::make_shared<kit::Label>(kit::Rect(checkbox->frame().maxX() + 5, 0, width - 25, 40));
  agree->setFont(kit::Font::system(14));
  agree->setTextColor(grey);
  agree->setText("我已阅读并同意上述声明");
  row->addSubview(agree);
  scroll->addSubview(row);
  // The scrollable height ends at the agree row, so a long policy detail can scroll inside the
  // fixed 261-point view.
  scroll->setContentSize({width, row->frame().maxY()});
  return container;
}

void KTInsuranceDetailVC::checkBill(kit::Button& checkbox) { checkbox.setSelected(!checkbox.isSelected()); }

void KTInsuranceDetailVC::velumdialogButtonTouchUpInside(VelumAlertView& dialog, int buttonIndex) {
  // Finds the checkbox through the tag chain scroll, row, checkbox. If any link is missing,
  // checkbox stays null and nothing is confirmed.
  std::shared_ptr<kit::Button> checkbox;
  if (const auto& container = dialog.containerView()) {
    if (auto scroll = container->viewWithTag(kScrollTag)) {
      if (auto row = scroll->viewWithTag(kAgreeRowTag)) {
        checkbox = std::dynamic_pointer_cast<kit::Button>(row->viewWithTag(kCheckboxTag));
      }
    }
  }
  // Index 1 is the second title, "我知道了". The confirmation is sent only for that button with the
  // box ticked, and its result is not handled.
  if (buttonIndex == 1 && checkbox && checkbox->isSelected()) {
    InsuranceBillManager::sharedManager().confirmBillWithItemId(buyDetail->itemId, nullptr);
  }
  // The dialog closes for every button, whether or not a confirmation was sent.
  dialog.close();
}

}  // namespace kestrova
