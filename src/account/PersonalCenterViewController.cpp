/*
 * Runs the personal centre: a table of the avatar, login name, risk type, real-name state, and the
 * card, contact and address entries, read from the current account manager whenever the table
 * reloads. Screens are made through create(), which wires the account notifications that reload
 * the table, report avatar uploads and clear state at logout. Taps go through didSelectRow, which
 * sends visitors to login and otherwise pushes the row's screen. The avatar row runs a network
 * check, the camera permission check, an action sheet, the image picker and the upload, and the
 * upload's result arrives by notification. The sheet and picker are kept so that callbacks from a
 * session that has ended can be recognised and ignored.
 */
#include "account/PersonalCenterViewController.h"

#include "account/KTRealNameAuthenticationViewController.h"
#include "account/PersonalCenterCell.h"
#include "addresses/EditContactsController.h"
#include "addresses/MyAddressViewController.h"
#include "api/CheckNetwork.h"
#include "base/Navigator.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "cards/MyCardViewController.h"
#include "kit/device/Camera.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/KTActionSheet.h"

namespace kestrova {

namespace {

void logEvent(const std::string& eventId) {
  // Does nothing when no statistics recorder is set.
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, std::nullopt);
}

void toast(const std::string& text) { kit::Toast::show(text, AccountManager::kToastDuration, kit::ToastPosition::Center); }

}  // namespace

std::shared_ptr<PersonalCenterViewController> PersonalCenterViewController::create() {
  // Each observer captures the screen weakly, so the notifications neither keep it alive nor reach
  // it once it is gone.
  auto screen = std::make_shared<PersonalCenterViewController>(Token{});
  std::weak_ptr<PersonalCenterViewController> weak = screen;
  screen->observeNotification(AccountImageDidUpdate_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didUpdateAccountImage();
  });
  screen->observeNotification(AccountImageDidFailUpload_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didFailUploadAccountImage();
  });
  screen->observeNotification(AccountImageDidUpload_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didUploadAccountImage();
  });
  // Kept as the menu's centre, it may appear before the account refresh of a login: it shows the
  // account once its information arrives, and nothing of it once the session ends.
  screen->observeNotification(AccountInfoDidUpdate_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didUpdateAccountInfo();
  });
  screen->observeNotification(UserDidLogout_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->showLoggedOut();
  });
  return screen;
}

std::shared_ptr<PersonalCenterViewController> PersonalCenterViewController::self() {
  return std::static_pointer_cast<PersonalCenterViewController>(shared_from_this());
}

bool PersonalCenterViewController::authenticated() const {
  auto info = AccountManager::currentAccountManager().accountInfo();
  return info && info->qznAuthencicationStatus;
}

void PersonalCenterViewController::loadView() {
  // The base class loads its view first; the table then fills it below the navigation bar, with
  // this screen as data source and delegate.
  BaseViewController::loadView();
  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  personCenterTableView_ =
      std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  auto screen = self();
  personCenterTableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(screen));
  personCenterTableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(screen));
  personCenterTableView_->setBackgroundColor(kit::Color::clear());
  personCenterTableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  view()->addSubview(personCenterTableView_);
}

void PersonalCenterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  std::weak_ptr<PersonalCenterViewController> weak = self();
  // The left bar button runs menuAction, holding the screen weakly.
  setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->menuAction();
  }));
  view()->setBackgroundColor(kit::Color::white(0.94));
  view()->setAlpha(1);
  bringNavigationBarToFront();
  // The overlay stays until the account refresh answers. The table is reloaded on any answer, with
  // or without an error.
  kit::ProgressOverlay::showOn(*view(), true);
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak](const std::optional<kit::Error>&, std::shared_ptr<AccountInfoModel>) {
        auto s = weak.lock();
        if (!s) return;
        s->personCenterTableView_->reloadData();
        kit::ProgressOverlay::hideAllOn(*s->view(), true);
      });
}

void PersonalCenterViewController::sessionDidEnd() {
  BaseViewController::sessionDidEnd();
  // An ended session also resets the avatar flow and the table.
  showLoggedOut();
}

void PersonalCenterViewController::didUpdateAccountInfo() {
  if (personCenterTableView_) personCenterTableView_->reloadData();
}

void PersonalCenterViewController::showLoggedOut() {
  // The avatar change under way was the user's who left: its sheet and picker lead nowhere now.
  isUploadingArvartar_ = false;
  actionSheet_.reset();
  // Dismisses only when the presented controller is this screen's picker; anything else presented
  // is left alone.
  if (imagePicker_ && presentedViewController() == imagePicker_.get()) dismissViewController(false);
  imagePicker_.reset();
  // Before the view loads there is no table or overlay to update, but the avatar state above is
  // cleared anyway.
  if (!isViewLoaded()) return;
  kit::ProgressOverlay::hideAllOn(*view(), false);
  personCenterTableView_->reloadData();
}

void PersonalCenterViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Reloads on each appearance so returning from a pushed screen shows the current account.
  personCenterTableView_->reloadData();
}

// --- Table ------------------------------------------------------------------------------------------------

int PersonalCenterViewController::numberOfSections(kit::TableView&) { return authenticated() ? 4 : 3; }

// Sections 0, 1 and 3 have two rows and section 2 has one. Section 3 exists only for checked
// accounts, since numberOfSections gives 4 then and 3 otherwise.
int PersonalCenterViewController::numberOfRows(kit::TableView&, int section) { return section == 2 ? 1 : 2; }

std::optional<double> PersonalCenterViewController::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  // Only the avatar row is 60 points, which leaves room for the 48-point picture.
  return indexPath.section == 0 && indexPath.row == 0 ? 60 : 44;
}

std::shared_ptr<kit::View> PersonalCenterViewController::viewForHeader(kit::TableView&, int) {
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, view()->bounds().size.width, 15));
  header->setBackgroundColor(kit::Color::clear());
  return header;
}

std::shared_ptr<kit::TableViewCell> PersonalCenterViewController::cellForRow(kit::TableView& tableView,
                                                                              kit::IndexPath indexPath) {
  // A dequeued cell of another type casts to null, and then a new one is made.
  auto cell = std::dynamic_pointer_cast<PersonalCenterCell>(tableView.dequeueReusableCell(PersonalCenterCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<PersonalCenterCell>();
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
  const int rows = numberOfRows(tableView, indexPath.section);
  // Each reuse resets the place, arrow and detail before the row's own setup, so nothing from the
  // previous row stays. The empty detail text also hides any avatar view.
  cell->setPlace(indexPath.row == 0, indexPath.row == rows - 1, heightForRow(tableView, indexPath).value_or(44));
  cell->setMoreImageHidden(false);
  cell->setDetailLabelText("");

  auto& manager = AccountManager::currentAccountManager();
  auto info = manager.accountInfo();
  // With no account info the texts fall back to empty and the flag to false, so a visitor sees
  // three sections.
  const bool flag = info && info->qznAuthencicationStatus;
  const int section = indexPath.section, row = indexPath.row;
  if (section == 0 && row == 0) {
    cell->setTitleLabelText(kit::localizedString("personal_center_head_title"));
    cell->setHeaderImage(manager.accountImage());
  } else if (section == 0) {
    // The login name is not a link: it has no arrow and no highlight.
    cell->setTitleLabelText(kit::localizedString("personal_center_user_name"));
    cell->setDetailLabelText(info ? info->itemLoginName : "");
    cell->setMoreImageHidden(true);
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  } else if (section == 1 && row == 0) {
    cell->setTitleLabelText(kit::localizedString("personal_center_risk_type"));
    cell->setDetailLabelText(info ? info->itemRiskName : "");
  } else if (section == 1) {
    cell->setTitleLabelText(kit::localizedString("personal_center_authencication"));
    cell->setDetailLabelText(kit::localizedString(flag ? "personal_center_authencication_yes"
                                                       : "personal_center_authencication_no"));
  } else if (section == 2) {
    // Section 2 is contact info for checked accounts and the cards entry otherwise. With the check
    // passed, cards move to section 3.
    cell->setTitleLabelText(kit::localizedString(flag ? "personal_center_account_info" : "personal_center_bankcard_count"));
  } else if (row == 0) {
    cell->setTitleLabelText(kit::localizedString("personal_center_bankcard_count"));
  } else {
    cell->setTitleLabelText(kit::localizedString("personal_center_address"));
    // Section 3 only exists while the flag is set, so the arrow shows whenever this row does.
    cell->setMoreImageHidden(!flag);
  }
  return cell;
}

void PersonalCenterViewController::push(std::shared_ptr<kit::ViewController> screen) {
  // Null screens are dropped, and so is every push outside a navigation stack.
  if (!screen) return;
  if (auto* nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

void PersonalCenterViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  // A visitor's rows act for no account: they ask for a login.
  if (!AccountManager::currentAccountManager().hasLogin()) {
    AccountManager::currentAccountManager().loginAccount();
    return;
  }
  // Re-read at tap time, so the choice follows the current flag. With the check passed, section 2
  // row 0 pushes the contact editor; without it, the card list.
  const bool flag = authenticated();
  const int section = indexPath.section, row = indexPath.row;
  if (section == 0 && row == 0) {
    didClickToChangeAvartar();
  } else if (section == 1 && row == 0) {
    // When openScreen gives no risk result screen, the user gets the coming-soon toast instead.
    if (auto result = openScreen(screens::RiskEvaluationResult{})) {
      push(result);
    } else {
      toast(kComingSoon);
    }
  } else if (section == 1 && row == 1) {
    // A new status screen for each tap; it reads the account itself when it appears.
    auto status = std::make_shared<KTRealNameAuthenticationViewController>();
    status->setTitle("实名认证");
    push(status);
  } else if (section == 2 && row == 0) {
    if (flag) {
      push(std::make_shared<EditContactsController>());
    } else {
      push(std::make_shared<MyCardViewController>());
    }
  } else if (section == 3 && row == 0) {
    push(std::make_shared<MyCardViewController>());
  } else if (section == 3 && row == 1) {
    push(std::make_shared<MyAddressViewController>());
  }
}

// --- The avatar -------------------------------------------------------------------------------------------

void PersonalCenterViewController::didClickToChangeAvartar() {
  // Checked before the sheet opens, so an offline user gets the toast and no click event is
  // logged.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    toast(kit::localizedString("no_network_string"));
    return;
  }
  showUploadActionSheet();
  logEvent("h_click_head");
}

void PersonalCenterViewController::showUploadActionSheet() {
  // With camera access denied, only the alert shows and no sheet is offered.
  if (kit::Camera::shared()->authorizationStatus() == kit::CaptureAccess::Denied) {
    std::make_shared<kit::AlertView>(*this, "提示", "请在设备的“设置-隐私-相机”中允许访问相机。",
                                     std::weak_ptr<kit::AlertViewDelegate>(), std::string("确定"))
        ->show();
    return;
  }
  // Kept in a member so actionSheetWillDismiss can tell this sheet from one shown before a logout,
  // which showLoggedOut forgets.
  actionSheet_ = std::make_shared<KTActionSheet>(
      *this, "", std::static_pointer_cast<kit::ActionSheetDelegate>(self()), std::string("取消"),
      std::nullopt, std::vector<std::string>{"拍照", "从相册选择"});
  auto* nav = navigationController();
  // Shown in the navigation controller's view when there is one, so the sheet also covers the bar.
  actionSheet_->showInView(nav ? *nav->view() : *view());
}

void PersonalCenterViewController::actionSheetWillDismiss(kit::ActionSheet& sheet, int buttonIndex) {
  if (&sheet != actionSheet_.get()) return;  // a sheet of a session that has ended
  // The cancel button and negative indices choose nothing; index 0 is the first option and 1 the
  // second.
  if (buttonIndex == sheet.cancelButtonIndex() || buttonIndex < 0) return;
  showImagePickerWithButtonIndex(buttonIndex);
}

void PersonalCenterViewController::showImagePickerWithButtonIndex(int index) {
  // The status bar turns dark for the picker; recoveryStatusBar restores it after the picker is
  // dismissed.
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::Default);
  const auto& camera = kit::Camera::shared();
  std::shared_ptr<kit::PictureSource> source;
  // Index 0 uses the camera only when the device has one available; otherwise, and for any other
  // index, the photo album is used.
  if (index == 0 && camera->isAvailable()) {
    source = camera;
  } else {
    source = kit::PhotoAlbum::shared();
  }
  imagePicker_ = std::make_shared<kit::ImagePickerController>(source);
  // Editing is on, so a cropped image can come back and be preferred over the original.
  imagePicker_->setAllowsEditing(true);
  imagePicker_->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(self()));
  presentViewController(imagePicker_, true);
}

void PersonalCenterViewController::imagePickerControllerDidFinishPickingMedia(
    kit::ImagePickerController& picker, const kit::ImagePickerInfo& info) {
  std::weak_ptr<PersonalCenterViewController> weak = self();
  // The edited image wins when present; otherwise the original is used.
  kit::ImagePtr picked = info.editedImage ? info.editedImage : info.originalImage;
  // A picker of a session that has ended uploads nothing.
  const bool ofThisSession = &picker == imagePicker_.get();
  // The upload starts only after the picker is dismissed, and the status bar is restored whether
  // or not it starts.
  dismissViewController(true, [weak, picked, ofThisSession] {
    auto s = weak.lock();
    if (!s) return;
    if (ofThisSession) s->uploadAvartarImage(picked);
    s->recoveryStatusBar();
  });
}

void PersonalCenterViewController::imagePickerControllerDidCancel(kit::ImagePickerController&) {
  std::weak_ptr<PersonalCenterViewController> weak = self();
  // Cancelling uploads nothing; the dismissal only restores the status bar.
  dismissViewController(true, [weak] {
    if (auto s = weak.lock()) s->recoveryStatusBar();
  });
}

void PersonalCenterViewController::recoveryStatusBar() {
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::LightContent);
  kit::Application::shared().setStatusBarHidden(false, false);
}

void PersonalCenterViewController::uploadAvartarImage(const kit::ImagePtr& image) {
  // Checked again because the network may drop while the picker is open. The flag is set before
  // the upload and cleared by the success or failure notification or by a logout.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    toast(kit::localizedString("no_network_string"));
    return;
  }
  isUploadingArvartar_ = true;
  AccountManager::currentAccountManager().uploadAccountImage(image);
}

void PersonalCenterViewController::didUpdateAccountImage() {
  // A new account image reloads the table, so the first row shows it.
  if (personCenterTableView_) personCenterTableView_->reloadData();
}

void PersonalCenterViewController::didUploadAccountImage() {
  // Success clears the upload flag and reloads so the avatar row shows the uploaded picture.
  toast(kAvatarDone);
  isUploadingArvartar_ = false;
  if (personCenterTableView_) personCenterTableView_->reloadData();
  logEvent("h_click_head_success");
}

void PersonalCenterViewController::didFailUploadAccountImage() {
  // A failure does not reload the table, so the row keeps the image it had.
  toast(kAvatarFailed);
  isUploadingArvartar_ = false;
  logEvent("h_click_head_failure");
}

}  // namespace kestrova
