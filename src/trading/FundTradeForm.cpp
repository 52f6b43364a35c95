/*
 * Supplies the behaviour shared by the fund buy and sell forms. fundOrderOutcome turns an order's
 * error into either an alert on the form or a result-screen state, and dealResult applies it. An
 * order form calls startOrder to get its outcome and acceptance callbacks. Acceptance pushes a
 * result screen showing processing, and the outcome later refreshes that same screen or pushes a
 * new one. buildForm must run before the keyboard handling and the card choice, because they use
 * the table, button and layout it stores.
 */
#include "trading/FundTradeForm.h"

#include "session/AccountManager.h"
#include "api/ApiHosts.h"
#include "base/KTWebViewController.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "trading/FundTradeSupport.h"
#include "ui/DateFormatting.h"

namespace kestrova {

// --- Outcome of a fund order ---------------------------------------------------------------------

FundOrderOutcome fundOrderOutcome(const std::optional<kit::Error>& error, int32_t successState) {
  // A missing error is a success: only the state is set here, and the status and description stay
  // empty.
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
  if (code == -KTResultCodeSessionEnded) {
    // Nothing was accepted: the login has ended (the login page is offered meanwhile).
    outcome.alert = true;
    outcome.alertTitle = kit::localizedString("alert_title");
    outcome.alertMessage = error->domain;
    return outcome;
  }
  // Any other negative code, except the negated HTTP failure, means the request itself failed and
  // becomes an alert with the server's message.
  if (code < 0 && code != -KTResultCodeHttpFailure) {
    outcome.alert = true;
    outcome.alertTitle = "受理失败";
    outcome.alertMessage = error->domain;
    return outcome;
  }
  // Everything left is shown as processing rather than as a failure: the negated HTTP failure and
  // every non-negative code.
  outcome.state = KTTransationResultViewController::kStateProcessing;
  outcome.status = "受理中";
  // The listed codes show only the plain processing status. Any other code also shows the error's
  // domain text as the description.
  const bool plainProcessing = code == -KTResultCodeHttpFailure || code == KTResultCodeNoNetwork ||
                               code == KTResultCodeHttpFailure || code == KTResultCodeProcessing;
  if (!plainProcessing) outcome.statusDesc = error->domain;
  return outcome;
}

std::string fundOrderTime(const KestrovaTransactionStateRequest* request) {
  const std::string text = request ? request->recieveTime() : std::string();
  // An empty or unreadable receive time, or a null request, falls back to the current time.
  const kit::Date date = longDate(text).value_or(kit::Date::now());
  return normalDateString(date) + " " + shortDateString(date);
}

// --- Data sources ----------------------------------------------------------------------------------

std::shared_ptr<KTTransationHintView> FundTradeFormDataSource::makeHintView() {
  auto hint = std::make_shared<KTTransationHintView>(kit::Rect(0, 0, kit::mainScreenSize().width, 15));
  hint->setTitleType(KTTransationHintView::kTitleWord);
  return hint;
}

std::shared_ptr<kit::View> FundTradeFormDataSource::gapHeader(kit::TableView& tableView) {
  return std::make_shared<kit::View>(kit::Rect(0, 0, tableView.bounds().width(), 15));
}

std::shared_ptr<kit::View> FundTradeFormDataSource::sizedHint(
    const std::shared_ptr<KTTransationHintView>& hint, double height) {
  kit::Rect frame = hint->frame();
  // A hint height of 0 or less becomes 15, so the header never collapses.
  frame.size.height = hintHeight(height);
  hint->setFrame(frame);
  return hint;
}

std::optional<double> FundTipFormDataSource::heightForHeader(kit::TableView&, int section) {
  if (section == 0) return 15;
  // Every section after the first gets the hint's measured height for the current tip.
  return hintHeight(hintView_->heightWithHint(getTipString()));
}

std::shared_ptr<kit::View> FundTipFormDataSource::viewForHeader(kit::TableView& tableView, int section) {
  if (section == 0) return gapHeader(tableView);
  return sizedHint(hintView_, hintView_->heightWithHint(getTipString()));
}

void FundTradeFormDataSource::configurePasswordCell(TransationInputCell& cell, int separators) const {
  cell.setTitleText("支付密码");
  cell.setPlaceholderText("瓦诺钱包支付密码");
  cell.setKeyboardType(kit::KeyboardType::Default);
  cell.setSecureTextEntry(true);
  cell.setMinLength(6);
  cell.setMaxLength(20);
  cell.setInputCheck(kInputCheckLength);
  cell.setDisplayMode(false);
  cell.setSepratorState(separators);
  cell.setDelegate(inputDelegate);
  cell.updateView();
}

// --- Forms -----------------------------------------------------------------------------------------

void FundTradeFormViewController::buildForm(const FormLayout& layout,
                                            const std::shared_ptr<FundTradeFormDataSource>& source,
                                            std::function<void()> onTap) {
  layout_ = layout;
  setTitle(title());
  std::weak_ptr<FundTradeFormViewController> weak =
      std::static_pointer_cast<FundTradeFormViewController>(shared_from_this());
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto s = weak.lock()) s->clickRight();
      },
      layout.helpTitle));
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kFormBackground);
  // The table starts headerHeight above the bar's bottom, and its header view of that height fills
  // the gap, so the rows begin at the bar's bottom. moveTable uses the same origin.
  const double top = heightNavBar() - layout.headerHeight;
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  tableView_->setBackgroundColor(kFormBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setTableHeaderView(
      std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), layout.headerHeight)));
  source->itemId = itemId;
  // The form receives each input cell's begin-editing call, which records the point the keyboard
  // must not reach.
  source->inputDelegate = std::static_pointer_cast<TransationInputDelegate>(
      std::static_pointer_cast<FundTradeFormViewController>(shared_from_this()));
  tableView_->setDataSource(source);
  tableView_->setDelegate(source);
  formButton_ = makeRedButton(layout.buttonTitle, bounds.width());
  // The button stays disabled until a subclass or selectIndex finds the form complete.
  formButton_->setEnabled(false);
  formButton_->addAction(kit::ControlEvent::TouchUpInside,
                         [onTap = std::move(onTap)](kit::Control&) { onTap(); });
  tableView_->setTableFooterView(footerWith(formButton_, bounds.width()));
  view()->addSubview(tableView_);
  bringNavigationBarToFront();
  // The observers capture the form weakly, so a notification that arrives after the form is gone
  // does nothing.
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto s = weak.lock()) s->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    // Hiding the keyboard puts the table back at its resting origin.
    if (auto s = weak.lock()) s->moveTable(0);
  });
}

void FundTradeFormViewController::loadTips(std::function<void()> then) {
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<FundTradeFormViewController> weak =
      std::static_pointer_cast<FundTradeFormViewController>(shared_from_this());
  TransationManager::sharedManager().getTransationTipsWithItemId(
      itemId,
      [weak, then = std::move(then)](const std::optional<kit::Error>& error, std::shared_ptr<TipsItem> tips) {
        auto s = weak.lock();
        if (!s) return;
        // An error drops any tips loaded earlier. `then` runs either way, with the progress
        // overlay still shown for the caller to hide.
        s->tipsItem_ = error ? nullptr : tips;
        then();
      });
}

void FundTradeFormViewController::beginInputByCell(TransationInputCell& cell) {
  // The point the keyboard must stay below: the row's bottom in the table plus a fixed 75-point
  // margin.
  bottom_ = rowBottomIn(*tableView_, cell) + 45 + 30;
}

void FundTradeFormViewController::keyboardWillShow(const kit::Notification& notification) {
  auto info = kit::keyboardInfo(notification);
  if (!info) return;
  // The overlap is that point minus the space the keyboard leaves. With bottom_ 500, a view 667
  // high and a keyboard 260 high, the table moves up by 93. An overlap of 0 or less leaves the
  // table in place.
  const double overlap = bottom_ - (view()->bounds().height() - info->frameEnd.height());
  if (overlap > 0) moveTable(overlap);
}

void FundTradeFormViewController::moveTable(double overlap) {
  kit::Rect frame = tableView_->frame();
  frame.origin.y = heightNavBar() - layout_.headerHeight - overlap;
  auto table = tableView_;
  kit::View::animate(0.2, [table, frame] { table->setFrame(frame); });
}

void FundTradeFormViewController::clickRight() {
  auto page = std::make_shared<KTWebViewController>();
  page->setTitle(layout_.helpTitle);
  // The page name is the layout's helpPage followed directly by the product id, with no separator.
  page->urlString = resourceBaseAddress() + "/helpcenter/" + layout_.helpPage + itemId + ".html";
  page->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(page, true);
}

// --- Order forms -----------------------------------------------------------------------------------

void FundOrderFormViewController::openCardPicker(FundTradeFormDataSource& source) {
  // The keyboard is dismissed first so it does not stay over the picker.
  source.resignKeyBoard();
  // The picker is made once and then kept. The first opening starts at index 0, and later openings
  // restore the last chosen index.
  if (!cardPicker_) {
    cardPicker_ = KTCardPickerViewController::create();
    cardPicker_->itemId = itemId;
    cardPicker_->bankArray = bankArray_;
    cardPicker_->delegate = std::static_pointer_cast<KTBuyCardPickerDelegate>(
        std::static_pointer_cast<FundOrderFormViewController>(shared_from_this()));
    cardPicker_->recordIndex = 0;
  } else {
    cardPicker_->recordIndex = pickerIndex_;
  }
  showPicker(*cardPicker_);
}

void FundOrderFormViewController::selectIndex(int index) {
  // An out-of-range index changes nothing, but the picker is still closed.
  if (index >= 0 && static_cast<size_t>(index) < bankArray_.size()) {
    pickerIndex_ = index;
    defaultBankInfo_ = bankArray_[static_cast<size_t>(index)];
    showChosenCard();
    formButton_->setEnabled(formComplete());
  }
  if (cardPicker_) closePicker(*cardPicker_);
}

std::optional<FundOrderFormViewController::OrderBlocks> FundOrderFormViewController::startOrder() {
  // The guard stays held until the outcome callback releases it, so taps made while an order is
  // out get no blocks and send nothing. Acceptance alone does not release it.
  if (!orderGuard_.enter()) return std::nullopt;
  kit::ProgressOverlay::showOn(*view());
  // Forgetting the earlier result screen stops this order's outcome from refreshing a screen left
  // over from a previous order.
  resultScreen_.reset();
  std::weak_ptr<FundOrderFormViewController> weak =
      std::static_pointer_cast<FundOrderFormViewController>(shared_from_this());
  OrderBlocks blocks;
  // The order's success counts even when the user has left its screens before it settled.
  blocks.outcome = [weak, event = successEvent(), product = itemId](
                       const std::optional<kit::Error>& error,
                       std::shared_ptr<KestrovaTransactionStateRequest> request) {
    if (!error) logStatistics(event, product);
    auto s = weak.lock();
    if (!s) {
      // The user left the order's screens while it was still being processed: the holdings shown
      // elsewhere (my finance and a holding's detail reload on the asset notification) catch up.
      if (AccountManager::currentAccountManager().hasLogin())
        AccountManager::currentAccountManager().updateAccountAsset();
      return;
    }
    // The guard is released only while the form exists; a form that is gone needs no guard.
    s->orderGuard_.release();
    kit::ProgressOverlay::hideAllOn(*s->view());
    s->dealResult(error, request);
  };
  blocks.accepted = [weak] {
    if (auto s = weak.lock()) s->orderAccepted();
  };
  return blocks;
}

std::shared_ptr<KTTransationResultViewController> FundOrderFormViewController::newResultScreen() {
  auto result = KTTransationResultViewController::create();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(
      std::static_pointer_cast<FundOrderFormViewController>(shared_from_this()));
  return result;
}

void FundOrderFormViewController::orderAccepted() {
  kit::ProgressOverlay::hideAllOn(*view());
  auto result = newResultScreen();
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = KTTransationResultViewController::kStateProcessing;
  result->status = StyledText{"受理中", {}};
  result->setHidesBottomBarWhenPushed(true);
  // Kept weakly so the outcome can update this screen in place while the user is still on it.
  resultScreen_ = result;
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void FundOrderFormViewController::dealResult(const std::optional<kit::Error>& error,
                                             std::shared_ptr<KestrovaTransactionStateRequest> request) {
  const FundOrderOutcome outcome = fundOrderOutcome(error, successState());
  // Alerts stay on the form, and a result screen pushed on acceptance keeps showing processing.
  if (outcome.alert) {
    showPlainAlert(*this, outcome.alertTitle, outcome.alertMessage);
    return;
  }
  // If the screen pushed on acceptance is still alive, it is updated and refreshed instead of
  // pushing a second one. Otherwise a new screen is built and pushed.
  auto shown = resultScreen_.lock();
  auto result = shown ? shown : newResultScreen();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(
      std::static_pointer_cast<FundOrderFormViewController>(shared_from_this()));
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = outcome.state;
  result->status = StyledText{outcome.status, {}};
  result->statusDesc = outcome.statusDesc;
  // The subclass fills in the success details, using the state query when there is one.
  if (!error) fillSuccess(*result, request.get());
  if (shown) {
    shown->refreshContent();
    return;
  }
  result->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

std::optional<size_t> FundOrderFormViewController::stackIndex() const {
  auto* nav = navigationController();
  if (!nav) return std::nullopt;
  const auto& stack = nav->viewControllers();
  for (size_t i = 0; i < stack.size(); ++i) {
    // The form is found by identity. A form that is not in its navigation controller's stack, or
    // that has no navigation controller, gives no index.
    if (stack[i].get() == this) return i;
  }
  return std::nullopt;
}

}  // namespace kestrova
