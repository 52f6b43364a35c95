/*
 * Runs the amount step of a sale. The data source shows the chosen channel, its sellable amount
 * and an amount input, and it judges the typed amount in whole fen for the tip text and the
 * button. The screen loads tips, then the product list, then the holding, and feeds the first
 * channel to the data source. It re-checks the button on every input event and on each channel
 * change from the picker. On "下一步" it validates the amount, decides whether quick withdrawal
 * applies and pushes the password step.
 */
#include "trading/KTSellMoneyViewController.h"

#include <algorithm>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "products/FinanceManager.h"
#include "trading/AmountText.h"
#include "trading/FundHoldingQuery.h"
#include "trading/FundTradeSupport.h"
#include "trading/KTSellPassViewController.h"
#include "trading/TransationManager.h"

namespace kestrova {

// --- Data source ---------------------------------------------------------------------------------

KTSellMoneyDataSource::KTSellMoneyDataSource()
    : assetCell_(makeCell<TransationDisplayCell>()), moneyCell_(makeCell<TransationInputCell>()) {}

int64_t KTSellMoneyDataSource::getCurrentMoney() const {
  // While an edit is in progress the pending text wins over the cell's stored value, so the tip
  // and the button follow each keystroke.
  return amountFenOrZero(editingMoneyStr ? *editingMoneyStr : moneyCell_->valueText());
}

int64_t KTSellMoneyDataSource::getCurrentAsset() const {
  if (!itemAsset) return 0;
  // Without a chosen channel nothing is sellable. Otherwise asset less income: asset 100.00 and
  // income 3.50 give 9650 fen.
  return fenMinus(fenOf(itemAsset->asset), fenOf(itemAsset->income));
}

std::string KTSellMoneyDataSource::getTipString() const {
  // Checks run in order. A typed text that does not parse returns the parser's message. An amount
  // above the sellable one comes next. Quick-sale tips appear only when the product, the channel
  // and the tips all allow it, and otherwise the result is empty.
  const std::string typed = editingMoneyStr ? *editingMoneyStr : moneyCell_->valueText();
  if (!typed.empty()) {
    const ParsedAmount parsed = parseAmountFen(typed);
    if (!parsed.fen) return parsed.message;
  }
  if (getCurrentMoney() > getCurrentAsset()) return kit::localizedString("sell_bank_money_hint_error_header");
  if (assetCanQuick && itemAsset && itemAsset->canQuick && tipsItem) {
    // A complete sell-all tip is preferred. Failing that, the header, the sellable amount and the
    // optional footer are joined.
    if (tipsItem->sellAllTips && !tipsItem->sellAllTips->empty()) return *tipsItem->sellAllTips;
    if (tipsItem->sellAllHeader && !tipsItem->sellAllHeader->empty()) {
      return *tipsItem->sellAllHeader + fenAsYuanText(getCurrentAsset()) + tipsItem->sellAllFooter.value_or("");
    }
  }
  return {};
}

bool KTSellMoneyDataSource::checkButtonState(const TransationInputCell* cell,
                                             const std::optional<std::string>& text) const {
  // The passed text counts only when it comes from the amount cell and is not empty. A null cell,
  // as sent at the end of editing, falls back to the current amount.
  const bool editing = cell == moneyCell_.get() && text && !text->empty();
  const int64_t amount = editing ? amountFenOrZero(*text) : getCurrentMoney();
  // The amount must lie in the range 1 fen to the sellable amount inclusive. With 10000 fen
  // sellable, 10000 enables the button and 10001 or 0 does not.
  return amount > 0 && amount <= getCurrentAsset();
}

void KTSellMoneyDataSource::resignKeyBoard() { moneyCell_->resignInput(); }

std::shared_ptr<kit::TableViewCell> KTSellMoneyDataSource::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  // Section 0 row 0 is the channel card, section 0 row 1 is the held amount, and any other index
  // path gets the amount input.
  if (indexPath.section == 0 && indexPath.row == 0) {
    cardCell_->setTitleText("投钱银行卡");
    cardCell_->setSepratorState(2 | 4);
    if (itemAsset) {
      cardCell_->setImageUrl(resourceBaseAddress() + "/bank/ic_" + itemAsset->channelID + ".png");
      cardCell_->setValueText(
          cardValueText(itemAsset->channelName, itemAsset->displayAccount, kit::Color::white(102.0 / 255)));
    }
    // The arrow shows only with two or more channels, matching the condition under which
    // didSelectRow opens the picker.
    cardCell_->setImage(countCard >= 2 ? kit::imageNamed("more_right_image.png") : nullptr);
    cardCell_->updateView();
    return cardCell_;
  }
  if (indexPath.section == 0) {
    assetCell_->setTitleText("持有金额");
    assetCell_->setSepratorState(1 | 8);
    assetCell_->setValueText(
        itemAsset ? StyledText{fenAsYuanText(getCurrentAsset()) + " " + kit::localizedString("unit_money"), {}}
                  : StyledText{});
    assetCell_->updateView();
    return assetCell_;
  }
  if (!moneyCellConfigured_) {
    // Made once: the typed amount survives every reload.
    moneyCellConfigured_ = true;
    moneyCell_->setTitleText("收钱金额（元）");
    moneyCell_->setPlaceholderText("请输入收钱金额");
    moneyCell_->setKeyboardType(kit::KeyboardType::DecimalPad);
    moneyCell_->setInputCheck(kInputCheckDecimal | kInputCheckLength);
    moneyCell_->setLocDot(2);
    moneyCell_->setMaxLength(8);
    moneyCell_->setMinLength(1);
    moneyCell_->setDisplayMode(false);
    moneyCell_->setSepratorState(2 | 8);
    moneyCell_->setDelegate(inputDelegate);
    moneyCell_->updateView();
  }
  return moneyCell_;
}

void KTSellMoneyDataSource::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  // Only the card row with more than one channel reacts. The delegate is weak, so nothing happens
  // once the screen is gone.
  if (indexPath.section == 0 && indexPath.row == 0 && countCard > 1) {
    if (auto d = delegate.lock()) d->clickBankCell();
  }
}

// --- Screen --------------------------------------------------------------------------------------

bool KTSellMoneyViewController::quickOffered(const ItemAsset& asset, const ItemAssetDetail& channel,
                                             int64_t amountFen, bool notRealTime) {
  // Both the product holding and the channel must allow quick sale.
  if (!asset.canQuick || !channel.canQuick) return false;
  // The service's amounts are fen; a missing limit is no limit.
  const double maxQuick = std::min(channel.maxQuickMoney, asset.maxQuickMoney);
  const double minQuick = std::max(channel.minQuickMoney, asset.minQuickMoney);
  // A maximum at or above half of kNoUpperLimit is treated as no upper bound.
  if (maxQuick < kNoUpperLimit / 2 && amountFen > fenOf(maxQuick)) return false;
  if (minQuick > 0 && amountFen < fenOf(minQuick)) return false;
  if (notRealTime) {
    // Here at least one fen must remain. With 10000 fen sellable, 9999 passes and 10000 does not.
    const int64_t sellable = fenMinus(fenOf(channel.asset), fenOf(channel.income));
    if (fenMinus(sellable, amountFen) < 1) return false;
  }
  return true;
}

std::shared_ptr<KTSellMoneyViewController> KTSellMoneyViewController::create(const std::string& itemId,
                                                                            const std::string& title) {
  auto screen = std::make_shared<KTSellMoneyViewController>();
  screen->itemId = itemId;
  screen->setTitle(title);
  return screen;
}

std::shared_ptr<KTSellMoneyViewController> KTSellMoneyViewController::self() {
  return std::static_pointer_cast<KTSellMoneyViewController>(shared_from_this());
}

void KTSellMoneyViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  std::weak_ptr<KTSellMoneyViewController> weak = self();
  dataSource_ = std::make_shared<KTSellMoneyDataSource>();
  dataSource_->delegate = std::static_pointer_cast<KTSellMoneyDataSourceDelegate>(self());
  // The button callback holds the screen weakly, so the form does not keep its own controller
  // alive.
  buildForm({"到账说明", "sell_", 40, "下一步"}, dataSource_, [weak] {
    if (auto s = weak.lock()) s->clickNext();
  });
  fetchData();
}

void KTSellMoneyViewController::fetchData() {
  std::weak_ptr<KTSellMoneyViewController> weak = self();
  // The calls are chained so each starts after the previous one answers. The product-list answer
  // and all errors are ignored. Every step stops once the screen is gone.
  loadTips([weak] {
    FinanceManager::sharedManager().getFinanceArrayWithPage(
        0, [weak](const std::optional<kit::Error>&, std::optional<ProductList>) {
          auto s = weak.lock();
          if (!s) return;
          getItemAssetWithItemId(
              s->itemId, [weak](const std::optional<kit::Error>&, std::shared_ptr<ItemAsset> asset) {
                auto s = weak.lock();
                if (!s) return;
                if (asset) {
                  s->itemAsset_ = asset;
                  // A missing channel list becomes empty, and then no channel is chosen and
                  // refreshForm does nothing.
                  s->assetArray_ = asset->assetDetailArray.value_or(std::vector<std::shared_ptr<ItemAssetDetail>>{});
                  s->defaultAssetInfo_ = s->assetArray_.empty() ? nullptr : s->assetArray_.front();
                  s->refreshForm();
                }
                // The progress overlay is hidden whether or not the holding arrived.
                kit::ProgressOverlay::hideAllOn(*s->view());
              });
        });
  });
}

void KTSellMoneyViewController::refreshForm() {
  // Without a channel the table keeps its previous contents.
  if (!defaultAssetInfo_) return;
  dataSource_->itemAsset = defaultAssetInfo_;
  dataSource_->tipsItem = tipsItem_;
  dataSource_->itemId = itemId;
  // countCard is the number of channels and decides whether the card row offers the picker.
  dataSource_->countCard = static_cast<int>(assetArray_.size());
  dataSource_->assetCanQuick = itemAsset_ && itemAsset_->canQuick;
  tableView_->reloadData();
}

void KTSellMoneyViewController::completeInputByCell(TransationInputCell& cell, const std::string& text) {
  // The button is judged on the passed text before it is stored. The stored text then drives the
  // tip, whose height refreshHeights re-measures.
  formButton_->setEnabled(dataSource_->checkButtonState(&cell, text));
  dataSource_->editingMoneyStr = text;
  refreshHeights(*tableView_);
}

void KTSellMoneyViewController::incompleteInputByCell(TransationInputCell&, const std::string& text) {
  // A partial entry never enables the button, though the tip still follows it.
  formButton_->setEnabled(false);
  dataSource_->editingMoneyStr = text;
  refreshHeights(*tableView_);
}

void KTSellMoneyViewController::endInputByCell(TransationInputCell&) {
  // Editing is over, so the stored cell value decides. The pending text is cleared after the check
  // so later reads use the cell.
  formButton_->setEnabled(dataSource_->checkButtonState(nullptr, std::nullopt));
  dataSource_->editingMoneyStr = std::nullopt;
  refreshHeights(*tableView_);
}

void KTSellMoneyViewController::clickBankCell() {
  dataSource_->resignKeyBoard();
  // The picker is built once with the channels known at that moment and opens on row 0. Later
  // openings restore the last chosen row.
  if (!assetPicker_) {
    assetPicker_ = KTAssetPickerViewController::create();
    assetPicker_->assetArray = assetArray_;
    assetPicker_->delegate = std::static_pointer_cast<KTSellAssetPickerDelegate>(self());
    assetPicker_->recordIndex = 0;
  } else {
    assetPicker_->recordIndex = pickerIndex_;
  }
  showPicker(*assetPicker_);
}

void KTSellMoneyViewController::selectIndex(int index) {
  // An out-of-range index keeps the current channel but still closes the picker.
  if (index >= 0 && static_cast<size_t>(index) < assetArray_.size()) {
    pickerIndex_ = index;
    defaultAssetInfo_ = assetArray_[static_cast<size_t>(index)];
    refreshForm();
    // The sellable amount changed with the channel, so the typed amount is judged again.
    formButton_->setEnabled(dataSource_->checkButtonState(nullptr, std::nullopt));
  }
  if (assetPicker_) closePicker(*assetPicker_);
}

void KTSellMoneyViewController::clickNext() {
  dataSource_->resignKeyBoard();
  // The amount is read from the cell's stored value, since editing was just ended by resigning the
  // keyboard.
  const ParsedAmount amount = parseAmountFen(dataSource_->moneyCell()->valueText());
  if (!amount.fen) {
    showPlainAlert(*this, kit::localizedString("alert_title"), amount.message);
    return;
  }
  // Missing data and amounts outside 1 fen to the sellable amount return without a message.
  if (!defaultAssetInfo_ || !itemAsset_ || *amount.fen <= 0 || *amount.fen > dataSource_->getCurrentAsset()) return;
  const auto& marks = AccountManager::currentAccountManager().notRealTimeTaDic();
  const auto mark = marks.find(itemId);
  // A product missing from the account's map counts as confirmed in real time.
  const bool notRealTime = mark != marks.end() && mark->second;
  const bool quick = quickOffered(*itemAsset_, *defaultAssetInfo_, *amount.fen, notRealTime);
  auto next = KTSellPassViewController::create(itemId, title(), defaultAssetInfo_, *amount.fen, quick);
  next->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(next, true);
  // Statistics are logged after the push, and only when the step was pushed or a navigation
  // controller was missing.
  logStatistics("f_redeem_button_next", itemId);
}

}  // namespace kestrova
