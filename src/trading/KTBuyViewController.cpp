#include "trading/KTBuyViewController.h"

#include <cmath>
#include <limits>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/SafeValue.h"
#include "app/KTWebViewController.h"
#include "app/base/StatisticsRecorder.h"
#include "kit/foundation/Localized.h"
#include "app/base/XJNavigationBarView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "trading/AmountText.h"
#include "trading/FundCardList.h"
#include "trading/FundTradeSupport.h"
#include "trading/TransationManager.h"
#include "ui/DateFormatting.h"

namespace kestrova {

// --- Outcome of a fund order ---------------------------------------------------------------------

FundOrderOutcome fundOrderOutcome(const std::optional<kit::Error>& error, int32_t successState) {
  FundOrderOutcome outcome;
  if (!error) {
    outcome.state = successState;
    return outcome;
  }
  const long code = error->code;
  if (code == -KTResultCodeNoNetwork) {
    outcome.alert = true;
    outcome.alertTitle = kit::localizedString("alert_title");
    outcome.alertMessage = kit::localizedString("no_network_string");
    return outcome;
  }
  if (code < 0 && code != -KTResultCodeHttpFailure) {
    outcome.alert = true;
    outcome.alertTitle = "受理失败";
    outcome.alertMessage = error->domain;
    return outcome;
  }
  outcome.state = KTTransationResultViewController::kStateProcessing;
  outcome.status = "受理中";
  const bool plainProcessing = code == -KTResultCodeHttpFailure || code == KTResultCodeNoNetwork ||
                               code == KTResultCodeHttpFailure || code == KTResultCodeProcessing;
  if (!plainProcessing) outcome.statusDesc = error->domain;
  return outcome;
}

std::string fundOrderTime(const KestrovaTransactionStateRequest* request) {
  const std::string text = request ? request->recieveTime() : std::string();
  const kit::Date date = longDate(text).value_or(kit::Date::now());
  return normalDateString(date) + " " + shortDateString(date);
}

// --- Data source ---------------------------------------------------------------------------------

KTBuyDataSource::KTBuyDataSource() {
  const double width = kit::mainScreenSize().width;
  hintView_ = std::make_shared<KTTransationHintView>(kit::Rect(0, 0, width, 15));
  hintView_->setTitleType(KTTransationHintView::kTitleWord);
  cardCell_ = std::make_shared<TransationDisplayCell>();
  moneyCell_ = std::make_shared<TransationInputCell>();
  passwordCell_ = std::make_shared<TransationInputCell>();
  cardCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  moneyCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  passwordCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

bool KTBuyDataSource::isBankOrInsurance() const { return isBankOrInsuranceProduct(itemId); }

const kit::Value* KTBuyDataSource::tipsEntry() const {
  if (!bankInfoItem || !tipsItem || !tipsItem->buyTipsDic) return nullptr;
  auto found = tipsItem->buyTipsDic->find(bankInfoItem->bankCode);
  return found == tipsItem->buyTipsDic->end() ? nullptr : &found->second;
}

int64_t KTBuyDataSource::lowerLimitFen() const {
  if (!bankInfoItem || bankInfoItem->minAmount <= 0) return 0;
  return fenOf(bankInfoItem->minAmount);
}

std::optional<int64_t> KTBuyDataSource::upperLimitFen() const {
  std::optional<int64_t> upper;
  if (bankInfoItem && bankInfoItem->maxAmount < kNoUpperLimit / 2) upper = fenOf(bankInfoItem->maxAmount);
  if (const kit::Value* entry = tipsEntry()) {
    // The tip file's cap for the bank, whole yuan; an entry without one caps at 0.
    const double capYuan = std::trunc(amountFromText(valueForKeySafely(*entry, "max_amount")));
    // Whole yuan into fen without overflow: nothing (or less) is 0, beyond any amount is no cap.
    int64_t capFen = 0;
    if (capYuan >= 9e16) {
      capFen = std::numeric_limits<int64_t>::max() / 2;
    } else if (capYuan > 0) {
      capFen = static_cast<int64_t>(capYuan) * 100;
    }
    upper = upper ? std::min(*upper, capFen) : capFen;
  }
  return upper;
}

bool KTBuyDataSource::checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const {
  const bool editingMoney = cell == moneyCell_.get() && text && !text->empty();
  const bool editingPassword = cell == passwordCell_.get() && text && !text->empty();
  const std::string amountText = editingMoney ? *text : moneyCell_->valueText();
  const std::string password = editingPassword ? *text : passwordCell_->valueText();
  const int64_t amount = amountFenOrZero(amountText);
  const auto upper = upperLimitFen();
  const bool amountOk = amount > 0 && amount >= lowerLimitFen() && (!upper || amount <= *upper);
  const size_t length = kit::utf16Length(password);
  return amountOk && length >= 6 && length <= 20 && !isBankOrInsurance();
}

std::string KTBuyDataSource::getTipString() const {
  std::string tip;
  if (tipsItem && tipsItem->buyTips && !tipsItem->buyTips->empty()) {
    tip = *tipsItem->buyTips;
  } else if (const kit::Value* entry = tipsEntry()) {
    tip = textOrEmpty(valueForKeySafely(*entry, "tip"));
  }
  const std::string typed = moneyCell_->valueText();
  if (typed.empty()) return tip;
  const ParsedAmount amount = parseAmountFen(typed);
  if (!amount.fen) return amount.message;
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

  passwordCell_->setTitleText("支付密码");
  passwordCell_->setPlaceholderText("瓦诺钱包支付密码");
  passwordCell_->setKeyboardType(kit::KeyboardType::Default);
  passwordCell_->setMinLength(6);
  passwordCell_->setMaxLength(20);
  passwordCell_->setInputCheck(kInputCheckLength);
  passwordCell_->setSecureTextEntry(true);
  passwordCell_->setSepratorState(1 | 8);
  passwordCell_->setDelegate(inputDelegate);
  passwordCell_->updateView();
}

std::shared_ptr<kit::TableViewCell> KTBuyDataSource::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section == 0) {
    cardCell_->setTitleText("投钱银行卡");
    cardCell_->setSepratorState(2 | 8);
    if (bankInfoItem) {
      cardCell_->setImageUrl(resourceBaseAddress() + "/bank/ic_" + bankInfoItem->bankCode + ".png");
      cardCell_->setValueText(cardValueText(bankInfoItem->bankName, bankInfoItem->accountNumberDisplay,
                                            kit::Color::rgba(0.4, 0.4, 0.4)));
      cardCell_->setImage(countCard > 1 || isBankOrInsurance() ? kit::imageNamed("more_right_image.png") : nullptr);
    } else {
      cardCell_->setImageUrl(std::nullopt);
      cardCell_->setValueText({});
      cardCell_->setImage(nullptr);
    }
    cardCell_->updateView();
    return cardCell_;
  }
  configureInputCells();
  // The minimum follows the chosen card; only the placeholder changes, the typed text stays.
  const std::string unit = kit::localizedString("unit_money");
  moneyCell_->valueTextField()->setPlaceholder(lowerLimitFen() > 0 ? "≥ " + fenAsYuanText(lowerLimitFen()) + unit
                                                                    : "≥ 1" + unit);
  return indexPath.row == 0 ? moneyCell_ : passwordCell_;
}

std::optional<double> KTBuyDataSource::heightForHeader(kit::TableView&, int section) {
  if (section == 0) return 15;
  const double height = hintView_->heightWithHint(getTipString());
  return height > 0 ? height : 15;
}

std::shared_ptr<kit::View> KTBuyDataSource::viewForHeader(kit::TableView& tableView, int section) {
  if (section == 0) return std::make_shared<kit::View>(kit::Rect(0, 0, tableView.bounds().width(), 15));
  const std::string tip = getTipString();
  const double height = hintView_->heightWithHint(tip);
  kit::Rect frame = hintView_->frame();
  frame.size.height = height > 0 ? height : 15;
  hintView_->setFrame(frame);
  return hintView_;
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
  return std::static_pointer_cast<KTBuyViewController>(shared_from_this());
}

void KTBuyViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(title());
  std::weak_ptr<KTBuyViewController> weak = self();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto s = weak.lock()) s->clickRight();
      },
      "收益说明"));
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kFormBackground);
  const double top = heightNavBar() - 40;
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  tableView_->setBackgroundColor(kFormBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), 40)));
  dataSource_ = std::make_shared<KTBuyDataSource>();
  dataSource_->itemId = itemId;
  dataSource_->inputDelegate = std::static_pointer_cast<TransationInputDelegate>(self());
  dataSource_->delegate = std::static_pointer_cast<KTBuyDataSourceDelegate>(self());
  tableView_->setDataSource(dataSource_);
  tableView_->setDelegate(dataSource_);
  buyButton_ = makeRedButton("确认投钱", bounds.width());
  buyButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickBuyButton();
  });
  buyButton_->setEnabled(false);
  tableView_->setTableFooterView(footerWith(buyButton_, bounds.width()));
  view()->addSubview(tableView_);
  bringNavigationBarToFront();
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto s = weak.lock()) s->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->keyboardWillHide();
  });
  updateData();
}

void KTBuyViewController::updateData() {
  loading_ = true;
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<KTBuyViewController> weak = self();
  TransationManager::sharedManager().getTransationTipsWithItemId(
      itemId, [weak](const std::optional<kit::Error>& error, std::shared_ptr<TipsItem> tips) {
        auto s = weak.lock();
        if (!s) return;
        s->tipsItem_ = error ? nullptr : tips;
        FinanceManager::sharedManager().getFinanceArrayWithPage(
            0, [weak](const std::optional<kit::Error>&, std::optional<ProductList>) {
              auto s = weak.lock();
              if (!s) return;
              getFundCardList(
                  s->itemId, [weak](const std::optional<kit::Error>& error, std::optional<FundCards> cards) {
                    auto s = weak.lock();
                    if (!s) return;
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
  if (!defaultBankInfo_) {
    std::weak_ptr<KTBuyViewController> weak = self();
    showPlainAlert(kit::localizedString("alert_title"), kit::localizedString("string_request_error"), [weak] {
      auto s = weak.lock();
      if (!s) return;
      if (auto* nav = s->navigationController()) nav->popViewController(true);
    });
    return;
  }
  dataSource_->bankInfoItem = defaultBankInfo_;
  dataSource_->tipsItem = tipsItem_;
  dataSource_->itemId = itemId;
  dataSource_->countCard = static_cast<int>(bankArray_.size());
  tableView_->reloadData();
}

void KTBuyViewController::completeInputByCell(TransationInputCell& cell, const std::string& text) {
  buyButton_->setEnabled(dataSource_->checkButtonState(&cell, text));
  if (&cell == dataSource_->moneyCell().get()) refreshHeights(*tableView_);
}

void KTBuyViewController::incompleteInputByCell(TransationInputCell& cell, const std::string&) {
  buyButton_->setEnabled(false);
  if (&cell == dataSource_->moneyCell().get()) refreshHeights(*tableView_);
}

void KTBuyViewController::endInputByCell(TransationInputCell& cell) {
  buyButton_->setEnabled(dataSource_->checkButtonState(&cell, std::nullopt));
  tableView_->reloadSections({0});
  refreshHeights(*tableView_);
}

void KTBuyViewController::beginInputByCell(TransationInputCell& cell) {
  bottom_ = rowBottomIn(*tableView_, cell) + 45 + 30;
}

void KTBuyViewController::keyboardWillShow(const kit::Notification& notification) {
  auto info = kit::keyboardInfo(notification);
  if (!info) return;
  const double overlap = bottom_ - (view()->bounds().height() - info->frameEnd.height());
  if (overlap > 0) moveTable(overlap);
}

void KTBuyViewController::keyboardWillHide() { moveTable(0); }

void KTBuyViewController::moveTable(double overlap) {
  kit::Rect frame = tableView_->frame();
  frame.origin.y = heightNavBar() - 40 - overlap;
  auto table = tableView_;
  kit::View::animate(0.2, [table, frame] { table->setFrame(frame); });
}

void KTBuyViewController::clickRight() {
  auto page = std::make_shared<KTWebViewController>();
  page->setTitle("收益说明");
  page->urlString = resourceBaseAddress() + "/helpcenter/buy_" + itemId + ".html";
  page->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(page, true);
}

void KTBuyViewController::clickBankCell() {
  dataSource_->resignKeyBoard();
  if (!cardPicker_) {
    cardPicker_ = KTCardPickerViewController::create();
    cardPicker_->itemId = itemId;
    cardPicker_->bankArray = bankArray_;
    cardPicker_->delegate = std::static_pointer_cast<KTBuyCardPickerDelegate>(self());
    cardPicker_->recordIndex = 0;
  } else {
    cardPicker_->recordIndex = pickerIndex_;
  }
  cardPicker_->view()->setFrame(view()->bounds());
  view()->addSubview(cardPicker_->view());
  cardPicker_->displayPicker();
  setNavBarCanDrag(false);
}

void KTBuyViewController::selectIndex(int index) {
  if (index >= 0 && static_cast<size_t>(index) < bankArray_.size()) {
    pickerIndex_ = index;
    defaultBankInfo_ = bankArray_[static_cast<size_t>(index)];
    updateView();
    buyButton_->setEnabled(dataSource_->checkButtonState(nullptr, std::nullopt));
  }
  if (!cardPicker_) return;
  std::weak_ptr<KTBuyViewController> weak = self();
  cardPicker_->dismissPicker([weak] {
    auto s = weak.lock();
    if (!s) return;
    s->cardPicker_->view()->removeFromSuperview();
    s->setNavBarCanDrag(true);
  });
}

void KTBuyViewController::clickBuyButton() {
  dataSource_->resignKeyBoard();
  const ParsedAmount amount = parseAmountFen(dataSource_->moneyCell()->valueText());
  if (!amount.fen || *amount.fen <= 0) {
    showPlainAlert(kit::localizedString("alert_title"), amount.fen ? "请输入投钱金额" : amount.message);
    return;
  }
  if (!defaultBankInfo_) return;
  const std::string password = dataSource_->passwordCell()->valueText();
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<KTBuyViewController> weak = self();
  const int64_t fen = *amount.fen;
  lastAmountFen_ = fen;
  resultScreen_.reset();
  TransationManager::sharedManager().buyItemId(
      itemId, fen, *defaultBankInfo_, password,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<KestrovaTransactionStateRequest> request) {
        auto s = weak.lock();
        if (!s) return;
        kit::ProgressOverlay::hideAllOn(*s->view());
        s->dealResult(error, request);
      },
      [weak] {
        if (auto s = weak.lock()) s->orderAccepted();
      });
  logStatistics("f_open_pay_button", itemId);
}

void KTBuyViewController::orderAccepted() {
  kit::ProgressOverlay::hideAllOn(*view());
  auto result = KTTransationResultViewController::create();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(self());
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = KTTransationResultViewController::kStateProcessing;
  result->status = StyledText{"受理中", {}};
  result->setHidesBottomBarWhenPushed(true);
  resultScreen_ = result;
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void KTBuyViewController::dealResult(const std::optional<kit::Error>& error,
                                     std::shared_ptr<KestrovaTransactionStateRequest> request) {
  const FundOrderOutcome outcome = fundOrderOutcome(error, KTTransationResultViewController::kStateBought);
  if (outcome.alert) {
    showPlainAlert(outcome.alertTitle, outcome.alertMessage);
    return;
  }
  auto shown = resultScreen_.lock();
  auto result = shown ? shown : KTTransationResultViewController::create();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(self());
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = outcome.state;
  result->status = StyledText{outcome.status, {}};
  result->statusDesc = outcome.statusDesc;
  if (!error) {
    result->money = fenAsYuanText(lastAmountFen_);
    result->buyTime = fundOrderTime(request.get());
    result->textDateOne = request ? request->confirmTime() : std::string();
    result->textTitleOne = "收益开始时间";
    result->textDateTwo = request ? request->displayTime() : std::string();
    result->textTitleTwo = "收益显示时间";
    logStatistics("f_open_pay_succese", itemId);
  }
  if (shown) {
    shown->refreshContent();
    return;
  }
  result->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void KTBuyViewController::backTransationResult() {
  // Back to the screen beneath this one: the result screen and this form both go.
  auto* nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].get() != this) continue;
    if (i > 0) nav->popToViewController(stack[i - 1].get(), true);
    return;
  }
}

}  // namespace kestrova
