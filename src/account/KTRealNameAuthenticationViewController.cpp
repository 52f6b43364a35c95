/*
 * Builds the real-name status screen: a table whose header shows the check result, whose rows show
 * the holder's name, masked ID number and audit state, and whose footer holds the button that
 * leads on. The table and its header are made once when the view loads. Each viewWillAppear calls
 * reloadData, which reads the session owner's account info afresh, sets the header text and icon,
 * reloads the rows and rebuilds the footer, so the screen follows any change to the account
 * between visits. The footer button runs handleUploadAction, which either pushes the upload screen
 * or starts the open-account gate. Both report back through the callbacks at the end, which return
 * here and reload.
 */
#include "account/KTRealNameAuthenticationViewController.h"

#include <vector>

#include "account/RealNameTableViewCell.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

// Shared by the view's background and the section header strips, so the gaps between sections
// match the page.
const kit::Color kBackground = kit::Color::rgba(239 / 255.0, 239 / 255.0, 239 / 255.0);

// The table delegates and the button handler need shared or weak pointers to this screen. That
// needs the controller to be owned by a shared_ptr already, because the pointer comes from
// shared_from_this.
std::shared_ptr<KTRealNameAuthenticationViewController> selfOf(kit::ViewController& controller) {
  return std::static_pointer_cast<KTRealNameAuthenticationViewController>(controller.shared_from_this());
}

// A missing or empty image is returned as is, since it has no centre to stretch. Otherwise the
// image stretches around its centre so the button background fills any width.
kit::ImagePtr stretchable(const std::string& name) {
  kit::ImagePtr image = kit::imageNamed(name);
  if (!image || image->isEmpty()) return image;
  return stretchableImageByCenter(*image);
}

// Read anew on each call, so every check sees the current session's account; it may be null, and
// every caller tests it.
std::shared_ptr<AccountInfoModel> info() { return AccountManager::currentAccountManager().accountInfo(); }

}  // namespace

// True only when there is account info with the check flag set. With no account the screen behaves
// as unchecked: one section with no rows and the authenticate button.
bool KTRealNameAuthenticationViewController::authenticated() const {
  auto account = info();
  return account && account->qznAuthencicationStatus;
}

void KTRealNameAuthenticationViewController::loadView() {
  BaseViewController::loadView();
  initView();
}

// The table starts below the navigation bar and fills the rest, with this screen as data source
// and delegate. The footer set here is replaced by reloadData on every appearance.
void KTRealNameAuthenticationViewController::initView() {
  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  authenTableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  auto self = selfOf(*this);
  authenTableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  authenTableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  authenTableView_->setBackgroundColor(kit::Color::clear());
  authenTableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  view()->addSubview(authenTableView_);
  createHeaderView();
  authenTableView_->setTableFooterView(creatFooterView());
}

void KTRealNameAuthenticationViewController::createHeaderView() {
  // Guarded so a second call keeps the existing header, whose label and icon reloadData writes
  // into.
  if (headView_) return;
  const double width = view()->bounds().size.width;
  // 138 points tall: the 60-point icon at y 39 ends at 99, and the 20-point title at 109 ends at
  // 129. On a 375-point width the icon's x is (375 - 85) * 0.5 = 145.
  headView_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, 138));
  headView_->setBackgroundColor(kit::Color::clear());
  headIconImageView_ = std::make_shared<kit::ImageView>(kit::Rect((width - 85) * 0.5, 39, 85, 60));
  headView_->addSubview(headIconImageView_);
  headTitleLabel_ = std::make_shared<kit::Label>(kit::Rect(0, headIconImageView_->frame().maxY() + 10, width, 20));
  headTitleLabel_->setTextColor(kit::Color::rgba(198 / 255.0, 198 / 255.0, 198 / 255.0));
  headTitleLabel_->setFont(kit::Font::system(15));
  headTitleLabel_->setTextAlignment(kit::TextAlignment::Center);
  headTitleLabel_->setBackgroundColor(kit::Color::clear());
  headView_->addSubview(headTitleLabel_);
  authenTableView_->setTableHeaderView(headView_);
}

void KTRealNameAuthenticationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Re-applies the title set on the controller before it was pushed, as the personal centre does,
  // now that the view exists.
  setTitle(title());
  view()->setBackgroundColor(kBackground);
  bringNavigationBarToFront();
}

void KTRealNameAuthenticationViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Reloading on every appearance picks up changes made while the upload screen or the gate was on
  // top.
  reloadData();
}

void KTRealNameAuthenticationViewController::reloadData() {
  // Expects the view to be loaded, since the header label, icon and table are used without checks.
  const bool yes = authenticated();
  headTitleLabel_->setText(yes ? "已实名认证" : "未实名认证");
  headIconImageView_->setImage(kit::imageNamed(yes ? "img_yiqueren@2x.png" : "img_weirenzheng@2x.png"));
  authenTableView_->reloadData();
  // The footer is rebuilt rather than updated, because both its notice and its button depend on
  // the check flag and the audit state.
  authenTableView_->setTableFooterView(creatFooterView());
}

// An unchecked account gets the authenticate button at y 20. A checked one in state 4 gets the
// rejection notice at y 10 and the upload button at 30 + 10 = 40, whose bottom at 84 exactly fills
// the footer. A checked one in state 0 or 1 gets the upload button at y 20. Any other state, such
// as 2 or 3, returns the 84-point footer empty.
std::shared_ptr<kit::View> KTRealNameAuthenticationViewController::creatFooterView() {
  const double width = view()->frame().size.width;
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 84));
  footer->setBackgroundColor(kit::Color::clear());
  auto account = info();
  const bool yes = account && account->qznAuthencicationStatus;
  const int state = account ? account->identifyAuthStatus : 0;
  std::string title;
  double y = 20;
  if (!yes) {
    title = kAuthenticateTitle;
  } else if (state == 4) {
    auto notice = std::make_shared<kit::Label>(kit::Rect(10, 10, width, 20));
    notice->setTextColor(kit::Color::rgba(165 / 255.0, 165 / 255.0, 165 / 255.0));
    notice->setBackgroundColor(kit::Color::clear());
    notice->setFont(kit::Font::system(14));
    notice->setText(kRejectedNotice);
    footer->addSubview(notice);
    title = kUploadTitle;
    y = notice->frame().maxY() + 10;
  } else if (state == 0 || state == 1) {
    title = kUploadTitle;
  } else {
    return footer;
  }
  auto button = std::make_shared<kit::Button>(kit::Rect(10, y, width - 20, 44));
  button->setBackgroundImage(stretchable("btn_default_red.png"));
  button->setBackgroundImage(stretchable("btn_focus_red.png"), kit::controlstate::Highlighted);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  // Held weakly so the button, which the footer and table keep, does not keep this screen alive; a
  // tap after the screen is gone does nothing.
  std::weak_ptr<KTRealNameAuthenticationViewController> weak = selfOf(*this);
  button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->handleUploadAction();
  });
  footer->addSubview(button);
  return footer;
}

std::string KTRealNameAuthenticationViewController::getMessage(int state) {
  switch (state) {
    case 0:
    case 1:
      return "未上传";
    case 2:
      return "进行中";
    case 3:
      return "已审核";
    case 4:
      return "失败";
    default:
      return "";
  }
}

// Works on characters so a multibyte character is never cut: each byte that is not a UTF-8
// continuation byte (10xxxxxx) starts one. For 123456789012345678 (18 characters), starts[3] is 3
// and starts[14] is 14, giving 123***********5678. The mask is always 11 stars, whatever the
// hidden length.
std::string KTRealNameAuthenticationViewController::maskedIdNumber(const std::string& number) {
  // Characters, not bytes: the starts of the UTF-8 sequences.
  std::vector<size_t> starts;
  for (size_t i = 0; i < number.size(); ++i) {
    if ((static_cast<unsigned char>(number[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // With 7 characters or fewer, the kept 3 and 4 would cover the whole number, so nothing is
  // shown. With exactly 8, one character is hidden.
  if (starts.size() < 8) return "";
  return number.substr(0, starts[3]) + "***********" + number.substr(starts[starts.size() - 4]);
}

// Checked: section 0 holds the name and ID number, section 1 the audit state. Unchecked: one
// section with no rows, leaving only the header and footer.
int KTRealNameAuthenticationViewController::numberOfSections(kit::TableView&) { return authenticated() ? 2 : 1; }

int KTRealNameAuthenticationViewController::numberOfRows(kit::TableView&, int section) {
  if (!authenticated()) return 0;
  return section == 0 ? 2 : 1;
}

std::shared_ptr<kit::View> KTRealNameAuthenticationViewController::viewForHeader(kit::TableView&, int) {
  // Each section gets a 15-point strip in the page colour, matching heightForHeader.
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, view()->frame().size.width, 15));
  header->setBackgroundColor(kBackground);
  return header;
}

std::shared_ptr<kit::TableViewCell> KTRealNameAuthenticationViewController::cellForRow(kit::TableView& tableView,
                                                                                        kit::IndexPath indexPath) {
  // A dequeued cell of another type casts to null, and then a new one is made.
  auto cell = std::dynamic_pointer_cast<RealNameTableViewCell>(
      tableView.dequeueReusableCell(RealNameTableViewCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<RealNameTableViewCell>();
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  const int rows = numberOfRows(tableView, indexPath.section);
  // Tells the cell whether the row is first or last in its section; the single row of section 1 is
  // both.
  cell->setPlace(indexPath.row == 0, indexPath.row == rows - 1);
  auto account = info();
  // Rows exist only when authenticated() saw an account, but the info is read again here, so a
  // missing one leaves the texts unset.
  if (!account) return cell;
  if (indexPath.section == 0 && indexPath.row == 0) {
    cell->setTitleText("真实姓名");
    cell->setContentText(account->itemDisplayName);
  } else if (indexPath.section == 0) {
    // A stored number too short to mask shows nothing rather than a reused row's text.
    cell->setTitleText("证件号码");
    cell->setContentText(maskedIdNumber(account->itemIdNo));
  } else {
    cell->setTitleText("证件审核");
    cell->setContentText(getMessage(account->identifyAuthStatus));
  }
  return cell;
}

// The branch follows the same check flag as the footer's title. A checked account gets the upload
// screen pushed with this screen as its delegate. An unchecked one starts the open-account gate
// for real name through bindCard. The manager is kept in a member so it lives while the gate runs.
void KTRealNameAuthenticationViewController::handleUploadAction() {
  auto self = selfOf(*this);
  if (authenticated()) {
    auto upload = std::make_shared<UploadCardViewController>();
    upload->setDelegate(std::static_pointer_cast<UploadCardDelegate>(self));
    // Without a navigation controller nothing is pushed.
    if (auto* nav = navigationController()) nav->pushViewController(upload, true);
    return;
  }
  accountCardManager_ = AccountAndCardManager::create();
  accountCardManager_->setRootViewController(self);
  accountCardManager_->setDelegate(std::static_pointer_cast<AccountAndCardManagerDelegate>(self));
  accountCardManager_->setIntoType(KTIntoTypeRealName);
  accountCardManager_->bindCard();
}

// Called by the gate once an account opens; reloading shows the checked header, rows and footer.
void KTRealNameAuthenticationViewController::successOpenAccount() {
  kit::Toast::show("实名认证成功", 3.0, kit::ToastPosition::Center);
  reloadData();
}

void KTRealNameAuthenticationViewController::popToHere() {
  // Pops every screen above this one, such as the upload screen, and does nothing outside a
  // navigation stack.
  if (auto* nav = navigationController()) nav->popToViewController(this, true);
}

void KTRealNameAuthenticationViewController::successUploadCard() {
  // After an upload, returning here and reloading shows the new audit state in the last row and
  // the footer.
  popToHere();
  reloadData();
}

void KTRealNameAuthenticationViewController::cancelUploadCard() { popToHere(); }

}  // namespace kestrova
