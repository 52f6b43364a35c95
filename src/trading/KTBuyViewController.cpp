/*
 * The buy form's data source and screen. The data source builds the card row and the amount and
 * password rows. It works out the amount limits in fen from the chosen card and from the tip
 * file's entry for that card's bank. The screen loads tips, then the first product page, then the
 * product's cards, and hands the chosen card to the data source before reloading. Input-cell
 * callbacks update editingMoneyStr and the buy button. The buy button sends the order through
 * TransationManager once startOrder allows it.
 */
#include "trading/KTBuyViewController.h"

#include <cmath>
#include <limits>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/SafeValue.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "trading/AmountText.h"
#include "trading/FundCardList.h"
#include "trading/FundTradeSupport.h"
#include "trading/TransationManager.h"

namespace kestrova {

// --- Data source ---------------------------------------------------------------------------------

KTBuyDataSource::KTBuyDataSource()
    : moneyCell_(makeCell<TransationInputCell>()), passwordCell_(makeCell<TransationInputCell>()) {}

bool KTBuyDataSource::isBankOrInsurance() const { return isBankOrInsuranceProduct(itemId); }

const kit::Value* KTBuyDataSource::tipsEntry() const {
  // The tip entry needs a card, a tips record and its per-bank dictionary, and is looked up by the
  // card's bank code.
  if (!bankInfoItem || !tipsItem || !tipsItem->buyTipsDic) return nullptr;
  auto found = tipsItem->buyTipsDic->find(bankInfoItem->bankCode);
  return found == tipsItem->buyTipsDic->end() ? nullptr : &found->second;
}

int64_t KTBuyDataSource::lowerLimitFen() const {
  // A card minimum of zero or less means no lower limit.
  if (!bankInfoItem || bankInfoItem->minAmount <= 0) return 0;
  return fenOf(bankInfoItem->minAmount);
}

std::optional<int64_t> KTBuyDataSource::upperLimitFen() const {
  std::optional<int64_t> upper;
  // A card maximum at or above half of kNoUpperLimit puts no cap from the card.
  if (bankInfoItem && bankInfoItem->maxAmount < kNoUpperLimit / 2) upper = fenOf(bankInfoItem->maxAmount);
  if (const kit::Value* entry = tipsEntry()) {
    // The tip file's cap for the bank, whole yuan; an entry without one caps at 0.
    const double capYuan = std::trunc(amountFromText(valueForKeySafely(*entry, "max_amount")));
    // Whole yuan into fen without overflow: nothing (or less) is 0, beyond any amount is no cap.
    int64_t capFen = 0;
    // 9e16 yuan is 9e18 fen, close to the int64 maximum of about 9.22e18, so such caps become
    // max/2 instead of overflowing.
    if (capYuan >= 9e16) {
      capFen = std::numeric_limits<int64_t>::max() / 2;
    } else if (capYuan > 0) {
      // A cap of 500.9 is cut to 500 yuan, which is 50000 fen.
      capFen = static_cast<int64_t>(capYuan) * 100;
    }
    // With both caps present the smaller one wins; otherwise the one present stands.
    upper = upper ? std::min(*upper, capFen) : capFen;
  }
  return upper;
}

bool KTBuyDataSource::checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const {
  // An empty edit text does not count as the edit, so the field's current text is used instead.
  const bool editingMoney = cell == moneyCell_.get() && text && !text->empty();
  const bool editingPassword = cell == passwordCell_.get() && text && !text->empty();
  const std::string amountText = editingMoney ? *text : moneyCell_->valueText();
  const std::string password = editingPassword ? *text : passwordCell_->valueText();
  const int64_t amount = amountFenOrZero(amountText);
  const auto upper = upperLimitFen();
  const bool amountOk = amount > 0 && amount >= lowerLimitFen() && (!upper || amount <= *upper);
  const size_t length = kit::utf16Length(password);
  // The password length is counted in UTF-16 units and must be 6 to 20. Bank or insurance products
  // never enable the button.
  return amountOk && length >= 6 && length <= 20 && !isBankOrInsurance();
}

std::string KTBuyDataSource::getTipString() const {
  std::string tip;
  // The product's own buy tip wins over the tip for the card's bank.
  if (tipsItem && tipsItem->buyTips && !tipsItem->buyTips->empty()) {
    tip = *tipsItem->buyTips;
  } else if (const kit::Value* entry = tipsEntry()) {
    tip = textOrEmpty(valueForKeySafely(*entry, "tip"));
  }
  const std::string typed = editingMoneyStr ? *editingMoneyStr : moneyCell_->valueText();
  // With nothing typed, only the tip shows.
  if (typed.empty()) return tip;
  const ParsedAmount amount = parseAmountFen(typed);
  // An amount that does not parse shows the parser's message in place of the tip.
  if (!amount.fen) return amount.message;
  // A zero amount skips the limit checks and keeps the tip; the lower limit is tested before the
  // upper one.
  if (*amount.fen > 0) {
    const auto upper = upperLimitFen();
    if (*amount.fen < lowerLimitFen()) {
      return "投钱金额不满足银行最小限额" + fenAsYuanText(lowerLimitFen()) + "元要求";
    }
    if (upper && *amount.fen > *upper) return "投钱金额不满足银行最大限额" + fenAsYuanText(*upper) + "元要求";
  }
  return tip;
}

void KTBuyDataSource::resignKeyBoard() {
  moneyCell_->resignInput();
  passwordCell_->resignInput();
}

void KTBuyDataSource::configureInputCells() {
  // Made once: the typed texts survive every reload.
  if (inputCellsConfigured_) return;
  // The flag is set first, so the setup below runs once per data source.
  inputCellsConfigured_ = true;
  moneyCell_->setTitleText("投钱金额（元）");
  const std::string unit = kit::localizedString("unit_money");
  moneyCell_->setPlaceholderText(lowerLimitFen() > 0 ? "≥ " + fenAsYuanText(lowerLimitFen()) + unit : "≥ 1" + unit);
  moneyCell_->setKeyboardType(kit::KeyboardType::NumberPad);
  moneyCell_->setOnlyNumber(true);
  moneyCell_->setMaxLength(8);
  moneyCell_->setInputCheck(kInputCheckLength);
  moneyCell_->setSepratorState(2 | 4);
  moneyCell_->setDelegate(inputDelegate);
  moneyCell_->updateView();
  configurePasswordCell(*passwordCell_, 1 | 8);
}

std::shared_ptr<kit::TableViewCell> KTBuyDataSource::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section == 0) {
    cardCell_->setTitleText("投钱银行卡");
    cardCell_->setSepratorState(2 | 8);
    if (bankInfoItem) {
      cardCell_->setImageUrl(resourceBaseAddress() + "/bank/ic_" + bankInfoItem->bankCode + ".png");
      cardCell_->setValueText(cardValueText(bankInfoItem->bankName, bankInfoItem->accountNumberDisplay,
                                            kit::Color::rgba(0.4, 0.4, 0.4)));
      // The arrow shows exactly when tapping the row opens the picker: more than one card, or a
      // bank or insurance product, as didSelectRow checks.
      cardCell_->setImage(countCard > 1 || isBankOrInsurance() ? kit::imageNamed("more_right_image.png") : nullptr);
    } else {
      // Without a card the row is cleared, so no earlier card's icon or text lingers.
      cardCell_->setImageUrl(std::nullopt);
      cardCell_->setValueText({});
      cardCell_->setImage(nullptr);
    }
    cardCell_->updateView();
    return cardCell_;
  }
  // The input rows are set up lazily on their first request, when the card limits are already
  // known.
  configureInputCells();
  // The minimum follows the chosen card; only the placeholder changes, the typed text stays.
  const std::string unit = kit::localizedString("unit_money");
  moneyCell_->valueTextField()->setPlaceholder(lowerLimitFen() > 0 ? "≥ " + fenAsYuanText(lowerLimitFen()) + unit
                                                                    : "≥ 1" + unit);
  // Row 0 is the amount and row 1 the password.
  return indexPath.row == 0 ? moneyCell_ : passwordCell_;
}

void KTBuyDataSource::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.section != 0) return;
  if (countCard > 1 || isBankOrInsurance()) {
    if (auto d = delegate.lock()) d->clickBankCell();
  }
}

// --- Screen --------------------------------------------------------------------------------------

std::shared_ptr<KTBuyViewController> KTBuyViewController::create(const std::string& itemId, const std::string& title) {
  auto screen = std::make_shared<KTBuyViewController>();
  screen->itemId = itemId;
  screen->setTitle(title);
  return screen;
}

std::shared_ptr<KTBuyViewController> KTBuyViewController::self() {
  // shared_from_this needs the screen to be owned by a shared_ptr, which create provides.
  return std::static_pointer_cast<KTBuyViewController>(shared_from_this());
}

void KTBuyViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The callbacks hold the screen weakly, so a screen that has closed is not kept alive and its
  // callbacks do nothing.
  std::weak_ptr<KTBuyViewController> weak = self();
  dataSource_ = std::make_shared<KTBuyDataSource>();
  dataSource_->delegate = std::static_pointer_cast<KTBuyDataSourceDelegate>(self());
  buildForm({"收益说明", "buy_", 40, "确认投钱"}, dataSource_, [weak] {
    if (auto s = weak.lock()) s->clickBuyButton();
  });
  updateData();
}

void KTBuyViewController::updateData() {
  loading_ = true;
  std::weak_ptr<KTBuyViewController> weak = self();
  // The loads are chained: tips, then page 0 of the product list (its result ignored), then the
  // product's cards.
  loadTips([weak] {
    FinanceManager::sharedManager().getFinanceArrayWithPage(
        0, [weak](const std::optional<kit::Error>&, std::optional<ProductList>) {
          auto s = weak.lock();
          if (!s) return;
          getFundCardList(s->itemId, [weak](const std::optional<kit::Error>& error, std::optional<FundCards> cards) {
            auto s = weak.lock();
            if (!s) return;
            // A failed card load keeps the earlier cards; updateView then alerts if no card was
            // ever chosen.
            if (!error && cards) s->parseItemBankList(*cards);
            s->loading_ = false;
            kit::ProgressOverlay::hideAllOn(*s->view());
            s->updateView();
          });
        });
  });
}

void KTBuyViewController::parseItemBankList(const std::vector<std::shared_ptr<BankInfoItem>>& cards) {
  bankArray_ = cards;
  defaultBankInfo_ = chooseDefaultCard(bankArray_);
}

void KTBuyViewController::updateView() {
  // No card to pay with: the customer is alerted and the screen pops off once the alert is tapped.
  if (!defaultBankInfo_) {
    std::weak_ptr<KTBuyViewController> weak = self();
    showPlainAlert(*this, kit::localizedString("alert_title"), kit::localizedString("string_request_error"),
                   [weak] {
                     auto s = weak.lock();
                     if (!s) return;
                     if (auto* nav = s->navigationController()) nav->popViewController(true);
                   });
    return;
  }
  dataSource_->bankInfoItem = defaultBankInfo_;
  dataSource_->tipsItem = tipsItem_;
  dataSource_->itemId = itemId;
  // The card count decides whether the card row shows the picker arrow.
  dataSource_->countCard = static_cast<int>(bankArray_.size());
  tableView_->reloadData();
}

void KTBuyViewController::completeInputByCell(TransationInputCell& cell, const std::string& text) {
  formButton_->setEnabled(dataSource_->checkButtonState(&cell, text));
  if (&cell != dataSource_->moneyCell().get()) return;
  // The tip is measured now, while the field still shows the text before this keystroke.
  dataSource_->editingMoneyStr = text;
  refreshHeights(*tableView_);
}

void KTBuyViewController::incompleteInputByCell(TransationInputCell& cell, const std::string& text) {
  // Incomplete input disables the button outright, without checking the limits.
  formButton_->setEnabled(false);
  if (&cell != dataSource_->moneyCell().get()) return;
  dataSource_->editingMoneyStr = text;
  refreshHeights(*tableView_);
}

void KTBuyViewController::endInputByCell(TransationInputCell& cell) {
  // Editing is over, so the tip falls back to the field's own text.
  dataSource_->editingMoneyStr = std::nullopt;
  formButton_->setEnabled(dataSource_->checkButtonState(&cell, std::nullopt));
  tableView_->reloadSections({0});
  refreshHeights(*tableView_);
}

void KTBuyViewController::clickBuyButton() {
  dataSource_->resignKeyBoard();
  const ParsedAmount amount = parseAmountFen(dataSource_->moneyCell()->valueText());
  // A parsed amount of zero or less asks for an amount; an amount that does not parse shows the
  // parser's message.
  if (!amount.fen || *amount.fen <= 0) {
    showPlainAlert(*this, kit::localizedString("alert_title"),
                   amount.fen ? "请输入投钱金额" : amount.message);
    return;
  }
  if (!defaultBankInfo_) return;
  const std::string password = dataSource_->passwordCell()->valueText();
  // The amount is kept before sending, so fillSuccess shows the amount the order went out with.
  lastAmountFen_ = *amount.fen;
  auto blocks = startOrder();
  if (!blocks) return;  // the order sent before is still out
  TransationManager::sharedManager().buyItemId(itemId, lastAmountFen_, *defaultBankInfo_, password,
                                               std::move(blocks->outcome), std::move(blocks->accepted));
  logStatistics("f_open_pay_button", itemId);
}

void KTBuyViewController::fillSuccess(KTTransationResultViewController& result,
                                      const KestrovaTransactionStateRequest* request) {
  // Without a status request, both dates are left empty.
  result.money = fenAsYuanText(lastAmountFen_);
  result.buyTime = fundOrderTime(request);
  result.textDateOne = request ? request->confirmTime() : std::string();
  result.textTitleOne = "收益开始时间";
  result.textDateTwo = request ? request->displayTime() : std::string();
  result.textTitleTwo = "收益显示时间";
}

void KTBuyViewController::backTransationResult() {
  // Back to the screen beneath this one: the result screen and this form both go.
  auto* nav = navigationController();
  const auto at = stackIndex();
  // When this screen is at index 0 or not in the stack, nothing is popped.
  if (nav && at && *at > 0) nav->popToViewController(nav->viewControllers()[*at - 1].get(), true);
}

}  // namespace kestrova
