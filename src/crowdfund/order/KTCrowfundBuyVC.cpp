/*
 * Runs the payment confirmation screen for one order. It loads the user's cards, picks the
 * default, and hands it to KTCrowfundBuyDataSource for display. The pay button is enabled only
 * while the password length fits and the card has a bank code and account number. Paying encrypts
 * the password, asks for the card's channel and then submits the order; payGuard_ holds back a
 * second submission until a callback releases it, and dealResult turns the outcome into a result
 * screen or an alert. bottom_, set when the password field starts editing, is shared with the
 * keyboard handlers.
 */
#include "crowdfund/order/KTCrowfundBuyVC.h"

#include "api/KestrovaRequest.h"
#include "base/StatisticsRecorder.h"
#include "cards/CardQueries.h"
#include "cards/SafePay.h"
#include "crowdfund/CrowdfundScreensHelper.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundNotifications.h"
#include "products/CrowdfundUI.h"
#include "trading/TransationManager.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

void logEvent(const std::string& eventId, const std::string& label) {
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, label);
}

// "yyyy-MM-dd HH:mm" of the order's time, or of now when that text does not read so.
std::string resultTime(const std::string& createTime) {
  // The formatter is shared, so its format is set before every use instead of relying on what an
  // earlier caller left.
  auto& formatter = kit::DateFormatter::shared();
  formatter.setDateFormat("yyyy-MM-dd HH:mm");
  // A createTime that does not parse in this format falls back to the current time.
  const auto date = formatter.dateFromString(createTime);
  formatter.setDateFormat("yyyy-MM-dd");
  const kit::Date when = date ? *date : kit::Date::now();
  const std::string day = formatter.stringFromDate(when);
  formatter.setDateFormat("HH:mm");
  return day + " " + formatter.stringFromDate(when);
}

}  // namespace

void KTCrowfundBuyVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A screen shown without an order gets an empty one, so later reads through order_ never
  // dereference null.
  if (!order_) order_ = std::make_shared<OrderModel>();
  setTitle("支付确认");
  view()->setBackgroundColor(crowdfundui::kBackground);
  tableView_ = crowdfundui::formTable(*view(), heightNavBar());
  dataSource_ = std::make_shared<KTCrowfundBuyDataSource>();
  dataSource_->inputDelegate = std::weak_ptr<TransationInputDelegate>(self());
  dataSource_->delegate = std::weak_ptr<KTCrowfundBuyDataSourceDelegate>(self());
  tableView_->setDataSource(dataSource_);
  tableView_->setDelegate(dataSource_);
  view()->addSubview(tableView_);
  // The footer must exist before updateData, because updateView sets the button's enabled state.
  addFooterView();
  updateData();
  std::weak_ptr<KTCrowfundBuyVC> weak = self();
  // Weak captures keep the observers from holding the screen alive.
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto screen = weak.lock()) screen->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    // Hiding the keyboard restores the table to offset 0.
    if (auto screen = weak.lock()) screen->changeTableView(0);
  });
  bringNavigationBarToFront();
}

void KTCrowfundBuyVC::addFooterView() {
  const double w = view()->bounds().width();
  auto footer = std::make_shared<kit::View>(kit::Rect{0, 0, w, 81});
  buyButton_ = crowdfundui::redButton({10, 18, w - 20, 45}, "确认支付");
  // The button starts disabled until a card is loaded and the password is long enough.
  buyButton_->setEnabled(false);
  buyButton_->addTarget(self(), &KTCrowfundBuyVC::clickBuyButton, kit::ControlEvent::TouchUpInside);
  footer->addSubview(buyButton_);
  tableView_->setTableFooterView(footer);
}

// --- Cards ----------------------------------------------------------------------------------------

void KTCrowfundBuyVC::updateData() {
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<KTCrowfundBuyVC> weak = self();
  CardQueries::getKTCardListBlock(
      [weak](const std::optional<kit::Error>&, std::optional<std::vector<std::shared_ptr<BankInfoItem>>> cards) {
        auto screen = weak.lock();
        if (!screen) return;
        // The error is ignored: without a list, the previous cards stay and only the overlay is
        // removed.
        if (cards) screen->parseItemBankList(*cards);
        kit::ProgressOverlay::hideAllOn(*screen->view());
      });
}

void KTCrowfundBuyVC::parseItemBankList(const std::vector<std::shared_ptr<BankInfoItem>>& cards) {
  bankArray_.clear();
  for (const auto& card : cards) {
    // Null entries are dropped before anything indexes the list.
    if (card) bankArray_.push_back(card);
  }
  // Starts from the first card and lets each card flagged as default replace it. With several
  // flagged, the last one wins; an empty list leaves no card, and updateView then does nothing.
  defaultBankInfo_ = bankArray_.empty() ? nullptr : bankArray_.front();
  for (const auto& card : bankArray_) {
    if (card->defaultPayStatus) defaultBankInfo_ = card;
  }
  updateView();
}

void KTCrowfundBuyVC::updateView() {
  // Without a card, the table and the button are left as they were.
  if (!defaultBankInfo_) return;
  dataSource_->bankInfoItem = defaultBankInfo_;
  dataSource_->countCard = static_cast<int>(bankArray_.size());
  tableView_->reloadData();
  // Rechecks against the stored password so a reload keeps the button consistent with the field.
  setBuyButtonState(dataSource_->checkButtonState(nullptr, ""));
}

void KTCrowfundBuyVC::setBuyButtonState(bool passwordReady) {
  // Never pay without a bank and an account to pay from.
  const bool card = defaultBankInfo_ && !defaultBankInfo_->bankCode.empty() && !defaultBankInfo_->accountNumber.empty();
  buyButton_->setEnabled(passwordReady && card);
}

void KTCrowfundBuyVC::clickBankCell() {
  dataSource_->resignKeyBoard();
  // The picker is built on the first tap with the card list of that moment; later taps reuse it
  // and only refresh the selected index.
  if (!cardPicker_) {
    cardPicker_ = KTCardPickerViewController::create();
    cardPicker_->bankArray = bankArray_;
    cardPicker_->delegate = std::weak_ptr<KTBuyCardPickerDelegate>(self());
  }
  cardPicker_->recordIndex = pickerIndex_;
  cardPicker_->view()->setFrame(view()->bounds());
  view()->addSubview(cardPicker_->view());
  cardPicker_->displayPicker();
  // Dragging stays off while the picker covers the screen; selectIndex's dismissal turns it back
  // on.
  setNavBarCanDrag(false);
}

void KTCrowfundBuyVC::selectIndex(int index) {
  // An index outside the list keeps the current card, but the picker is dismissed either way.
  if (index >= 0 && static_cast<size_t>(index) < bankArray_.size()) {
    pickerIndex_ = index;
    defaultBankInfo_ = bankArray_[static_cast<size_t>(index)];
    updateView();
  }
  std::weak_ptr<KTCrowfundBuyVC> weak = self();
  cardPicker_->dismissPicker([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->cardPicker_->view()->removeFromSuperview();
    screen->setNavBarCanDrag(true);
  });
}

// --- Password -------------------------------------------------------------------------------------

void KTCrowfundBuyVC::completeInputByCell(TransationInputCell& cell, const std::string& text) {
  setBuyButtonState(dataSource_->checkButtonState(&cell, text));
}

// Any incomplete input disables paying at once, whatever the card state.
void KTCrowfundBuyVC::incompleteInputByCell(TransationInputCell&, const std::string&) { buyButton_->setEnabled(false); }

void KTCrowfundBuyVC::endInputByCell(TransationInputCell&) {
  // Once editing ends, the button is judged by the password row's stored text.
  setBuyButtonState(dataSource_->checkButtonState(nullptr, ""));
  tableView_->beginUpdates();
  tableView_->endUpdates();
}

void KTCrowfundBuyVC::beginInputByCell(TransationInputCell& cell) {
  const auto rect = cell.convertRectTo(cell.bounds(), tableView_->superview());
  // Records how far down the field's row reaches in the table's superview, plus 75 more. A row at
  // y 100 that is 44 high gives 219.
  bottom_ = rect.y() + rect.height() + 45 + 30;
}

void KTCrowfundBuyVC::keyboardWillShow(const kit::Notification& notification) {
  const auto info = kit::keyboardInfo(notification);
  if (!info) return;
  // The overlap is how far that point lies below the keyboard's top. With a 667-high view and a
  // 260-high keyboard, the visible area ends at 407, so a bottom_ of 450 slides the table up by
  // 43; no overlap leaves it in place.
  const double overlap = bottom_ - (view()->bounds().height() - info->frameEnd.height());
  if (overlap > 0) changeTableView(overlap);
}

void KTCrowfundBuyVC::changeTableView(double offset) {
  // Moves the table's top to the navigation bar height minus the offset, over 0.2 seconds.
  crowdfundui::slideTable(tableView_, heightNavBar() - offset, 0.2);
}

// --- Paying ---------------------------------------------------------------------------------------

void KTCrowfundBuyVC::clickBuyButton() {
  dataSource_->resignKeyBoard();
  // Repeats the card check of setBuyButtonState at the moment of paying.
  if (!defaultBankInfo_ || defaultBankInfo_->bankCode.empty() || defaultBankInfo_->accountNumber.empty()) return;
  // Both results are optional, and an absent value is sent as an empty string.
  const auto password = SafePay::safePayEncrypt(dataSource_->getPassword());
  const auto key = SafePay::safePayGetPW();
  if (!payGuard_.enter()) return;  // the payment is on its way
  auto overlay = showWindowOverlay(*this);
  // The card and the order id are captured by value, so changing cards while the requests run does
  // not change what is paid with.
  const auto card = defaultBankInfo_;
  std::weak_ptr<KTCrowfundBuyVC> weak = self();
  const std::string orderId = order_->orderId;
  CardQueries::getCardChannelWithCardNum(
      card->accountNumber, card->bankCode, "",
      [weak, overlay, card, orderId, password, key](const std::optional<kit::Error>& error,
                                                    std::shared_ptr<CardChannelModel>) {
        // The session that asked has ended: nothing is paid for it, whoever is logged in now.
        if (error && crowdfundui::ofEndedSession(*error)) {
          // The overlay is hidden even when the screen is gone; the guard is released only if the
          // screen still exists.
          hideOverlay(overlay);
          if (auto screen = weak.lock()) screen->payGuard_.release();
          return;
        }
        // Otherwise the channel's answer does not decide anything: the payment follows in every case.
        TransationManager::sharedManager().buyOrderId(
            orderId, card->bankCode, card->accountNumber, password.value_or(""), key.value_or(""),
            [weak, overlay](const std::optional<kit::Error>& error, std::shared_ptr<KTCrowfundCheckRequest>) {
              hideOverlay(overlay);
              auto screen = weak.lock();
              if (!screen) return;
              screen->payGuard_.release();
              if (error && crowdfundui::ofEndedSession(*error)) return;  // nothing to tell the next user
              screen->dealResult(error);
            });
      });
  // Logged as soon as the payment starts, before any answer comes back.
  logEvent("c_password_pay", order_->projectId);
}

void KTCrowfundBuyVC::showResult(unsigned state, const std::string& status, const std::string& desc) {
  auto result = std::make_shared<MyCrowdFundTransationResultVC>();
  result->delegate = std::weak_ptr<TransationResultDelegate>(self());
  result->projectId = order_->projectId;
  result->projectName = order_->projectName;
  result->packageName = order_->packageName;
  result->transationState = state;
  result->status = status;
  result->statusDesc = desc;
  // The result screen is pushed only when this screen sits in a navigation controller.
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void KTCrowfundBuyVC::dealResult(const std::optional<kit::Error>& error) {
  if (!error) {
    // The success time comes from the order's createTime, through resultTime.
    showResult(MyCrowdFundTransationResultVC::kSuccess, "购买成功", resultTime(order_->createTime));
    kit::NotificationCenter::defaultCenter().post(CrowdfundDidTransation_Notification);
    logEvent("c_password_pay_success", order_->projectId);
    return;
  }
  const long code = error->code;
  // The error's domain carries the message text shown to the user.
  const std::string& message = error->domain;
  // Negative codes are handled first. No network shows an alert, a server alert shows the message,
  // an HTTP failure counts as still processing, and any other negative code is a failure.
  if (code == -KTResultCodeNoNetwork) {
    crowdfundui::alert(*this, kit::localizedString("alert_title"), kit::localizedString("no_network_string"),
                       kit::localizedString("alert_confirm"));
  } else if (code == -KTResultCodeServerAlert) {
    crowdfundui::alert(*this, "提示", message, kit::localizedString("alert_confirm"));
  } else if (code == -KTResultCodeHttpFailure) {
    showResult(MyCrowdFundTransationResultVC::kProcessing, "受理中", "");
  } else if (code < 0) {
    showResult(MyCrowdFundTransationResultVC::kFailure, "购买失败", message);
  } else if (code == TransationManager::kCrowdfundOrderFailed) {
    // The service settled the order as failed; its state text says why.
    showResult(MyCrowdFundTransationResultVC::kFailure, "购买失败", message);
  } else if (code == KTResultCodeProcessing || code == KTResultCodeNoNetwork || code == KTResultCodeHttpFailure) {
    // These codes count as still processing without text; any code not listed also counts as
    // processing but shows the message.
    showResult(MyCrowdFundTransationResultVC::kProcessing, "受理中", "");
  } else {
    showResult(MyCrowdFundTransationResultVC::kProcessing, "受理中", message);
  }
}

void KTCrowfundBuyVC::backTransationResult() {
  auto* nav = navigationController();
  if (!nav) return;
  const auto stack = nav->viewControllers();
  // First choice: pop to the screen just below the first confirm-order screen. Such a screen at
  // index 0 has nothing below it and is skipped.
  for (size_t i = 0; i < stack.size(); ++i) {
    if (dynamic_cast<KTCrowfundConfirmOrderVC*>(stack[i].get()) && i > 0) {
      nav->popToViewController(stack[i - 1].get(), true);
      return;
    }
  }
  // Otherwise the same is tried with the first screen whose class name is in the transaction list
  // entries. If neither is found, the stack stays as it is.
  const auto& lists = crowdfundEntries().transactionListClasses;
  for (size_t i = 0; i < stack.size(); ++i) {
    const std::string name = stack[i]->className();
    if (std::find(lists.begin(), lists.end(), name) != lists.end() && i > 0) {
      nav->popToViewController(stack[i - 1].get(), true);
      return;
    }
  }
}

}  // namespace kestrova
