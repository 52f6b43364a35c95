/*
 * Builds the transaction detail screen. initData turns item into two parallel lists, one of titles
 * and one of values. stateImage picks the picture from the state text, and initSubviews lays out
 * each title and value pair as a row under the status header. viewDidLoad runs initData before
 * initSubviews because the layout reads those lists.
 */
#include "trading/KTTransationDetailViewController.h"

#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "trading/TradingSupport.h"
#include "ui/KTPhoneView.h"

namespace kestrova {

using namespace trading;

void KTTransationDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(kBackGrey);
  setTitle("交易详情");
  initData();
  initSubviews();
}

void KTTransationDetailViewController::initData() {
  // Clearing first keeps a second call from doubling the rows.
  titleArray_.clear();
  valueArray_.clear();
  // With no item both lists stay empty, so only the header and the phone view are drawn.
  if (!item) return;
  // Type 1 is a buy; any other type is laid out as a sale.
  const bool buy = item->type == 1;
  const std::string unit = kit::localizedString("unit_money");
  const std::string moneyTitle =
      kit::localizedString(buy ? "transaction_status_money_title_buy" : "transaction_status_money_title_sell");
  titleArray_.push_back(moneyTitle + "(" + unit + ")");
  // The amount is in fen: 12345 becomes "123.45".
  valueArray_.push_back(kit::stringWithFormat("%.2f", item->amount / 100.0));
  const std::string startTitle = item->startDateTitle.value_or("");
  const std::string startDate = item->startDate.value_or("");
  // The start row appears only when both its title and its date are non-empty.
  if (!startTitle.empty() && !startDate.empty()) {
    titleArray_.push_back(startTitle);
    valueArray_.push_back(startDate);
  }
  // Each branch ends with the time title, and its value is the date pushed below, which keeps the
  // two lists the same length.
  if (buy) {
    titleArray_.push_back(kit::localizedString("transaction_status_channel_title"));
    valueArray_.push_back(item->channelName.value_or(""));
    titleArray_.push_back(kit::localizedString("transaction_status_time_buy_title"));
  } else {
    titleArray_.push_back(item->itemId == "3" ? "收钱方式" : kit::localizedString("transaction_status_bank_name_title"));
    valueArray_.push_back(item->bankName.value_or(""));
    titleArray_.push_back(kit::localizedString("transaction_status_time_sell_title"));
  }
  valueArray_.push_back(item->date.value_or(""));
}

std::string KTTransationDetailViewController::stateImage() const {
  // A transaction whose state the service did not send is not known to have succeeded.
  if (!item || !item->status) return "transation_detail_waiting";
  const std::string& status = *item->status;
  // "成功" is tested first, so a state containing both words shows success.
  if (status.find("成功") != std::string::npos) return "transation_status_success";
  if (status.find("失败") != std::string::npos) return "transation_status_faield";
  return "transation_detail_waiting";
}

void KTTransationDetailViewController::initSubviews() {
  auto& root = *view();
  const double w = root.frame().size.width;
  statusView_ = std::make_shared<TransationStatusView>(
      kit::Rect{0, heightNavBar(), w, TransationStatusView::viewHeight()});
  statusView_->setBackgroundColor(kit::Color::white());
  statusView_->setImage(statePicture(stateImage()));
  // A state the service did not send shows nothing rather than a made-up word.
  statusView_->setStatus(item && item->status ? *item->status : std::string());
  statusView_->setStatusDesc(itemName);
  root.addSubview(statusView_);

  double y = statusView_->frame().maxY() + 15;
  const int count = static_cast<int>(titleArray_.size());
  for (int i = 0; i < count; ++i) {
    auto caption = makeLabel(root, {15, y, w - 30, 14}, 14, kMidText);
    caption->setText(titleArray_[static_cast<size_t>(i)]);
    // Only the first row, the amount, has an orange value.
    auto value = makeLabel(root, {w - 155, y, 140, 14}, 14, i == 0 ? kOrange : kLightText);
    value->setTextAlignment(kit::TextAlignment::Right);
    value->setText(valueArray_[static_cast<size_t>(i)]);
    y += 29;
    // The where and when of the transaction stand below a line.
    if (i == count - 3) {
      makeLine(root, {0, y, w, 0.5}, kit::Color::white(224 / 255.0));
      y += 15;
    }
  }
  // A 180×34 view, centred, 10 points above the bottom edge.
  auto phone = std::make_shared<KTPhoneView>(kit::Rect{(w - 180) / 2, root.frame().size.height - 10 - 34, 180, 34});
  root.addSubview(phone);
  bringNavigationBarToFront();
}

}  // namespace kestrova
