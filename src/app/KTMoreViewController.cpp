/*
 * Builds and runs the settings table. Which catalogue rows show depends on isLogin_ and
 * passwordSwitch_, and realRowWithIndexPath turns each table position into a RealRow that picks
 * the cell's title, detail, switch and tap action. Turning the switch on or off, or tapping the
 * change row, presents a pattern-lock screen with this controller as its delegate. The stored
 * switch changes only in those delegate callbacks, or at once when turning on with a pattern
 * already saved. Login, logout and switch-settle notifications update the cached flags, and
 * refresh recomputes the row count, rewires the footer button and reloads the table.
 */
#include "app/KTMoreViewController.h"

#include "api/CheckNetwork.h"
#include "app/KTAboutViewController.h"
#include "app/KTFeedBackViewController.h"
#include "app/KTHelpCenterViewController.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountManager.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

// Tags let a reused cell find its subviews again without keeping pointers to them.
constexpr int kTitleTag = 1001;
constexpr int kDetailTag = 1002;
constexpr int kArrowTag = 1003;
constexpr int kSwitchTag = 1004;
constexpr int kTopLineTag = 1005;
constexpr int kBottomLineTag = 1006;

const kit::Color kLineColor = kit::Color::white(200.0 / 255);
const kit::Color kTextColor = kit::Color::white(0.4);

// A three-second centred toast, shared by the appearance check and the help row.
void showNoNetworkToast() { kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center); }

}  // namespace

KTMoreViewController::KTMoreViewController() {
  const char* keys[6] = {"more_password_switch_title", "more_password_change_title", "more_help_title",
                         "more_phone_title",           "more_feedback_title",        "more_about_title"};
  // Titles are stored in RealRow order, so titleArray_[kHelpRow] holds the help title.
  for (size_t i = 0; i < titleArray_.size(); ++i) titleArray_[i] = kit::localizedString(keys[i]);
  // Only a first value: didLogin and didLogout keep it current afterwards.
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
}

void KTMoreViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kit::localizedString("fourth_tab_title"));
  view()->setBackgroundColor(kit::Color::white(239.0 / 255));
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // Turns a member function into a notification handler holding only a weak pointer, so the
  // observers neither keep the screen alive nor call into it once it is gone.
  auto with = [weak](void (KTMoreViewController::*method)()) {
    return [weak, method](const kit::Notification&) {
      if (auto self = std::static_pointer_cast<KTMoreViewController>(weak.lock())) ((*self).*method)();
    };
  };
  observeNotification(UserDidLogin_Notification, with(&KTMoreViewController::didLogin));
  observeNotification(UserDidLogout_Notification, with(&KTMoreViewController::didLogout));
  observeNotification(PatternSwitchDidSettle_Notification, with(&KTMoreViewController::switchDidSettle));
  initView();
}

void KTMoreViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (!CheckNetwork::checkNetWorkIsOk()) showNoNetworkToast();
  // Each appearance shows the stored state, also after a lock screen closed without a result.
  passwordSwitch_ = AccountCoreDataHelper::patternLockMayBeOn();
  refresh();
}

void KTMoreViewController::initView() {
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto self = std::static_pointer_cast<KTMoreViewController>(weak.lock())) self->menuAction();
  }));
  auto& root = view();
  const double top = heightNavBar();
  // The table starts below the navigation bar and takes the rest of the view's height.
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, root->bounds().width(), root->bounds().height() - top));
  tableView_->setBackgroundColor(kit::Color::clear());
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  // shared_from_this needs this controller to be owned by a shared_ptr by the time initView runs;
  // the table gets only weak references to it.
  auto self = std::static_pointer_cast<KTMoreViewController>(shared_from_this());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));

  const double width = kit::mainScreenSize().width;
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 86));
  footer->setBackgroundColor(kit::Color::clear());
  // The footer is 86 high and holds a 45-high button, inset 10 on each side and 20 from the top.
  logoutButton_ = std::make_shared<kit::Button>(kit::Rect(10, 20, tableView_->bounds().width() - 20, 45));
  auto normal = kit::imageNamed("btn_default_red.png");
  auto focus = kit::imageNamed("btn_focus_red.png");
  // A missing image leaves that state without a background.
  logoutButton_->setBackgroundImage(normal ? stretchableImageByCenter(*normal) : nullptr, kit::controlstate::Normal);
  logoutButton_->setBackgroundImage(focus ? stretchableImageByCenter(*focus) : nullptr, kit::controlstate::Highlighted);
  logoutButton_->setTitleColor(kit::Color::white());
  footer->addSubview(logoutButton_);
  tableView_->setTableFooterView(footer);
  root->addSubview(tableView_);
  // Gives the button the title and action for the current login state.
  updateButton();
}

void KTMoreViewController::recomputeRows() {
  // Logged in with the lock on: the switch and change rows plus the four shared rows, 6. Lock off:
  // the change row drops out, 5. Logged out: only help, phone, feedback and about, 4.
  rowCount_ = isLogin_ ? (passwordSwitch_ ? 6 : 5) : 4;
}

void KTMoreViewController::refresh() {
  // Row count first, because numberOfRows reads rowCount_ during the reload.
  recomputeRows();
  updateButton();
  // tableView_ is empty until initView runs; a refresh before that only updates the state and the
  // button.
  if (tableView_) tableView_->reloadData();
}

int KTMoreViewController::realRowWithIndexPath(kit::IndexPath indexPath) const {
  // Logged in with the lock on, section 0 holds two rows, so section 1 starts at catalogue row 2;
  // with the lock off it holds one. For example, logged in with the lock off, section 1 row 0
  // gives 1, which is not 0, so it shifts to 2, the help row.
  int row = indexPath.row + indexPath.section * (passwordSwitch_ ? 2 : 1);
  if (isLogin_) {
    if (row != 0 && !passwordSwitch_) row += 1;
  } else {
    // Logged out there is a single section of four rows, shifted past the two lock rows: row 0 is
    // help, row 3 is about.
    row += 2;
  }
  return row;
}

int KTMoreViewController::numberOfSections(kit::TableView&) { return isLogin_ ? 2 : 1; }

int KTMoreViewController::numberOfRows(kit::TableView&, int section) {
  if (!isLogin_) return rowCount_;
  // Section 1 always holds the four shared rows; section 0 takes the rest, 2 with the lock on or 1
  // with it off.
  return section == 1 ? 4 : rowCount_ - 4;
}

std::shared_ptr<kit::View> KTMoreViewController::viewForHeader(kit::TableView&, int) {
  // A 15-high clear spacer, the same height heightForHeader gives.
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, kit::mainScreenSize().width, 15));
  header->setBackgroundColor(kit::Color::clear());
  return header;
}

std::shared_ptr<kit::TableViewCell> KTMoreViewController::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  const double width = kit::mainScreenSize().width;
  // One device pixel, the thickness of the separator lines.
  const double pixel = 1.0 / kit::kMainScreenScale;
  auto cell = tableView.dequeueReusableCell(kCellIdentifier);
  // A new cell gets every subview once. A reused cell skips this block and is only reconfigured
  // below, so every subview must be reset on each call.
  if (!cell) {
    cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, kCellIdentifier);
    auto& content = cell->contentView();
    content->setBackgroundColor(kit::Color::white());
    auto title = std::make_shared<kit::Label>(kit::Rect(15, (kRowHeight - 20) / 2, 120, 20));
    title->setTag(kTitleTag);
    title->setFont(kit::Font::system(15));
    title->setTextColor(kTextColor);
    content->addSubview(title);
    auto detail = std::make_shared<kit::Label>(kit::Rect(width - 148, (kRowHeight - 20) / 2, 120, 20));
    detail->setTag(kDetailTag);
    detail->setFont(kit::Font::system(15));
    detail->setTextColor(kTextColor);
    detail->setTextAlignment(kit::TextAlignment::Right);
    content->addSubview(detail);
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(width - 15.5, 17, 5.5, 10));
    arrow->setTag(kArrowTag);
    arrow->setImage(kit::imageNamed("more_right_image"));
    content->addSubview(arrow);
    auto toggle = std::make_shared<kit::Switch>();
    toggle->setTag(kSwitchTag);
    const kit::Size size = toggle->bounds().size;
    toggle->setFrame(kit::Rect(width - size.width - 10, (kRowHeight - size.height) / 2, size.width, size.height));
    toggle->setOnTintColor(kit::Color::rgba(1.0, 114.0 / 255, 0));
    std::weak_ptr<kit::ViewController> weak = weak_from_this();
    // Added once per cell; the handler holds only a weak pointer to the controller.
    toggle->addAction(kit::ControlEvent::ValueChanged, [weak](kit::Control& sender) {
      if (auto self = std::static_pointer_cast<KTMoreViewController>(weak.lock())) self->passwordSwitchChanged(sender);
    });
    content->addSubview(toggle);
    auto topLine = std::make_shared<kit::View>(kit::Rect(0, 0, width, pixel));
    topLine->setTag(kTopLineTag);
    topLine->setBackgroundColor(kLineColor);
    content->addSubview(topLine);
    auto bottomLine = std::make_shared<kit::View>(kit::Rect(15, kRowHeight - pixel, width, pixel));
    bottomLine->setTag(kBottomLineTag);
    bottomLine->setBackgroundColor(kLineColor);
    content->addSubview(bottomLine);
  }
  auto& content = cell->contentView();
  const int rows = numberOfRows(tableView, indexPath.section);
  const int real = realRowWithIndexPath(indexPath);
  // The top line shows only on a section's first row. The bottom line is inset 15, except on the
  // last row, where it spans the full width.
  content->viewWithTag(kTopLineTag)->setHidden(indexPath.row != 0);
  auto bottom = content->viewWithTag(kBottomLineTag);
  kit::Rect frame = bottom->frame();
  frame.origin.x = indexPath.row == rows - 1 ? 0 : 15;
  bottom->setFrame(frame);
  auto title = std::static_pointer_cast<kit::Label>(content->viewWithTag(kTitleTag));
  // An out-of-range catalogue row gets an empty title instead of reading past the array.
  title->setText(real >= 0 && real < static_cast<int>(titleArray_.size()) ? titleArray_[static_cast<size_t>(real)] : "");
  auto detail = std::static_pointer_cast<kit::Label>(content->viewWithTag(kDetailTag));
  detail->setText(real == kPhoneRow ? kit::localizedString("more_custom_service_phone_number") : "");
  auto toggle = std::static_pointer_cast<kit::Switch>(content->viewWithTag(kSwitchTag));
  const bool isSwitch = real == kSwitchRow;
  toggle->setHidden(!isSwitch);
  // Set on every cell, hidden or not, so a reused switch cell always shows passwordSwitch_.
  toggle->setOn(passwordSwitch_);
  content->viewWithTag(kArrowTag)->setHidden(isSwitch);
  // The switch row is not selectable; its toggle carries the action.
  cell->setSelectionStyle(isSwitch ? kit::TableViewCellSelectionStyle::None : kit::TableViewCellSelectionStyle::Gray);
  return cell;
}

void KTMoreViewController::logEvent(const std::string& eventId) {
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, std::nullopt);
}

void KTMoreViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  auto* nav = navigationController();
  // Without a navigation controller nothing is pushed, but the event below is still logged.
  auto push = [nav](std::shared_ptr<kit::ViewController> screen) {
    if (!nav) return;
    screen->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(std::move(screen), true);
  };
  // The switch row falls to default, so tapping it does nothing; the switch itself handles the
  // change.
  switch (realRowWithIndexPath(indexPath)) {
    case kChangeRow:
      presentPatternLock(DrawPatternLockViewController::kDrawModeUpdate);
      break;
    case kHelpRow:
      // Offline, the help centre is not pushed and no event is logged.
      if (!CheckNetwork::checkNetWorkIsOk()) {
        showNoNetworkToast();
        break;
      }
      push(std::make_shared<KTHelpCenterViewController>());
      logEvent("s_click_helpcenter");
      break;
    case kPhoneRow:
      clickPhone();
      logEvent("s_click_phone");
      break;
    case kFeedbackRow:
      push(std::make_shared<KTFeedBackViewController>());
      logEvent("s_click_ufo");
      break;
    case kAboutRow:
      push(std::make_shared<KTAboutViewController>());
      break;
    default:
      break;
  }
}

// Writes the in-memory switch to the store; callers set passwordSwitch_ first.
void KTMoreViewController::storeSwitch() { AccountCoreDataHelper::setPatternSwitch(passwordSwitch_); }

void KTMoreViewController::passwordSwitchChanged(kit::Control& sender) {
  auto* toggle = dynamic_cast<kit::Switch*>(&sender);
  if (!toggle) return;
  // passwordSwitch_ follows the toggle at once, but the store changes only when a pattern already
  // exists or a lock screen succeeds.
  passwordSwitch_ = toggle->isOn();
  if (passwordSwitch_ && AccountCoreDataHelper::hasCurrentPassword()) {
    storeSwitch();
    refresh();
  } else if (passwordSwitch_) {
    // With no pattern yet, one must be drawn first; creatOrUpdateSuccessBy then stores the switch.
    presentPatternLock(DrawPatternLockViewController::kDrawModeCreate);
  } else {
    // Off for good only once the current pattern has been drawn.
    presentPatternLock(DrawPatternLockViewController::kDrawModeCheck);
  }
}

void KTMoreViewController::presentPatternLock(int drawMode) {
  auto lock = std::make_shared<DrawPatternLockViewController>();
  lock->setDrawMode(drawMode);
  // The settings' own pattern screens ask for a change the user may give up: closed by the back
  // arrow they change nothing, and the next appearance shows the stored state.
  lock->setCanBeClosed(true);
  // This controller becomes the lock's delegate, and the lock is shown inside its own navigation
  // controller.
  lock->setDelegate(std::dynamic_pointer_cast<DrawPatternLockDelegate>(shared_from_this()));
  presentViewController(std::make_shared<XJNavigationController>(lock), true);
}

void KTMoreViewController::closePatternLock() { dismissViewController(true); }

void KTMoreViewController::checkSuccessBy(DrawPatternLockViewController&) {
  // Stores whatever the toggle left in passwordSwitch_, which is off when the check was opened by
  // turning the switch off.
  storeSwitch();
  closePatternLock();
  refresh();
}

void KTMoreViewController::creatOrUpdateSuccessBy(DrawPatternLockViewController& controller, const std::string& key) {
  // The pattern is saved in every mode; in update mode the switch stays as it is.
  const bool stored = AccountCoreDataHelper::setCurrentPassword(key);
  if (controller.drawMode() == DrawPatternLockViewController::kDrawModeCreate) {
    // On only once the pattern is stored: a keychain another process holds leaves the lock off,
    // rather than on with no pattern to open it.
    passwordSwitch_ = stored;
    storeSwitch();
    refresh();
  }
  // The lock screen closes whether or not the pattern was saved.
  closePatternLock();
  // The earlier pattern (or none) still holds: the user hears that the new one did not take.
  if (!stored)
    kit::Toast::show(kit::localizedString("password_save_failed"), 3.0, kit::ToastPosition::Center);
}

void KTMoreViewController::ignorePasswordBy(DrawPatternLockViewController& controller) {
  // Giving up a change of pattern keeps both the old pattern and the switch.
  if (controller.drawMode() == DrawPatternLockViewController::kDrawModeUpdate) {
    closePatternLock();
    return;
  }
  // In any other mode the pattern is dropped and the lock is turned off, in memory and in the
  // store.
  AccountCoreDataHelper::setCurrentPassword(std::nullopt);
  passwordSwitch_ = false;
  storeSwitch();
  closePatternLock();
  refresh();
}

void KTMoreViewController::needReloginBy(DrawPatternLockViewController&, bool isForgot) {
  // Kept for didLogout, which starts a new login when the pattern was forgotten.
  isForgot_ = isForgot;
  // Only running out of tries gets the toast; a forgotten pattern logs out without one.
  if (!isForgot) kit::Toast::show(kTriesRunOutToast, 3.0, kit::ToastPosition::Center);
  closePatternLock();
  AccountManager::currentAccountManager().logoutAccount();
}

void KTMoreViewController::updateButton() {
  if (!logoutButton_) return;
  // Cleared first, so moving between login and logout never leaves both actions on the button.
  logoutButton_->removeAllActions();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  auto call = [weak](void (KTMoreViewController::*method)()) {
    return [weak, method](kit::Control&) {
      if (auto self = std::static_pointer_cast<KTMoreViewController>(weak.lock())) ((*self).*method)();
    };
  };
  if (isLogin_) {
    logoutButton_->setTitle(kit::localizedString("more_logout_button_title"));
    logoutButton_->addAction(kit::ControlEvent::TouchUpInside, call(&KTMoreViewController::clickLogOut));
  } else {
    logoutButton_->setTitle(std::string(kLoginTitle));
    logoutButton_->addAction(kit::ControlEvent::TouchUpInside, call(&KTMoreViewController::clickLogIn));
  }
}

void KTMoreViewController::clickLogOut() {
  // Settings stay between sessions; this question is the account's and goes when its session ends.
  logoutAlert_ =
      std::make_shared<KTAlertView>(kit::Asker::aboutAccount(*this), kLogoutTitle, kLogoutMessage,
                                    std::dynamic_pointer_cast<kit::AlertViewDelegate>(shared_from_this()),
                                    std::string("取消"), std::vector<std::string>{"确定"});
  logoutAlert_->show();
}

void KTMoreViewController::alertViewClickedButton(kit::AlertView&, int buttonIndex) {
  // Index 1 is taken as the confirm button after cancel; any other index does nothing.
  if (buttonIndex != 1) return;
  AccountManager::currentAccountManager().logoutAccount();
  logEvent("s_click_out_success");
}

void KTMoreViewController::clickLogIn() { AccountManager::currentAccountManager().loginAccount(); }

void KTMoreViewController::clickPhone() {
  // An off-screen page whose "tel" address makes the platform offer the call.
  phoneCallWebView_ = std::make_shared<kit::WebView>(kit::Rect());
  phoneCallWebView_->loadRequest("tel://" + kit::localizedString("more_custom_service_phone_number"));
}

void KTMoreViewController::didLogin() {
  // Also a session taken up once the stores answered, with no new appearance of this screen.
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  // Both flags are re-read from their stores, as on each appearance.
  passwordSwitch_ = AccountCoreDataHelper::patternLockMayBeOn();
  refresh();
}

void KTMoreViewController::switchDidSettle() {
  // Shown on while a login could not tell; it shows what it settled to (a check lock opened
  // meanwhile follows it by itself).
  passwordSwitch_ = AccountCoreDataHelper::patternLockMayBeOn();
  refresh();
}

void KTMoreViewController::didLogout() {
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  refresh();
  // After a forgotten pattern, the logout leads straight into a new login.
  if (isForgot_) clickLogIn();
}

}  // namespace kestrova
