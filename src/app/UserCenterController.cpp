/*
 * Runs the side menu: rowsFor gives the row list for the login state, and each row index leads to
 * a destination whose screen is made once and cached in controllerDic_ under the index as text.
 * selectedIndex_ says which row's screen is the centre, and the red left line and the cells'
 * selected flag follow it. Login and logout notifications remap selectedIndex_ between the two
 * lists and then call reload, which rebuilds rows and clears the cache. create must be used,
 * because subscribing needs shared_from_this, and the home screen should be set before viewDidLoad
 * or reload so that it is cached as row 0.
 */
#include "app/UserCenterController.h"

#include "api/CheckNetwork.h"
#include "api/SessionMark.h"
#include "app/UserCenterCell.h"
#include "base/Navigator.h"
#include "base/ProductShelf.h"
#include "base/StatisticsRecorder.h"
#include "base/SystemVersion.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Text.h"
#include "kit/ui/Toast.h"
#include "passport/KORUMainManager.h"
#include "session/AccountManager.h"

namespace kestrova {

namespace {

// A row's position in its list is the table row and the value of selectedIndex_.
struct Row {
  UCItem item;
  UserCenterDestination destination;
};

// Visitor rows: home 0, settings 1. Member rows: home 0, my finance 1, my projects 2, settings 3.
// The login handlers rely on these positions.
const std::vector<Row>& rowsFor(bool loggedIn) {
  static const std::vector<Row> visitor = {
      {{"首页", "userCenter_cell_home"}, UserCenterDestination::Home},
      {{"设置", "userCenter_cell_setting"}, UserCenterDestination::More},
  };
  static const std::vector<Row> member = {
      {{"首页", "userCenter_cell_home"}, UserCenterDestination::Home},
      {{"我的理财", "userCenter_cell_fenzo"}, UserCenterDestination::MyFinance},
      {{"我的项目", "userCenter_cell_zhongchou"}, UserCenterDestination::MyCrowdFund},
      {{"设置", "userCenter_cell_setting"}, UserCenterDestination::More},
  };
  return loggedIn ? member : visitor;
}

// Keys are decimal text, so the personal centre is cached under "100".
std::string keyOf(int index) { return std::to_string(index); }

}  // namespace

// addNotifications calls shared_from_this, which works only once a shared_ptr owns the object, so
// it cannot run in the constructor.
std::shared_ptr<UserCenterController> UserCenterController::create() {
  auto controller = std::make_shared<UserCenterController>(Token{});
  controller->addNotifications();
  return controller;
}

// Read once here; afterwards only didLogin and didLogout update it.
UserCenterController::UserCenterController(Token) { isLogin_ = AccountManager::currentAccountManager().hasLogin(); }

UserCenterController::~UserCenterController() = default;

void UserCenterController::addNotifications() {
  // The stored blocks hold a weak pointer, so they do not keep the controller alive, and a
  // notification after its destruction does nothing.
  std::weak_ptr<UserCenterController> weak = std::static_pointer_cast<UserCenterController>(shared_from_this());
  // The reference capture is used only while addNotifications runs; each stored block copies weak
  // and the member pointer.
  auto observe = [&](const char* name, void (UserCenterController::*handler)()) {
    observers_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        name, [weak, handler](const kit::Notification&) {
          if (auto self = weak.lock()) ((*self).*handler)();
        }));
  };
  observe(UserDidLogin_Notification, &UserCenterController::didLogin);
  observe(UserDidLogout_Notification, &UserCenterController::didLogout);
  observe(AccountInfoDidUpdate_Notification, &UserCenterController::didUpdateUserInfo);
  observe(AccountImageDidUpdate_Notification, &UserCenterController::didUpdateAccountImage);
  observe(AccountImageDidUpload_Notification, &UserCenterController::didUploadAccountImage);
  observe(AccountImageDidFailUpload_Notification, &UserCenterController::didFailUploadAccountImage);
}

std::string UserCenterController::riskStyleName(uint32_t riskType) {
  // A code with no known name shows "未评级".
  return AccountInfoModel::getRiskName(riskType).value_or("未评级");
}

void UserCenterController::buildRows() {
  dataArray_.clear();
  // dataArray_ mirrors the current list in order, which cellForRow and resetLeftLineWithAnimation
  // index into.
  for (const auto& row : rowsFor(isLogin_)) dataArray_.push_back(row.item);
}

std::optional<UserCenterDestination> UserCenterController::destinationAtIndex(int index) const {
  // Checked before the range test, because 100 lies outside every list.
  if (index == kPersonalCenterIndex) return UserCenterDestination::PersonalCenter;
  const auto& rows = rowsFor(isLogin_);
  // For example, index 2 for a visitor gives nullopt.
  if (index < 0 || index >= static_cast<int>(rows.size())) return std::nullopt;
  return rows[static_cast<size_t>(index)].destination;
}

void UserCenterController::viewDidLoad() {
  auto& root = view();
  root->setBackgroundColor(kit::Color::hex(0xefefef));
  controllerDic_.clear();
  // The home screen given at launch is always the cached screen of row 0.
  if (homeViewController_) controllerDic_[keyOf(0)] = homeViewController_;
  buildRows();

  auto self = std::static_pointer_cast<UserCenterController>(shared_from_this());
  // The header is 266 points high from 7.0 on and 246 before; the table fills the height below it.
  const double headerHeight = systemVersionAtLeast("7.0") ? 266 : 246;
  const kit::Rect bounds = root->bounds();
  headerView_ = std::make_shared<UserCenterHeaderView>(kit::Rect(0, 0, bounds.width(), headerHeight));
  // The header and the table get weak delegates, so they do not own the controller.
  headerView_->setDelegate(std::weak_ptr<UserCenterHeaderViewDelegate>(self));
  root->addSubview(headerView_);

  tableView_ = std::make_shared<kit::TableView>(
      kit::Rect(0, headerHeight, bounds.width(), bounds.height() - headerHeight));
  tableView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setBackgroundColor(root->backgroundColor());
  tableView_->setTableFooterView(std::make_shared<kit::View>());
  root->addSubview(tableView_);

  // The line is a subview of the table, so it scrolls with the rows. It is one row high.
  leftLineView_ = std::make_shared<kit::View>(kit::Rect(0, 0, kLeftLineWidth, UserCenterCell::cellHeight()));
  leftLineView_->setBackgroundColor(kit::Color::hex(0xf02216));
  tableView_->addSubview(leftLineView_);
  // The first placement marks row 0 without animation.
  resetLeftLineWithAnimation(false);
}

void UserCenterController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  // The header is reset on every appearance. When logged in, cached info fills it now, and the
  // refreshed info comes back through didUpdateUserInfo.
  resetHeaderViewState();
  if (isLogin_) {
    updateHeader();
    loadAccountInfo();
  }
}

void UserCenterController::loadAccountInfo() { AccountManager::currentAccountManager().updateAccountInfo(); }

void UserCenterController::resetHeaderViewState() {
  // State 1 shows the account views; state 0 shows the login button and clears the texts.
  if (headerView_) headerView_->setState(isLogin_ ? 1 : 0);
}

void UserCenterController::updateHeader() {
  if (!headerView_) return;
  auto& manager = AccountManager::currentAccountManager();
  auto info = manager.accountInfo();
  // The info counts as not yet loaded when it is missing or when both names are empty.
  if (!info || (info->itemLoginName.empty() && info->itemDisplayName.empty())) {
    // The account's answer is still on its way: the default avatar in the ring and the name the
    // login gave, rather than an empty header; a header that shows the account already keeps it.
    if (!headerView_->nameLabel()->text().empty()) return;
    auto model = currentLogin();
    // The display name is preferred and uname is the fallback. Without a login model the name
    // stays empty.
    std::string name = model ? model->displayname.value_or("") : std::string();
    if (name.empty() && model) name = model->uname.value_or("");
    headerView_->nameLabel()->setText(name);
    headerView_->imageView()->setImage(manager.accountImage());
    return;
  }
  headerView_->varnoNameLabel()->setText(info->itemLoginName);
  headerView_->nameLabel()->setText(info->itemDisplayName);
  headerView_->imageView()->setImage(manager.accountImage());
  auto& flag = headerView_->flagImageView();
  // The flag goes 5 points past the right end of the centred name. With a label 276 wide and text
  // 60 wide: x = 138 + 30 + 5 = 173.
  if (info->itemVipFlag == 1) {
    const auto& name = headerView_->nameLabel();
    const double textWidth = kit::textSize(name->text(), name->font()).width;
    kit::Rect frame = flag->frame();
    frame.origin.x = name->frame().width() / 2 + textWidth / 2 + 5;
    flag->setFrame(frame);
    flag->setHidden(false);
  } else {
    flag->setHidden(true);
  }
  // Built as the localized title, a full-width colon and the risk style name.
  headerView_->styleLabel()->setText(kit::localizedString("account_rask_type_title") + "：" +
                                     riskStyleName(info->itemRiskType));
}

void UserCenterController::resetLeftLineWithAnimation(bool animated) {
  if (!leftLineView_) return;
  // No row's screen is the centre (the personal centre, or a screen whose row a logout took away).
  const bool marked = selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(dataArray_.size());
  leftLineView_->setHidden(!marked);
  if (!marked) return;
  const double rowHeight = UserCenterCell::cellHeight();
  kit::Rect frame = leftLineView_->frame();
  // The line is centred on the row. For index 2 with 50-point rows and a 50-point line: y = 125 −
  // 25 = 100.
  frame.origin.y = (selectedIndex_ + 0.5) * rowHeight - frame.height() / 2;
  auto line = leftLineView_;
  if (animated) {
    // The block copies the shared pointer and the frame, so it does not depend on the controller.
    kit::View::animate(0.3, [line, frame] { line->setFrame(frame); });
  } else {
    line->setFrame(frame);
  }
}

void UserCenterController::updateCellStateWithIndex(int index) {
  if (tableView_ && selectedIndex_ >= 0) {
    // Cells not returned here still get the right flag, because the data source's cellForRow sets
    // it from selectedIndex_ when it configures a row.
    if (auto old = std::dynamic_pointer_cast<UserCenterCell>(tableView_->cellForRow({0, selectedIndex_}))) {
      old->setCellSelected(false);
    }
  }
  // Updated before the new cell is marked, and also when no cell is found.
  selectedIndex_ = index;
  if (tableView_) {
    if (auto cell = std::dynamic_pointer_cast<UserCenterCell>(tableView_->cellForRow({0, index}))) {
      cell->setCellSelected(true);
    }
  }
}

std::optional<std::string> UserCenterController::eventIdWithController(const kit::ViewController& controller) const {
  // Looked up by className, so any other screen logs nothing.
  static const std::map<std::string, std::string> events = {
      {"KTHomeViewController", "h_click_home"},
      {"MyFinanceController", "h_clickiin_finance"},
      {"MyCrowdFundController", "h_clickin_consumption"},
      {"MyCardViewController", "h_click_bankcard"},
      {"KTMoreViewController", "h_clickin_set"},
  };
  // The home screen given at launch counts as the home screen whatever stands in for it.
  if (&controller == homeViewController_.get()) return std::string("h_click_home");
  auto found = events.find(controller.className());
  if (found == events.end()) return std::nullopt;
  return found->second;
}

void UserCenterController::logEvent(const std::string& eventId) {
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, std::nullopt);
}

// A cached screen is returned first. A screen that turns out null is not cached, so a later tap
// tries again.
std::shared_ptr<kit::ViewController> UserCenterController::controllerAtIndex(int index) {
  auto found = controllerDic_.find(keyOf(index));
  if (found != controllerDic_.end()) return found->second;
  const auto destination = destinationAtIndex(index);
  if (!destination) return nullptr;
  std::shared_ptr<kit::ViewController> screen;
  if (*destination == UserCenterDestination::Home) {
    // The home row always uses the launch home screen, even when it is null.
    screen = homeViewController_;
  } else {
    screen = screenFor(*destination);
  }
  if (!screen) return nullptr;
  controllerDic_[keyOf(index)] = screen;
  return screen;
}

void UserCenterController::selectIndex(int index) {
  auto frame = frameController();
  // Tapping the row already shown only closes the menu.
  if (index == selectedIndex_) {
    if (frame) frame->closeMenu();
    return;
  }
  auto screen = controllerAtIndex(index);
  if (!screen) {
    // Nothing to show there yet: the centre and the marked row stay as they are.
    if (frame) frame->closeMenu();
    return;
  }
  // The mark and the line move first, then the centre is replaced, and the event is logged last.
  updateCellStateWithIndex(index);
  resetLeftLineWithAnimation(true);
  if (frame) frame->replaceCenterViewControllerWithViewController(screen);
  if (auto eventId = eventIdWithController(*screen)) logEvent(*eventId);
}

void UserCenterController::reload() {
  // Clearing the cache makes every screen except home get built anew after a login change.
  controllerDic_.clear();
  if (homeViewController_) controllerDic_[keyOf(0)] = homeViewController_;
  buildRows();
  if (tableView_) tableView_->reloadData();
  resetLeftLineWithAnimation(false);
  resetHeaderViewState();
  if (isLogin_) updateHeader();
}

void UserCenterController::didLogin() {
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  // A visitor's settings row 1 becomes the member's settings row 3.
  if (isLogin_ && selectedIndex_ == 1) selectedIndex_ = 3;
  // A screen of the logged-in menu kept as the centre through the end of the last session has its
  // row again: it is marked, and choosing it keeps the screen, which reloads for this user.
  std::shared_ptr<kit::ViewController> kept = keptCentre_.lock();
  keptCentre_.reset();
  auto frame = frameController();
  // The kept screen counts only when logged in, when the frame still shows it, and when no row is
  // selected; otherwise it is dropped.
  if (!isLogin_ || !kept || !frame || frame->centerViewController() != kept || selectedIndex_ != kNoRow)
    kept.reset();
  if (kept) selectedIndex_ = keptRow_;
  reload();
  // This runs after reload because reload clears controllerDic_. Caching the kept screen again
  // means its row brings back the same screen.
  if (kept) controllerDic_[keyOf(selectedIndex_)] = kept;
}

void UserCenterController::didLogout() {
  const bool wasLogin = isLogin_;
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  // Nothing is remapped unless the state really changed from logged in to logged out.
  if (wasLogin && !isLogin_) {
    // The centre stays as it is, so the marked row follows it: settings moves up, and my finance
    // or my projects, which a visitor has no row for, leave no row marked until the next login
    // (a tap on "首页" brings the home screen back). The personal centre has nothing to show a
    // visitor and no row leads a visitor to it: the home screen takes the centre back.
    if (selectedIndex_ == 3) {
      // Member settings at row 3 becomes visitor settings at row 1.
      selectedIndex_ = 1;
    } else if (selectedIndex_ == 1 || selectedIndex_ == 2) {
      keptRow_ = selectedIndex_;
      // Held weakly, so a screen that later leaves the centre is not kept alive by this.
      if (auto found = controllerDic_.find(keyOf(selectedIndex_)); found != controllerDic_.end())
        keptCentre_ = found->second;
      selectedIndex_ = kNoRow;
    } else if (selectedIndex_ == kPersonalCenterIndex) {
      // Row 0 is marked and the home screen takes the centre unless it already has it.
      selectedIndex_ = 0;
      if (auto frame = frameController(); frame && homeViewController_) {
        if (frame->centerViewController() != homeViewController_)
          frame->replaceCenterViewControllerWithViewController(homeViewController_);
      }
    }
  }
  // Reloads even when the login state did not change.
  reload();
}

void UserCenterController::didUpdateUserInfo() {
  updateHeader();
  // The image is not requested again while an avatar upload is in progress.
  if (!isUploadingArvartar_) AccountManager::currentAccountManager().updateAccountImage();
}

void UserCenterController::didUpdateAccountImage() {
  if (isLogin_ && headerView_) headerView_->imageView()->setImage(AccountManager::currentAccountManager().accountImage());
}

void UserCenterController::didUploadAccountImage() { didUpdateAccountImage(); }

void UserCenterController::didClickToLogin() {
  AccountManager::currentAccountManager().loginAccount();
  logEvent("h_click_login");
}

void UserCenterController::didClickToChangeAvartar() {
  // Taps are ignored until the view is loaded and interactive. With a network the tap only logs
  // the event.
  if (!isViewLoaded() || !view()->isUserInteractionEnabled()) return;
  if (CheckNetwork::checkNetWorkIsOk()) {
    logEvent("h_click_head");
  } else {
    kit::Toast::show(kit::localizedString("no_network_string"), AccountManager::kToastDuration,
                     kit::ToastPosition::Center);
  }
}

void UserCenterController::didClickToEnterUserCenter() {
  auto frame = frameController();
  // The personal centre is cached under "100" and built through screenFor only the first time.
  auto found = controllerDic_.find(keyOf(kPersonalCenterIndex));
  std::shared_ptr<kit::ViewController> screen = found != controllerDic_.end() ? found->second : nullptr;
  if (!screen) {
    screen = screenFor(UserCenterDestination::PersonalCenter);
    if (!screen) {
      // The personal centre is not there yet: the menu only closes.
      if (frame) frame->closeMenu();
      return;
    }
    // The new screen gets the frame only when it is a menu child.
    if (auto* child = dynamic_cast<XJMenuChildController*>(screen.get())) child->setFrameController(frame);
    controllerDic_[keyOf(kPersonalCenterIndex)] = screen;
  }
  // The line is hidden directly. Because selectedIndex_ is 100, later resets keep it hidden.
  if (leftLineView_) leftLineView_->setHidden(true);
  selectedIndex_ = kPersonalCenterIndex;
  if (frame) frame->replaceCenterViewControllerWithViewController(screen);
}

void UserCenterController::didClickToShowFinanceProducts(kit::ViewController&) {
  // Row 0 comes first, so the home screen is the centre, or the menu just closes when it already
  // was. Then the products show if home is a ProductShelf.
  selectIndex(0);
  if (auto shelf = std::dynamic_pointer_cast<ProductShelf>(homeViewController_)) shelf->showFinanceProducts();
}

void UserCenterController::showCrowdFundProducts(kit::ViewController&) {
  selectIndex(0);
  if (auto shelf = std::dynamic_pointer_cast<ProductShelf>(homeViewController_)) shelf->showCrowdFundProducts();
}

std::shared_ptr<kit::ViewController> UserCenterController::screenFor(UserCenterDestination destination) {
  // "我要赚钱" on a screen of the menu goes back to the home row and its products.
  std::weak_ptr<UserCenterController> weak = std::static_pointer_cast<UserCenterController>(shared_from_this());
  // Each block holds a weak pointer, so a screen does not keep the controller alive.
  switch (destination) {
    case UserCenterDestination::Home:
      return homeViewController_;
    case UserCenterDestination::MyFinance:
      return openScreen(screens::MyFinance{true, [weak] {
                                             if (auto self = weak.lock()) self->didClickToShowFinanceProducts(*self);
                                           }});
    case UserCenterDestination::MyCrowdFund:
      return openScreen(screens::MyCrowdFund{true, [weak] {
                                               if (auto self = weak.lock()) self->showCrowdFundProducts(*self);
                                             }});
    case UserCenterDestination::More:
      return openScreen(screens::More{});
    case UserCenterDestination::PersonalCenter:
      return openScreen(screens::PersonalCenter{});
  }
  // Reached only for a value outside the enumerators.
  return nullptr;
}

int UserCenterController::numberOfRows(kit::TableView&, int) { return static_cast<int>(dataArray_.size()); }

std::optional<double> UserCenterController::heightForRow(kit::TableView&, kit::IndexPath) {
  return UserCenterCell::cellHeight();
}

std::shared_ptr<kit::TableViewCell> UserCenterController::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<UserCenterCell>(tableView.dequeueReusableCell(UserCenterCell::kReuseIdentifier));
  // A reused cell is taken when one exists; otherwise a new Value1 cell is made.
  if (!cell) cell = std::make_shared<UserCenterCell>(kit::TableViewCellStyle::Value1, UserCenterCell::kReuseIdentifier);
  // The row is taken to be within range, since numberOfRows reports dataArray_'s size.
  const auto& item = dataArray_[static_cast<size_t>(indexPath.row)];
  cell->titleLabel()->setText(item.title);
  // An empty image name clears the icon instead of loading an image.
  cell->iconView()->setImage(item.imageName.empty() ? nullptr
                                                   : std::make_shared<const kit::Image>(kit::Image::named(item.imageName)));
  // Set on every configuration, so a reused cell never keeps another row's mark.
  cell->setCellSelected(indexPath.row == selectedIndex_);
  return cell;
}

void UserCenterController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  // The table's own selection is removed at once; the red line is the mark.
  tableView.deselectRow(indexPath, false);
  selectIndex(indexPath.row);
}

}  // namespace kestrova
