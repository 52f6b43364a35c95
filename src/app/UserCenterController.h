#pragma once
// The user centre, the side menu of the root frame: the header with the user's avatar and names (or
// a login button), and the destinations below it: "首页" and "设置" for a visitor, "我的理财" and
// "我的项目" between them once logged in. Choosing a row puts its screen into the frame's centre;
// each screen is made once and kept until the next login or logout.

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UserCenterHeaderView.h"
#include "base/XJMenuFrameController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

struct UCItem {
  std::string title;
  std::string imageName;
};

// The destinations of the menu, and the personal centre behind the header.
enum class UserCenterDestination { Home, MyFinance, MyCrowdFund, More, PersonalCenter };

class UserCenterController : public kit::ViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public XJMenuChildController,
                             public XJMenuFrameControllerDelegate,
                             public UserCenterHeaderViewDelegate {
 public:
  static constexpr int kPersonalCenterIndex = 100;
  // The selected index when the centre is the screen of no listed row.
  static constexpr int kNoRow = -1;
  static constexpr double kLeftLineWidth = 4;

  static std::shared_ptr<UserCenterController> create();
  struct Token {
    explicit Token() = default;
  };
  explicit UserCenterController(Token);
  ~UserCenterController() override;
  std::string className() const override { return "UserCenterController"; }

  // --- Wiring by the launch sequence.
  std::shared_ptr<XJMenuFrameController> frameController() const override { return frameController_.lock(); }
  void setFrameController(const std::shared_ptr<XJMenuFrameController>& frame) override { frameController_ = frame; }
  const std::shared_ptr<kit::ViewController>& homeViewController() const { return homeViewController_; }
  void setHomeViewController(std::shared_ptr<kit::ViewController> home) { homeViewController_ = std::move(home); }
  // The screen of a destination comes from the navigator. A destination without a screen has none
  // yet: its row then only closes the menu and the centre stays as it is.

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- Rows.
  void selectIndex(int index);
  // The kept or new screen of a row; null when the row's screen does not exist yet.
  std::shared_ptr<kit::ViewController> controllerAtIndex(int index);
  // Rows and screens anew after a login change.
  void reload();
  void updateHeader();
  void resetHeaderViewState();
  void resetLeftLineWithAnimation(bool animated);
  void updateCellStateWithIndex(int index);
  std::optional<std::string> eventIdWithController(const kit::ViewController& controller) const;
  bool isUserLogin() const { return isLogin_; }
  void loadAccountInfo();
  // The risk style shown for a risk type code.
  static std::string riskStyleName(uint32_t riskType);

  // --- Shortcuts of the centre screens.
  void didClickToShowFinanceProducts(kit::ViewController& sender);
  void showCrowdFundProducts(kit::ViewController& sender);

  // --- Header.
  void didClickToLogin() override;
  void didClickToChangeAvartar() override;
  void didClickToEnterUserCenter() override;

  // --- Notifications.
  void didLogin();
  void didLogout();
  void didUpdateUserInfo();
  void didUpdateAccountImage();
  void didUploadAccountImage();
  void didFailUploadAccountImage() {}

  // --- Table.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- State, for the frame and tests.
  int selectedIndex() const { return selectedIndex_; }
  const std::vector<UCItem>& dataArray() const { return dataArray_; }
  const std::map<std::string, std::shared_ptr<kit::ViewController>>& controllerDic() const { return controllerDic_; }
  const std::shared_ptr<UserCenterHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::View>& leftLineView() const { return leftLineView_; }
  bool isUploadingArvartar() const { return isUploadingArvartar_; }
  void setIsUploadingArvartar(bool uploading) { isUploadingArvartar_ = uploading; }

 private:
  void addNotifications();
  void buildRows();
  // The destination of a row index in the current list.
  std::optional<UserCenterDestination> destinationAtIndex(int index) const;
  std::shared_ptr<kit::ViewController> screenFor(UserCenterDestination destination);
  void logEvent(const std::string& eventId);

  std::weak_ptr<XJMenuFrameController> frameController_;
  std::shared_ptr<kit::ViewController> homeViewController_;
  std::map<std::string, std::shared_ptr<kit::ViewController>> controllerDic_;
  std::vector<UCItem> dataArray_;
  // The screen of a logged-in row kept as the centre through a logout, and its row, until the next
  // login.
  std::weak_ptr<kit::ViewController> keptCentre_;
  int keptRow_ = kNoRow;
  bool isLogin_ = false;
  std::atomic<bool> isUploadingArvartar_{false};
  int selectedIndex_ = 0;
  std::shared_ptr<UserCenterHeaderView> headerView_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::View> leftLineView_;
  std::vector<kit::ObserverToken> observers_;
};

}  // namespace kestrova
