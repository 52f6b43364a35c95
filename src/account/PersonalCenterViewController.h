#pragma once
// The personal centre: the avatar, the login name, the risk result, the real-name state and, by
// the account's state, the contact details, the bank cards and the delivery addresses. Each row
// opens its screen; the avatar row takes or picks a new avatar, which the session owner uploads.
// The side menu makes it once and shows it as its centre.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class PersonalCenterViewController : public BaseViewController,
                                     public kit::TableViewDataSource,
                                     public kit::TableViewDelegate,
                                     public kit::ImagePickerControllerDelegate,
                                     public kit::ActionSheetDelegate {
 public:
  // Made through create(): it observes the avatar notifications from the start.
  static std::shared_ptr<PersonalCenterViewController> create();
  struct Token {
    explicit Token() = default;
  };
  explicit PersonalCenterViewController(Token) {}
  std::string className() const override { return "PersonalCenterViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Pushed, it leaves; as the menu's centre it stays and shows the logged-out state.
  void sessionDidEnd() override;
  void didUpdateAccountInfo();
  // No account shown, no avatar change going on.
  void showLoggedOut();

  // --- Table.
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 15; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- The avatar.
  void didClickToChangeAvartar();
  void showUploadActionSheet();
  void actionSheetWillDismiss(kit::ActionSheet& sheet, int buttonIndex) override;
  // 0 the camera (the album where there is none), 1 the album.
  void showImagePickerWithButtonIndex(int index);
  void imagePickerControllerDidFinishPickingMedia(kit::ImagePickerController& picker,
                                                  const kit::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
  void uploadAvartarImage(const kit::ImagePtr& image);
  void recoveryStatusBar();

  void didUpdateAccountImage();
  void didUploadAccountImage();
  void didFailUploadAccountImage();

  bool isUploadingArvartar() const { return isUploadingArvartar_; }
  const std::shared_ptr<kit::TableView>& personCenterTableView() const { return personCenterTableView_; }

  static constexpr const char* kTitle = "个人中心";
  static constexpr const char* kAvatarDone = "修改头像成功";
  static constexpr const char* kAvatarFailed = "修改头像失败";
  static constexpr const char* kComingSoon = "该功能即将开放，敬请期待";

 private:
  std::shared_ptr<PersonalCenterViewController> self();
  bool authenticated() const;
  void push(std::shared_ptr<kit::ViewController> screen);

  std::shared_ptr<kit::TableView> personCenterTableView_;
  std::atomic<bool> isUploadingArvartar_{false};
  std::shared_ptr<kit::ActionSheet> actionSheet_;
  std::shared_ptr<kit::ImagePickerController> imagePicker_;
};

}  // namespace kestrova
