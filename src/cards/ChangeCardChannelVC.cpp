/*
 * Reuses the bind-card form's SMS button, countdown and send guard for a two-row table: the card's
 * registered phone, shown but not typed, and the code. The SMS goes out for the card on file with
 * the channel-change flag set. After it succeeds, next is enabled once both rows are complete;
 * pressing it dismisses the screen and hands the typed code to channelDelegate. Back asks first
 * and, on confirm, dismisses and reports a cancel.
 */
#include "cards/ChangeCardChannelVC.h"

#include "api/CardRequests.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/ProgressOverlay.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

constexpr const char* kHeader = "为保证您的用卡安全，请验证以下手机号";

std::shared_ptr<ChangeCardChannelVC> selfOf(kit::ViewController& controller) {
  return std::dynamic_pointer_cast<ChangeCardChannelVC>(controller.shared_from_this());
}

}  // namespace

std::shared_ptr<ChangeCardChannelVC> ChangeCardChannelVC::create() { return std::make_shared<ChangeCardChannelVC>(); }

void ChangeCardChannelVC::viewDidLoad() {
  // The base viewDidLoad builds the table and calls the overrides below; loadBindCardData is empty
  // here, so no bank list is fetched.
  KTBindCardViewController::viewDidLoad();
  setTitle("验证手机号");
  // The phone is the card's own: the code can be asked for at once.
  resendLabel_->setText(kit::localizedString("string_vcode_send_normal"));
  setResendEnabled(true);
}

void ChangeCardChannelVC::buildCells() {
  // The base builds every bind-card cell and puts the resend button on the code cell; only the
  // phone cell is then replaced, so inputCellVertify_ keeps its resend view.
  KTBindCardViewController::buildCells();
  // The phone on file for the card, shown, not typed.
  auto phone = std::make_shared<InputTableViewCell>();
  phone->setTextFieldText(bankItem ? bankItem->mobile : std::string());
  phone->setMode(InputTableViewCell::kModePhoneShown);
  phone->setSepratorState(2 | 4);
  phone->setDelegate(std::static_pointer_cast<InputTableViewCellDelegate>(selfOf(*this)));
  phone->updateView();
  inputCellPhone_ = phone;
}

void ChangeCardChannelVC::addFooterView() {
  // Replaces the base footer entirely: there is no agreement box, only a next button that starts
  // disabled until updateNextButton enables it.
  const double width = view()->bounds().size.width;
  footerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, 70));
  nextButton_ = std::make_shared<kit::Button>(kit::Rect(10, 20, width - 20, 44));
  nextButton_->setBackgroundColor(kActiveColor);
  nextButton_->setCornerRadius(4);
  nextButton_->setTitle("下一步");
  nextButton_->setTitleColor(kit::Color::white());
  nextButton_->setTitleColor(kit::Color::white(1, 0.6), kit::controlstate::Disabled);
  std::weak_ptr<ChangeCardChannelVC> weak = selfOf(*this);
  nextButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickNextButton();
  });
  nextButton_->setEnabled(false);
  nextButton_->setAlpha(0.5);
  footerView_->addSubview(nextButton_);
  tableview_->setTableFooterView(footerView_);
}

std::shared_ptr<kit::TableViewCell> ChangeCardChannelVC::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  return indexPath.row == 0 ? inputCellPhone_ : inputCellVertify_;
}

std::shared_ptr<kit::View> ChangeCardChannelVC::viewForHeader(kit::TableView&, int) {
  const double width = view()->bounds().size.width;
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, 40));
  auto label = std::make_shared<kit::Label>(kit::Rect(15, 14, width - 30, 20));
  label->setFont(kit::Font::system(12));
  label->setTextColor(kit::Color::white(0.5));
  label->setText(kHeader);
  header->addSubview(label);
  return header;
}

void ChangeCardChannelVC::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
}

void ChangeCardChannelVC::completeInputByCell(InputTableViewCell& cell) {
  // Only a completed phone row re-enables the SMS button, and never while a countdown is running.
  if (&cell == inputCellPhone_.get() && !timer_.isActive()) setResendEnabled(true);
  updateNextButton(&cell);
}

void ChangeCardChannelVC::updateNextButton(InputTableViewCell* cell) {
  // The reporting cell counts as complete and only the other cell is asked; with no cell, both are
  // asked. A code typed before any SMS leaves next disabled until the send succeeds and calls back
  // with nullptr.
  bool complete;
  if (cell == inputCellPhone_.get()) {
    complete = inputCellVertify_->completeInput();
  } else if (cell == inputCellVertify_.get()) {
    complete = inputCellPhone_->completeInput();
  } else {
    complete = inputCellPhone_->completeInput() && inputCellVertify_->completeInput();
  }
  const bool enabled = complete && hasSendSms_;
  nextButton_->setEnabled(enabled);
  nextButton_->setAlpha(enabled ? 1 : 0.5);
}

void ChangeCardChannelVC::clickResendButton() {
  // The tap is dropped while a countdown runs, without a card, or while another send is in flight;
  // smsGuard_ is released in the completion.
  if (timer_.isActive() || !bankItem || !smsGuard_.enter()) return;
  hideKeyBoard();
  kit::ProgressOverlay::showOn(*view(), true);
  auto request = std::make_shared<KestrovaSendVcodeRequest>();
  request->bankCode = bankItem->bankCode;
  request->mobile = bankItem->mobile;
  request->cardNum = bankItem->accountNumber;
  request->key = "key";
  // Unlike the base send, the card's own mobile and number go out, with the channel-change flag
  // and the product id.
  request->channelChangeFlag = "1";
  request->productId = productId;
  sendAsync(request, weak_from_this(), [](kit::ViewController& owner, KestrovaSendVcodeRequest& sent) {
    auto self = selfOf(owner);
    // Released first, so a failed send can be retried.
    self->smsGuard_.release();
    kit::ProgressOverlay::hideAllOn(*self->view(), true);
    if (sent.resultCode() != 0) {
      auto alert = std::make_shared<KTAlertView>(self, kit::localizedString("alert_title"), sent.retMsg(),
                                                 std::weak_ptr<kit::AlertViewDelegate>(),
                                                 kit::localizedString("alert_confirm"));
      alert->show();
      return;
    }
    self->startCountdown();
    self->hasSendSms_ = true;
    // Re-evaluated with no reporting cell, now that hasSendSms_ is true.
    self->updateNextButton(nullptr);
  });
}

void ChangeCardChannelVC::clickNextButton() {
  inputCellVertify_->hideKeyBoard();
  const std::string code = inputCellVertify_->resultText();
  std::weak_ptr<ChangeCardChannelDelegate> delegate = channelDelegate;
  // The code is reported after the dismissal finishes, and only if the delegate still exists.
  dismissViewController(true, [delegate, code] {
    if (auto d = delegate.lock()) d->cardChannelDidChange(code);
  });
}

void ChangeCardChannelVC::backAction() {
  hideKeyBoard();
  std::weak_ptr<ChangeCardChannelVC> weak = selfOf(*this);
  auto alert = std::make_shared<KTAlertView>(*this, "提示", "未完成校验，投钱会失败，确定退出？",
                                             std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"确定"});
  alert->setTag(200);
  alert->setHandler([weak](kit::AlertView&, int index) {
    auto self = weak.lock();
    // Index 1 is "确定"; "取消" at index 0 leaves the screen open.
    if (!self || index != 1) return;
    std::weak_ptr<ChangeCardChannelDelegate> delegate = self->channelDelegate;
    self->dismissViewController(true, [delegate] {
      if (auto d = delegate.lock()) d->cardChannelCancelChange();
    });
  });
  alert->show();
}

}  // namespace kestrova
