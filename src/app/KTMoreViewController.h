/*
 * Declares the settings controller, which is its own table data source and delegate, pattern-lock
 * delegate and alert delegate. Its display rests on two cached flags, isLogin_ and
 * passwordSwitch_. Together they choose one or two sections and four to six rows, and
 * realRowWithIndexPath maps each position onto the fixed RealRow catalogue. The private helpers
 * keep the flags, the stored switch and the screen in step.
 */
#pragma once
// The settings screen: the pattern-lock switch and its change entry (logged in only), the help
// centre, the service phone, feedback and about, and a footer button that logs out or in.

#include <array>
#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebView.h"
#include "session/DrawPatternLockViewController.h"

namespace kestrova {

class KTMoreViewController : public BaseViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public DrawPatternLockDelegate,
                             public kit::AlertViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  // Rows of the catalogue.
  enum RealRow {
    // The values index titleArray_, so their order must match the title keys in the constructor.
    kSwitchRow = 0,
    kChangeRow = 1,
    kHelpRow = 2,
    // The only row with a detail text, the service phone number.
    kPhoneRow = 3,
    kFeedbackRow = 4,
    kAboutRow = 5
  };
  static constexpr const char* kCellIdentifier = "MoreTableviewCell";
  static constexpr const char* kLogoutTitle = "退出登录";
  static constexpr const char* kLogoutMessage = "真的要退出登录吗?";
  static constexpr const char* kLoginTitle = "登录";
  // Shown by needReloginBy when the tries run out, but not for a forgotten pattern.
  static constexpr const char* kTriesRunOutToast = "5次解锁失败，退出登录";
  // Also used to centre the cell's labels and switch vertically.
  static constexpr double kRowHeight = 44;

  KTMoreViewController();
  std::string className() const override { return "KTMoreViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void initView();

  // The catalogue row shown at a table position.
  int realRowWithIndexPath(kit::IndexPath indexPath) const;
  bool isUserLogin() const { return isLogin_; }
  int rowCount() const { return rowCount_; }
  bool passwordSwitch() const { return passwordSwitch_; }
  bool isForgot() const { return isForgot_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Button>& logoutButton() const { return logoutButton_; }
  const std::shared_ptr<kit::WebView>& phoneCallWebView() const { return phoneCallWebView_; }

  void passwordSwitchChanged(kit::Control& sender);
  void updateButton();
  void clickLogOut();
  void clickLogIn();
  void clickPhone();
  void didLogin();
  void didLogout();
  void switchDidSettle();

  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return kRowHeight; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 15; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  void checkSuccessBy(DrawPatternLockViewController& controller) override;
  void creatOrUpdateSuccessBy(DrawPatternLockViewController& controller, const std::string& key) override;
  void ignorePasswordBy(DrawPatternLockViewController& controller) override;
  void needReloginBy(DrawPatternLockViewController& controller, bool isForgot) override;
  bool respondsToNeedRelogin() const override { return true; }

  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

 private:
  void recomputeRows();
  void refresh();
  void presentPatternLock(int drawMode);
  void closePatternLock();
  void logEvent(const std::string& eventId);
  void storeSwitch();

  // Indexed by RealRow and filled once in the constructor.
  std::array<std::string, 6> titleArray_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Button> logoutButton_;
  std::shared_ptr<kit::WebView> phoneCallWebView_;
  std::shared_ptr<kit::AlertView> logoutAlert_;
  // Total rows over all sections; 4 is the logged-out count, in place until recomputeRows runs.
  int rowCount_ = 4;
  // The on-screen switch state, which can run ahead of the stored one while a lock screen is open.
  bool passwordSwitch_ = false;
  // Set by needReloginBy and read by didLogout to start a new login.
  bool isForgot_ = false;
  // Cached login state, re-read only at construction, login and logout.
  bool isLogin_ = false;
};

}  // namespace kestrova
