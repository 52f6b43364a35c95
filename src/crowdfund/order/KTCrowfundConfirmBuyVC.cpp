/*
 * Drives the confirmation screen for an order awaiting payment. While the loaded order still has
 * the status the screen was opened with (confirmationMode), it shows the project, order number,
 * creation time, time left, amount and count, the contact and address sections, and a pay button;
 * otherwise each step defers to the detail page. Loading runs handleResultData, then an account
 * refresh when a phone is needed, then loadUserInfo, which fills in the contact and default
 * address and may send the order before building the page. Every contact, address or pay tap first
 * passes withUsableCard, and the delegate answers write into the shared order_ and rebuild.
 */
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"

#include "addresses/AddressManager.h"
#include "addresses/EditAddressController.h"
#include "api/AddressRequests.h"
#include "api/KestrovaRequest.h"
#include "base/StatisticsRecorder.h"
#include "crowdfund/CrowdfundScreensHelper.h"
#include "crowdfund/order/KTCrowfundBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundNotifications.h"
#include "products/CrowdfundUI.h"
#include "session/AccountManager.h"
#include "trading/TransationManager.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

// Toast shown by each guarded action once the order's remaining time has dropped below one second.
constexpr const char* kExpired = "订单已过期，请重新购买";

// True when there is no contact or the given string member of it is empty; the member pointer lets
// one helper test any field, though the code here only tests phone.
bool empty(const std::shared_ptr<ContactsModel>& contact, std::string ContactsModel::*field) {
  return !contact || (contact.get()->*field).empty();
}

// The outlined red "+ ..." button that stands in for an empty contact or address section. Each
// background image is set only when its stretched image is found, so a missing asset leaves the
// plain border and title.
std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(crowdfundui::kRed);
  button->titleLabel()->setFont(kit::Font::system(15));
  button->setBorderWidth(0.5);
  button->setBorderColor(crowdfundui::kRed);
  button->setCornerRadius(3);
  if (auto normal = crowdfundui::stretchedImage("address_delete_btn_nor")) button->setBackgroundImage(normal);
  if (auto focus = crowdfundui::stretchedImage("address_delete_btn_sel")) {
    button->setBackgroundImage(focus, kit::controlstate::Highlighted);
  }
  return button;
}

}  // namespace

// Whole minutes from 60 seconds up, so 150 seconds gives "2分钟" because the integer division drops
// the 30 seconds. One to 59 seconds show as seconds. Zero or negative gives nothing, and
// backAction then leaves without the warning.
std::optional<std::string> KTCrowfundConfirmBuyVC::leaveTimeText(int32_t seconds) {
  if (seconds >= 60) return kit::stringWithFormat("%d分钟", seconds / 60);
  if (seconds >= 1) return kit::stringWithFormat("%d秒", seconds);
  return std::nullopt;
}

void KTCrowfundConfirmBuyVC::viewDidLoad() {
  MyCrowdFundTransationDetailVC::viewDidLoad();
}

// --- Loading --------------------------------------------------------------------------------------

void KTCrowfundConfirmBuyVC::handleResultData(std::shared_ptr<OrderModel> order, const std::optional<kit::Error>& error) {
  // A failed load or a missing order uncovers the retry view; didClickToResty hides it again and
  // reloads.
  if (error || !order) {
    hideProgress();
    coverView_->setHidden(false);
    return;
  }
  order_ = order;
  // A changed status means the order is no longer awaiting this confirmation. The detail page's
  // handling takes over, and BuyDetailStatusDidChange is posted with the new order.
  if (order_->status != originStatus_) {
    MyCrowdFundTransationDetailVC::handleResultData(order, error);
    kit::NotificationCenter::defaultCenter().post(BuyDetailStatusDidChange, order);
    return;
  }
  // The overlay stays until the contact is loaded (and any pre-filled order is sent).
  std::weak_ptr<KTCrowfundConfirmBuyVC> weak = me();
  // When a phone is needed, the account is refreshed first; loadUserInfo runs whatever the refresh
  // answers, because its error is ignored.
  if (order_->needMobile) {
    AccountManager::currentAccountManager().updateAccountInfo(
        [weak](const std::optional<kit::Error>&, std::shared_ptr<AccountInfoModel>) {
          if (auto screen = weak.lock()) screen->loadUserInfo();
        });
  } else {
    loadUserInfo();
  }
}

void KTCrowfundConfirmBuyVC::loadUserInfo() {
  std::weak_ptr<KTCrowfundConfirmBuyVC> weak = me();
  AddressManager::sharedManager().getUserContactsWithBlock(
      [weak](const std::optional<kit::Error>&, std::shared_ptr<ContactsModel> contact,
             std::shared_ptr<AddressList> addresses, int32_t) {
        auto screen = weak.lock();
        if (!screen) return;
        OrderModel& order = *screen->order_;
        // The contact fetch's error is ignored. An absent list becomes an empty one, so later code
        // can dereference addressArray_ without a null check.
        screen->addressArray_ = addresses ? addresses : std::make_shared<AddressList>();
        const bool savedPhone = contact && !contact->phone.empty();
        // The saved contact replaces the order's contact only when the order needs a phone and the
        // saved contact has one. Otherwise, only a saved email is copied into an existing order
        // contact that has none.
        if (order.needMobile && savedPhone) order.contact = contact;
        if (contact && !contact->email.empty() && order.contact && order.contact->email.empty()) {
          order.contact->email = contact->email;
        }
        bool sent = false;
        const bool noAddress = !order.address || order.address->address.empty();
        // With no address yet, the last address marked default wins, falling back to the first in
        // the list. For example, [A, B(default), C] picks B, and [A, B] with no default picks A.
        // An empty list picks nothing.
        if (noAddress && order.needAddress) {
          std::shared_ptr<AddressModel> pick = screen->addressArray_->empty() ? nullptr : screen->addressArray_->front();
          for (const auto& address : *screen->addressArray_) {
            if (address && address->isDefault) pick = address;
          }
          if (pick && !pick->address.empty()) order.address = pick;
          // The filled-in order is sent only when addresses exist and the saved contact also
          // supplies the needed phone. The overlay is then hidden by that update's answer, whether
          // it fails or succeeds, so it is hidden exactly once.
          if (!screen->addressArray_->empty() && order.needMobile && savedPhone) {
            sent = true;
            TransationManager::sharedManager().updateOrder(
                screen->order_, [weak](const std::optional<kit::Error>&, std::shared_ptr<OrderModel>) {
                  if (auto s = weak.lock()) s->hideProgress();
                });
          }
        }
        if (!sent) screen->hideProgress();
        // The page is built from the contact and address just set, without waiting for the
        // update's answer.
        screen->initData();
        screen->initSubviews();
      });
}

void KTCrowfundConfirmBuyVC::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  showProgress();
  // Reloads by the held order's id when there is one, else by the orderId_ the screen was given.
  loadOrder(order_ ? order_->orderId : orderId_);
}

// --- The page -------------------------------------------------------------------------------------

void KTCrowfundConfirmBuyVC::initData() {
  // In confirmation mode, row 3 (the time left) is the highlighted row, and the amount is shown in
  // yuan after conversion to whole fen.
  if (!confirmationMode()) return MyCrowdFundTransationDetailVC::initData();
  const OrderModel& o = *order_;
  status_ = o.statusDesc;
  statusDesc_ = o.packageName;
  packageDesc_ = o.packageDesc;
  orderTitleArray_ = {"所属项目", "订单号码", "创建时间", "剩余支付时间"};
  orderValueArray_ = {o.projectName, o.orderId, o.createTime, remainTimeText(o.remainTime)};
  highlightedOrderRow_ = 3;
  amountTitleArray_ = {"金额（元）", "份数"};
  amountValueArray_ = {crowdfundui::plainYuanText(crowdfundui::fen(o.orderAmount)),
                       kit::stringWithFormat("%d", o.orderCounts)};
}

void KTCrowfundConfirmBuyVC::initUserInfoView() {
  if (!confirmationMode()) return MyCrowdFundTransationDetailVC::initUserInfoView();
  // An order that needs neither a phone nor an address gets no user section at all.
  if (!order_->needMobile && !order_->needAddress) return;
  const double w = view()->bounds().width();
  auto block = std::make_shared<kit::View>(kit::Rect{0, 0, w, 0});
  block->setBackgroundColor(kit::Color::white());
  double height = 0;
  if (order_->needMobile) {
    auto contact = getContactView();
    block->addSubview(contact);
    height = contact->frame().height();
  }
  if (order_->needAddress) {
    // The address block starts below the contact block: at 74 with a saved phone, 59 with the add
    // button, or 0 without a contact section. For example, a contact of 74 and an empty address of
    // 59 give a block of 74 + 59 + 13 = 146.
    auto address = getAddressView(height);
    block->addSubview(address);
    height += address->frame().height();
  }
  block->setFrame({0, 0, w, height + 13});
  addSection(block);
  addSeparator();
}

std::shared_ptr<kit::View> KTCrowfundConfirmBuyVC::getContactView() {
  const double w = view()->bounds().width();
  auto weak = std::weak_ptr<KTCrowfundConfirmBuyVC>(me());
  auto tap = [weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->clickContact();
  };
  // With a saved phone, the whole 74-high section is one button with an arrow. Otherwise, a
  // 59-high view holds the add button, and both run the same clickContact.
  if (!empty(order_->contact, &ContactsModel::phone)) {
    // The whole section is one tap area holding its texts.
    auto section = std::make_shared<kit::Button>(kit::Rect{0, 0, w, 74});
    section->addAction(kit::ControlEvent::TouchUpInside, tap);
    section->addSubview(titleLabel({15, 15, w - 60, 15}, "联系人信息"));
    section->addSubview(valueLabel({15, 39, w - 60, 17}, order_->contact->name));
    section->addSubview(valueLabel({15, 60, w - 60, 14}, order_->contact->phone));
    auto arrow = std::make_shared<kit::ImageView>(crowdfundui::rightArrowImage());
    const auto size = arrow->frame().size;
    // The arrow sits 15 from the right edge and is centred on the section's 74 height.
    arrow->setFrame({w - 15 - size.width, (74 - size.height) / 2, size.width, size.height});
    section->addSubview(arrow);
    return section;
  }
  auto section = std::make_shared<kit::View>(kit::Rect{0, 0, w, 59});
  auto button = addButton({15, 15, w - 30, 44}, "+ 添加联系方式");
  button->addAction(kit::ControlEvent::TouchUpInside, tap);
  section->addSubview(button);
  return section;
}

std::shared_ptr<kit::View> KTCrowfundConfirmBuyVC::getAddressView(double top) {
  const double w = view()->bounds().width();
  auto weak = std::weak_ptr<KTCrowfundConfirmBuyVC>(me());
  auto tap = [weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->clickAddress();
  };
  if (order_->address && !order_->address->address.empty()) {
    const auto& a = *order_->address;
    // The address wraps within w - 50. Its section ends where the text ends: 79 for the lines
    // above plus the text height, so 40 points of text give 119.
    const double textHeight = kit::TextMetrics::measure(a.address, kit::Font::system(14), w - 50).height;
    auto section = std::make_shared<kit::Button>(kit::Rect{0, top, w, textHeight + 79});
    section->addAction(kit::ControlEvent::TouchUpInside, tap);
    section->addSubview(titleLabel({15, 15, w - 60, 15}, "收货地址"));
    // An address without its own contact shows an empty name and phone.
    section->addSubview(valueLabel({15, 39, w - 60, 17}, a.contact ? a.contact->name : std::string()));
    section->addSubview(valueLabel({15, 60, w - 60, 14}, a.contact ? a.contact->phone : std::string()));
    auto text = valueLabel({15, 79, w - 50, textHeight}, a.address);
    text->setNumberOfLines(0);
    section->addSubview(text);
    auto arrow = std::make_shared<kit::ImageView>(crowdfundui::rightArrowImage());
    const auto size = arrow->frame().size;
    arrow->setFrame({w - 15 - size.width, (textHeight + 79 - size.height) / 2, size.width, size.height});
    section->addSubview(arrow);
    return section;
  }
  auto section = std::make_shared<kit::View>(kit::Rect{0, top, w, 59});
  auto button = addButton({15, 15, w - 30, 44}, "+ 添加收货地址");
  button->addAction(kit::ControlEvent::TouchUpInside, tap);
  section->addSubview(button);
  return section;
}

void KTCrowfundConfirmBuyVC::initPhoneView() {
  if (!confirmationMode()) return MyCrowdFundTransationDetailVC::initPhoneView();
  const double w = view()->bounds().width();
  auto area = std::make_shared<kit::View>(kit::Rect{0, 0, w, 74});
  payButton_ = crowdfundui::redButton({10, 20, w - 20, 45}, "支付");
  // Enabled only while time is left when the page is built; validConfirmButton repeats the expiry
  // check at tap time.
  payButton_->setEnabled(order_->remainTime >= 1);
  payButton_->addTarget(me(), &KTCrowfundConfirmBuyVC::clickConfirmButton, kit::ControlEvent::TouchUpInside);
  area->addSubview(payButton_);
  addSection(area);
}

// Each delegate answer redraws through initSubviews, so the sections follow the order's new
// contact or address.
void KTCrowfundConfirmBuyVC::rebuild() { initSubviews(); }

// --- Contact, address, gate -----------------------------------------------------------------------

void KTCrowfundConfirmBuyVC::tipError(const kit::Error& error) { crowdfundui::tipError(*this, error); }

void KTCrowfundConfirmBuyVC::startGate() {
  // A new manager each time, rooted on this screen and reporting back through the delegate
  // (successBindCard), starts card binding for the crowdfund entry.
  accountCardManager_ = AccountAndCardManager::create();
  accountCardManager_->setRootViewController(std::static_pointer_cast<kit::ViewController>(me()));
  accountCardManager_->setDelegate(std::weak_ptr<AccountAndCardManagerDelegate>(me()));
  accountCardManager_->setIntoType(KTIntoTypeCrowdfund);
  accountCardManager_->bindCard();
}

void KTCrowfundConfirmBuyVC::withUsableCard(
    std::function<void(KTCrowfundConfirmBuyVC&, std::shared_ptr<kit::ProgressOverlay>)> next) {
  auto overlay = showWindowOverlay(*this);
  std::weak_ptr<KTCrowfundConfirmBuyVC> weak = me();
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak, overlay, next = std::move(next)](const std::optional<kit::Error>& error,
                                              std::shared_ptr<AccountInfoModel> info) {
        auto screen = weak.lock();
        // The overlay stays up only when the flow goes on. In that case next owns hiding it, and
        // every other outcome hides it here, even after the screen is gone.
        const bool goesOn = screen && !error && info && info->cardCustomNumber >= 1;
        if (!goesOn) hideOverlay(overlay);
        if (!screen) return;
        if (error || !info) {
          // confirmGuard_ is released on both failure branches, so the pay button can be tapped
          // again. A missing answer without an error is reported as KTResultCodeBadResponse with
          // empty texts.
          screen->confirmGuard_.release();
          return screen->tipError(error ? *error : kit::Error{"", KTResultCodeBadResponse, ""});
        }
        if (info->cardCustomNumber < 1) {
          screen->confirmGuard_.release();
          return screen->startGate();
        }
        next(*screen, overlay);
      });
}

void KTCrowfundConfirmBuyVC::clickContact() {
  // The expiry check runs before any account request, so an expired order only toasts.
  if (order_->remainTime < 1) return crowdfundui::checkToast(kExpired);
  withUsableCard([](KTCrowfundConfirmBuyVC& screen, std::shared_ptr<kit::ProgressOverlay> overlay) {
    hideOverlay(overlay);
    auto contacts = std::make_shared<AddContactsController>();
    contacts->setDelegate(std::weak_ptr<AddContactsDelegate>(screen.me()));
    // A saved contact is opened for editing (type 1) with its values; otherwise a new contact is
    // entered (type 0). The result returns through didAddUserContacts.
    if (!empty(screen.order_->contact, &ContactsModel::phone)) {
      contacts->setContacts(screen.order_->contact);
      contacts->setEditType(1);
    } else {
      contacts->setEditType(0);
    }
    if (auto* nav = screen.navigationController()) nav->pushViewController(contacts, true);
  });
}

void KTCrowfundConfirmBuyVC::clickAddress() {
  if (order_->remainTime < 1) return crowdfundui::checkToast(kExpired);
  withUsableCard([](KTCrowfundConfirmBuyVC& screen, std::shared_ptr<kit::ProgressOverlay> overlay) {
    hideOverlay(overlay);
    std::shared_ptr<kit::ViewController> next;
    // With an address chosen, the selection list opens on the screen's shared list, created empty
    // when still null. Without one, the editor opens for a new address, and its answer arrives in
    // didFinishAddNewAddress.
    if (screen.order_->address && !screen.order_->address->address.empty()) {
      auto choice = std::make_shared<SelectAddressController>();
      choice->setDelegate(std::weak_ptr<SelectAddressDelegate>(screen.me()));
      choice->setSelectedAddress(screen.order_->address);
      if (!screen.addressArray_) screen.addressArray_ = std::make_shared<AddressList>();
      choice->setAddressArray(screen.addressArray_);
      next = choice;
    } else {
      auto editor = std::make_shared<EditAddressController>();
      editor->setEditType(0);
      editor->setShowNextStep(true);
      editor->setDelegate(std::weak_ptr<EditAddressDelegate>(screen.me()));
      next = editor;
    }
    if (auto* nav = screen.navigationController()) nav->pushViewController(next, true);
  });
}

bool KTCrowfundConfirmBuyVC::validConfirmButton() {
  const OrderModel& o = *order_;
  const bool contactMissing = empty(o.contact, &ContactsModel::phone) && o.needMobile;
  const bool addressMissing = (!o.address || o.address->address.empty()) && o.needAddress;
  const bool addressPhoneMissing =
      (!o.address || empty(o.address->contact, &ContactsModel::phone)) && o.needAddress;
  // The checks run in order, and the first failure wins. For example, an order needing both whose
  // address lacks a contact phone gets "请填写收货地址中的手机号". A missing address also counts as missing
  // its phone, but the earlier branches catch that case first.
  std::string message;
  if (o.remainTime < 1) {
    message = kExpired;
  } else if (contactMissing && addressMissing) {
    message = "请填写联系人信息和收货地址";
  } else if (contactMissing) {
    message = "请填写联系人信息";
  } else if (addressMissing) {
    message = "请填写收货地址";
  } else if (addressPhoneMissing) {
    message = "请填写收货地址中的手机号";
  }
  if (message.empty()) return true;
  crowdfundui::checkToast(message);
  return false;
}

void KTCrowfundConfirmBuyVC::clickConfirmButton() {
  // Every path below releases the guard: a failed check, an account failure, the card gate, or the
  // update's answer.
  if (!confirmGuard_.enter()) return;  // the order is being updated
  if (auto recorder = statisticsRecorder()) recorder->logEvent("c_click_pay", order_->projectId);
  withUsableCard([](KTCrowfundConfirmBuyVC& screen, std::shared_ptr<kit::ProgressOverlay> overlay) {
    if (!screen.validConfirmButton()) {
      screen.confirmGuard_.release();
      hideOverlay(overlay);
      return;
    }
    std::weak_ptr<KTCrowfundConfirmBuyVC> weak = screen.me();
    // The contact and address are saved on the server before payment. The guard is released before
    // the error tip or the push of the pay screen.
    TransationManager::sharedManager().updateOrder(
        screen.order_, [weak, overlay](const std::optional<kit::Error>& error, std::shared_ptr<OrderModel>) {
          hideOverlay(overlay);
          auto s = weak.lock();
          if (!s) return;
          s->confirmGuard_.release();
          if (error) return s->tipError(*error);
          // The payment works on the very order this screen holds.
          auto pay = std::make_shared<KTCrowfundBuyVC>();
          pay->setOrder(s->order_);
          if (auto* nav = s->navigationController()) nav->pushViewController(pay, true);
        });
  });
}

// --- Leaving --------------------------------------------------------------------------------------

void KTCrowfundConfirmBuyVC::backAction() {
  if (!confirmationMode()) return MyCrowdFundTransationDetailVC::backAction();
  const auto time = leaveTimeText(order_->remainTime);
  // With no time left there is nothing to warn about, so the screen pops straight back.
  if (!time) {
    if (auto* nav = navigationController()) nav->popViewController(true);
    return;
  }
  auto alert = std::make_shared<KTAlertView>(
      *this, "提示", kit::stringWithFormat("该订单尚未支付，有效期%s，失效后释放已购套餐份数", time->c_str()),
      std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"我知道了"});
  std::weak_ptr<KTCrowfundConfirmBuyVC> weak = me();
  alert->setHandler([weak](kit::AlertView&, int index) {
    auto screen = weak.lock();
    // Only index 1 ("我知道了") leaves; "取消" keeps the screen.
    if (!screen || index != 1) return;
    auto* nav = screen->navigationController();
    if (!nav) return;
    // Back to the screen that opened the order form, when the form is in the stack.
    const auto stack = nav->viewControllers();
    // Searches from the top down to index 1, so there is always a screen below the form to pop to.
    // For example, [List, Project, Form, Confirm] pops to Project, leaving both the form and this
    // screen. Without a form in the stack, only this screen is popped.
    for (size_t i = stack.size(); i-- > 1;) {
      if (dynamic_cast<KTCrowfundConfirmOrderVC*>(stack[i].get())) {
        nav->popToViewController(stack[i - 1].get(), true);
        return;
      }
    }
    nav->popViewController(true);
  });
  alert->show();
}

// --- Answers of the contact and address screens --------------------------------------------------

void KTCrowfundConfirmBuyVC::didAddUserContacts(const std::shared_ptr<ContactsModel>& contacts) {
  order_->contact = contacts;
  rebuild();
}

void KTCrowfundConfirmBuyVC::didFinishAddNewAddress(const std::shared_ptr<AddressModel>& address) {
  // The editor closes with its own "添加成功", which would replace this toast at once: the choice
  // is told when that one is over.
  chosenToast_ = kit::DelayedCall::after(kit::secondsF(3.0), [] { crowdfundui::outcomeToast("选择成功"); });
  order_->address = address;
  rebuild();
  // A first address added to an empty list becomes the list, so the selection screen opened next
  // shows it.
  if (!addressArray_ || addressArray_->empty()) addressArray_ = std::make_shared<AddressList>(AddressList{address});
}

void KTCrowfundConfirmBuyVC::didSelectAddress(const std::shared_ptr<AddressModel>& address) {
  order_->address = address;
  rebuild();
}

void KTCrowfundConfirmBuyVC::didFinishSelectAddress(const std::shared_ptr<AddressModel>& address) {
  // The toast comes first, then the same handling as a plain selection.
  crowdfundui::outcomeToast("选择成功");
  didSelectAddress(address);
}

void KTCrowfundConfirmBuyVC::didFinishEditAddress(const std::shared_ptr<AddressModel>& address) {
  // Redraws only when the edited address is equal (by isEqual) to the order's chosen one; edits to
  // other addresses change nothing shown.
  if (order_->address && address && isEqual(*order_->address, *address)) rebuild();
}

void KTCrowfundConfirmBuyVC::successBindCard() {
  // Only a toast: the action that led to the card gate is not resumed, so the user taps it again.
  crowdfundui::outcomeToast("添加成功");
}

}  // namespace kestrova
