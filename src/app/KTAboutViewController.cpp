#include "app/KTAboutViewController.h"

#include "app/AppStatus.h"
#include "app/UpdateCheck.h"
#include "base/SystemVersion.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {
// These tags let a reused cell's subviews be found again in cellForRow without keeping pointers to
// them.
constexpr int kTitleTag = 2001;
constexpr int kDetailTag = 2002;
constexpr int kArrowTag = 2003;
constexpr int kTopLineTag = 2004;
constexpr int kBottomLineTag = 2005;
// Row 0 is taller to hold the multi-line explanation; the three heights add up to the 148-point
// table built in initView.
const double kRowHeights[3] = {60, 44, 44};
}  // namespace

void KTAboutViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initView();
  setTitle(kit::localizedString("more_about_title"));
  nameLabel_->setText(AppStatus::checkCurrentAppName());
  versionLabel_->setText(kit::localizedString("more_about_version_title") + AppStatus::checkCurrentVersion());
  // The table gets the screen only as weak data source and delegate, so the table does not keep
  // the screen alive.
  auto self = std::static_pointer_cast<KTAboutViewController>(shared_from_this());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  tableView_->setScrollEnabled(false);
  tableView_->setTableFooterView(std::make_shared<kit::View>());
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  // The overlay is built hidden and is shown only while an update check runs.
  progressHUD_ = std::make_shared<kit::ProgressOverlay>(*view());
  view()->addSubview(progressHUD_);
  progressHUD_->hide(false);
}

void KTAboutViewController::initView() {
  auto& root = view();
  root->setBackgroundColor(kit::Color::white(239.0 / 255));
  const double width = root->bounds().width();
  auto icon = std::make_shared<kit::ImageView>(kit::imageNamed("icon_about.png"));
  // A missing icon image still gets an 80 by 80 frame, so the labels below keep their places.
  const kit::Size iconSize = icon->image() ? icon->image()->size() : kit::Size{80, 80};
  // The icon is centred: on a 320-point-wide view an 80-point icon starts at x 120, 40 points
  // under the navigation bar.
  icon->setFrame(kit::Rect((width - iconSize.width) / 2, heightNavBar() + 40, iconSize.width, iconSize.height));
  root->addSubview(icon);

  nameLabel_ = std::make_shared<kit::Label>(kit::Rect(0, icon->frame().maxY() + 6, width, 30));
  nameLabel_->setTextAlignment(kit::TextAlignment::Center);
  nameLabel_->setFont(kit::Font::boldSystem(20));
  nameLabel_->setTextColor(kit::Color::white(0.4));
  nameLabel_->setBackgroundColor(kit::Color::clear());
  root->addSubview(nameLabel_);

  versionLabel_ = std::make_shared<kit::Label>(kit::Rect(0, nameLabel_->frame().maxY() + 1, width, 15));
  versionLabel_->setTextAlignment(kit::TextAlignment::Center);
  versionLabel_->setFont(kit::Font::system(14));
  versionLabel_->setTextColor(kit::Color::white(0.4));
  versionLabel_->setBackgroundColor(kit::Color::clear());
  root->addSubview(versionLabel_);

  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, versionLabel_->frame().maxY() + 40, width, 148));
  root->addSubview(tableView_);

  auto copyright = std::make_shared<kit::ImageView>(kit::imageNamed("copy_right_image.png"));
  const kit::Size size = copyright->image() ? copyright->image()->size() : kit::Size{};
  copyright->setFrame(kit::Rect((width - size.width) / 2, root->bounds().height() - 8 - size.height, size.width, size.height));
  root->addSubview(copyright);
}

std::optional<double> KTAboutViewController::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  // Rows outside 0 to 2 get height 0 instead of reading past the table.
  return indexPath.row >= 0 && indexPath.row < 3 ? kRowHeights[indexPath.row] : 0;
}

std::shared_ptr<kit::TableViewCell> KTAboutViewController::cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  const double width = kit::mainScreenSize().width;
  // The title inset is 15 points on system 7.0 and later, otherwise 12; the same inset starts the
  // inner bottom lines.
  const double titleX = systemVersionAtLeast("7.0") ? 15 : 12;
  auto cell = tableView.dequeueReusableCell(kCellIdentifier);
  // A new cell gets every subview once; all per-row state is set after this block, because a
  // reused cell carries the previous row's settings.
  if (!cell) {
    cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, kCellIdentifier);
    auto& content = cell->contentView();
    content->setBackgroundColor(kit::Color::white());
    auto title = std::make_shared<kit::Label>(kit::Rect(titleX, 0, 80, 20));
    title->setTag(kTitleTag);
    title->setFont(kit::Font::system(15));
    title->setTextColor(kit::Color::white(30.0 / 255));
    title->setBackgroundColor(kit::Color::clear());
    content->addSubview(title);
    auto detail = std::make_shared<kit::Label>(kit::Rect(100, 5, 200, 50));
    detail->setTag(kDetailTag);
    detail->setNumberOfLines(0);
    detail->setFont(kit::Font::system(12));
    detail->setTextColor(kit::Color::white(136.0 / 255));
    detail->setBackgroundColor(kit::Color::clear());
    content->addSubview(detail);
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(width - 15.5, 17, 5.5, 10));
    arrow->setTag(kArrowTag);
    arrow->setImage(kit::imageNamed("more_right_image"));
    content->addSubview(arrow);
    auto top = std::make_shared<kit::View>(kit::Rect(0, 0, width, 0.5));
    top->setTag(kTopLineTag);
    top->setBackgroundColor(kit::Color::white(200.0 / 255));
    content->addSubview(top);
    auto bottom = std::make_shared<kit::View>(kit::Rect(0, 0, width, 0.5));
    bottom->setTag(kBottomLineTag);
    bottom->setBackgroundColor(kit::Color::white(200.0 / 255));
    content->addSubview(bottom);
  }
  const int row = indexPath.row;
  const double height = heightForRow(tableView, indexPath).value_or(44);
  auto& content = cell->contentView();
  static const char* titles[3] = {"more_about_explanation_title", "more_about_update_title", "more_about_mark_title"};
  auto title = std::static_pointer_cast<kit::Label>(content->viewWithTag(kTitleTag));
  // Taking the row modulo 3 keeps the lookup inside the three title keys.
  title->setText(kit::localizedString(titles[row % 3]));
  // The title is centred vertically: on the 60-point row it sits at y 20, on a 44-point row at y
  // 12.
  title->setFrame(kit::Rect(titleX, (height - 20) / 2, 80, 20));
  auto detail = std::static_pointer_cast<kit::Label>(content->viewWithTag(kDetailTag));
  detail->setText(kit::localizedString("more_about_explaination_string"));
  // Row 0 shows the explanation text and the top line with no arrow. Rows 1 and 2 show only the
  // arrow.
  detail->setHidden(row != 0);
  content->viewWithTag(kArrowTag)->setHidden(row == 0);
  content->viewWithTag(kTopLineTag)->setHidden(row != 0);
  auto bottom = content->viewWithTag(kBottomLineTag);
  // Only the last row's bottom line runs the full width. With titleX 15 on a 320-point screen, row
  // 0's line is Rect(15, 59.5, 305, 0.5).
  const double x = row == 2 ? 0 : titleX;
  bottom->setFrame(kit::Rect(x, height - 0.5, width - x, 0.5));
  // Row 0 gives no selection highlight because tapping it does nothing.
  cell->setSelectionStyle(row == 0 ? kit::TableViewCellSelectionStyle::None : kit::TableViewCellSelectionStyle::Gray);
  return cell;
}

void KTAboutViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row == 1) {
    // The overlay is raised above the table before showing, so it covers views added after it.
    view()->bringSubviewToFront(progressHUD_.get());
    progressHUD_->show(true);
    doCheckUpdate();
  } else if (indexPath.row == 2) {
    UpdateCheck::openStoredJumpUrl();
  }
}

void KTAboutViewController::doCheckUpdate() {
  // The screen itself is handed to the request, and the callback receives it back as self to run
  // afterCheckUpdate.
  sendAsync(std::make_shared<KestrovaUpdateRequest>(),
            std::static_pointer_cast<KTAboutViewController>(shared_from_this()),
            [](KTAboutViewController& self, KestrovaUpdateRequest& request) { self.afterCheckUpdate(request); });
}

void KTAboutViewController::afterCheckUpdate(KestrovaUpdateRequest& request) {
  // The overlay is hidden first so that every outcome below, including silent ones, clears it.
  progressHUD_->hide(true);
  // Any failure ends here; only the no-network code tells the user, and other failure codes pass
  // silently.
  if (request.resultCode() != KTResultCodeSuccess) {
    if (request.resultCode() == KTResultCodeNoNetwork)
      kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  auto item = request.item();
  if (!item) return;
  // The jump URL is stored before the version test, so both row 2 and the alert's button open the
  // URL from this reply.
  UpdateCheck::storeJumpUrl(*item);
  if (UpdateCheck::offersUpdate(AppStatus::checkCurrentVersion(), item->versionString)) {
    alertViewUpdate_ = std::make_shared<KTAlertView>(
        *this, kUpdateAlertTitle, kUpdateAlertMessage,
        std::dynamic_pointer_cast<kit::AlertViewDelegate>(shared_from_this()),
        kit::localizedString("alert_confirm"), std::vector<std::string>{kUpdateNowTitle});
    alertViewUpdate_->show();
  } else {
    kit::Toast::show(kit::localizedString(kLatestVersionKey), 3.0, kit::ToastPosition::Center);
  }
}

void KTAboutViewController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  // The identity check stops a button 1 on any other alert from opening the URL.
  if (buttonIndex == 1 && &alert == alertViewUpdate_.get()) UpdateCheck::openStoredJumpUrl();
}

}  // namespace kestrova
