#pragma once
// "添加银行卡": bank, the bank's city, card number, the phone registered with the bank, the SMS code
// sent to it, and the contact address, with consent to the quick-pay agreement. The form talks to
// the service (banks offered, SMS code, binding) and reports to its delegate, which pops it.

#include <functional>
#include <memory>
#include <string>

#include "api/AddressRecords.h"
#include "api/CardRecords.h"
#include "base/BaseViewController.h"
#include "cards/CardDelegates.h"
#include "cards/KTSupportCardViewController.h"
#include "kit/dispatch/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "ui/InputTableViewCell.h"

namespace kestrova {

class KTBindCardViewController : public BaseViewController,
                                 public kit::TableViewDataSource,
                                 public kit::TableViewDelegate,
                                 public InputTableViewCellDelegate,
                                 public KTSupportCardDelegate {
 public:
  static std::shared_ptr<KTBindCardViewController> create();
  std::string className() const override { return "KTBindCardViewController"; }

  // How a province and city are chosen (start-up installs the region tables' picker):
  // `choose(over, current province, current city, reply)`; the reply gets the names, or empty ones
  // on cancel.
  using RegionChooser =
      std::function<void(kit::ViewController& over, const std::string& province, const std::string& city,
                         std::function<void(std::string province, std::string city)> reply)>;
  static void setRegionChooser(RegionChooser chooser);

  std::shared_ptr<BindCardDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<BindCardDelegate> delegate) { delegate_ = std::move(delegate); }
  int intoType() const { return intoType_; }
  void setIntoType(int type) { intoType_ = type; }
  const std::string& itemId() const { return itemId_; }
  void setItemId(std::string id) { itemId_ = std::move(id); }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // --- Table.
  int numberOfSections(kit::TableView&) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(kit::ScrollView& scrollView) override;

  // --- Cells and the bank list.
  void completeInputByCell(InputTableViewCell& cell) override;
  void inCompleteInputByCell(InputTableViewCell& cell) override;
  // A cell started editing: when its row would sit under the keyboard, the content grows by the
  // overlap and scrolls up by it.
  void beginInputByCell(InputTableViewCell& cell) override;
  void clickCardIndex(int row) override;

  // --- Actions.
  void clickConfirmButton();
  // The agreement pages: the quick-pay agreement, and the bank's own for bank "4004".
  void clickBindArgreement();
  void clickBindArgreementCMB();
  virtual void clickResendButton();
  virtual void clickNextButton();
  void backAction() override;
  void hideKeyBoard();

  // --- State, for tests.
  const std::shared_ptr<BindCardInfoItem>& bindCardInfo() const { return bindCardInfo_; }
  int recordIndex() const { return recordIndex_; }
  bool hasConfirm() const { return hasConfirm_; }
  bool hasSendSms() const { return hasSendSms_; }
  int second() const { return second_; }
  bool isCounting() const { return timer_.isActive(); }
  const std::shared_ptr<kit::Button>& resendButton() const { return resendButton_; }
  const std::shared_ptr<kit::Label>& resendLabel() const { return resendLabel_; }
  const std::shared_ptr<kit::Button>& nextButton() const { return nextButton_; }
  const std::shared_ptr<kit::Label>& labelArgreement() const { return labelArgreement_; }
  const std::shared_ptr<kit::Button>& agreementButton() const { return agreementButton_; }
  const std::shared_ptr<kit::Button>& agreementCMBButton() const { return agreementCMBButton_; }
  const std::optional<kit::Size>& recordContentSize() const { return recordContentSize_; }
  const std::shared_ptr<kit::TableView>& tableview() const { return tableview_; }
  const std::shared_ptr<InputTableViewCell>& inputCellAddressDetail() const {
    return inputCellAddressDetail_;
  }
  const std::shared_ptr<InputTableViewCell>& inputCellPhone() const { return inputCellPhone_; }
  const std::shared_ptr<InputTableViewCell>& inputCellVertify() const { return inputCellVertify_; }

  static constexpr int kCountdownSeconds = 60;
  static constexpr double kKeyboardRoom = 230;   // the keyboard and its bar, from the bottom
  static constexpr double kKeyboardMargin = 30;  // overlap tolerated before the form moves
  static constexpr double kKeyboardAnimation = 0.2;
  static const kit::Color kActiveColor;
  static const kit::Color kIdleColor;

 protected:
  virtual void loadBindCardData();
  virtual void buildCells();
  virtual void addFooterView();
  void startCountdown();
  void setResendEnabled(bool enabled);
  void showToast(const std::string& text);
  void chooseRegion(bool bankCity);
  std::string agreementText() const;
  bool chosenBankIs4004() const;
  void showAgreement();
  void openAgreementPage(const std::string& page, const std::string& title);
  // The SMS-code button rule; `reported` is the cell that just reported complete, if any.
  void updateResendButton(const InputTableViewCell* reported);

  std::weak_ptr<BindCardDelegate> delegate_;
  int intoType_ = 0;
  std::string itemId_;
  std::shared_ptr<InputTableViewCell> inputCellBankName_, inputCellBankCity_, inputCellCardNum_,
      inputCellPhone_, inputCellVertify_, inputCellAddressCity_, inputCellAddressDetail_;
  std::shared_ptr<BindCardInfoItem> bindCardInfo_;
  int recordIndex_ = -1;
  std::string bankProvinceCode_, bankCityCode_;
  std::shared_ptr<ContactsModel> contact_ = std::make_shared<ContactsModel>();
  bool hasConfirm_ = true;
  bool hasSendSms_ = false;
  int second_ = kCountdownSeconds;
  kit::TimerHandle timer_;
  // The text message and the binding each go out once until their answer.
  kit::TapGuard smsGuard_;
  kit::TapGuard bindGuard_;
  std::shared_ptr<kit::TableView> tableview_;
  std::shared_ptr<kit::View> footerView_;
  std::shared_ptr<kit::Button> nextButton_;
  std::shared_ptr<kit::Button> confirmBox_;
  std::shared_ptr<kit::View> resendView_;
  std::shared_ptr<kit::Button> resendButton_;
  std::shared_ptr<kit::Label> resendLabel_;
  std::shared_ptr<kit::Label> labelArgreement_;
  std::shared_ptr<kit::Button> agreementButton_;
  std::shared_ptr<kit::Button> agreementCMBButton_;
  std::optional<kit::Size> recordContentSize_;
  bool grownForKeyboard_ = false;
};

}  // namespace kestrova
