#pragma once
// "完善个人信息": the user opens a fund account by proving who they are. True name and identity
// number (shown read-only once verified), the payment password (new, or the existing one to
// confirm) and, on a first opening, a security question with its answer, after agreeing to the
// service agreement. One request sends it all, with the secrets encrypted; the account info is
// refreshed whatever the answer, and then the card binding follows, or the delegate hears of the
// success (the real-name entry).
//
// Made by the open-account gate, or by anyone with create(setup); the screen never pops itself:
// its delegate (the gate) does.

#include <memory>
#include <optional>
#include <string>

#include "account/KTQuestionPickerViewController.h"
#include "api/AccountRequests.h"
#include "api/SessionMark.h"
#include "base/BaseViewController.h"
#include "cards/AccountAndCardManager.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "ui/DisplayTableViewCell.h"
#include "ui/InputTableViewCell.h"
#include "ui/StyledText.h"

namespace kestrova {

class KTOpenAccountViewController : public BaseViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate,
                                    public KTQuestionPickerDelegate,
                                    public InputTableViewCellDelegate,
                                    public BindCardDelegate {
 public:
  static std::shared_ptr<KTOpenAccountViewController> create();
  // A form set up as the gate sets it up.
  static std::shared_ptr<KTOpenAccountViewController> create(const OpenAccountSetup& setup);
  std::string className() const override { return "KTOpenAccountViewController"; }

  static constexpr double kFooterHeight = 108;
  static constexpr const char* kAgreementText = "我已阅读并同意《瓦诺金融中心服务协议》";
  static constexpr const char* kAgreementTitle = "瓦诺金融中心服务协议";

  // --- Set before the screen is shown.
  std::shared_ptr<OpenAccountDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<OpenAccountDelegate> delegate) { delegate_ = std::move(delegate); }
  bool hasCompleted() const { return hasCompleted_; }
  void setHasCompleted(bool completed) { hasCompleted_ = completed; }
  bool hasAuthenticated() const { return hasAuthenticated_; }
  void setHasAuthenticated(bool authenticated) { hasAuthenticated_ = authenticated; }
  int intoType() const { return intoType_; }
  void setIntoType(int type) { intoType_ = type; }
  const std::string& itemId() const { return itemId_; }
  void setItemId(std::string id) { itemId_ = std::move(id); }
  const std::shared_ptr<UserCompleteInfoItem>& userCompleteInfo() const { return userCompleteInfo_; }
  void setUserCompleteInfo(std::shared_ptr<UserCompleteInfoItem> info) {
    userCompleteInfo_ = std::move(info);
  }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- Table.
  int numberOfSections(kit::TableView&) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  std::optional<double> heightForFooter(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForFooter(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- Cells, picker and the bind-card form.
  void completeInputByCell(InputTableViewCell& cell) override;
  void inCompleteInputByCell(InputTableViewCell& cell) override;
  void beginInputByCell(InputTableViewCell& cell) override;
  void clearInputByCell(InputTableViewCell& cell) override;
  void selectPickerHeaderIndex(int headerIndex, int footerIndex) override;
  void cancelBindCardFromBindCard() override;
  void successBindCardFromBindCard() override;
  void errorBindCardFromBindCard() override;

  // --- Actions.
  void clickConfirmButton();
  void clickReadAgreement();
  void clickDisplayPasswordButton();
  void clickNextButton();
  void hideKeyBoard();
  void displayQuestionPicker();
  void backAction() override;

  // The request as the form fills it from its inputs (the secrets encrypted).
  std::shared_ptr<KestrovaOpenAccountRequest> makeOpenAccountRequest();
  // The question sentence for a who and a what entry, the two entries set larger.
  static StyledText questionText(const std::string& who, const std::string& what);

  // --- State, for tests.
  bool hasConfirm() const { return hasConfirm_; }
  int recordQuestionHeaderIndex() const { return recordQuestionHeaderIndex_; }
  int recordQuestionFooterIndex() const { return recordQuestionFooterIndex_; }
  const std::shared_ptr<kit::TableView>& tableview() const { return tableview_; }
  const std::shared_ptr<kit::View>& footerView() const { return footerView_; }
  const std::shared_ptr<kit::Button>& nextButton() const { return nextButton_; }
  const std::shared_ptr<kit::Button>& confirmButton() const { return confirmButton_; }
  const std::shared_ptr<kit::Label>& labelArgreement() const { return labelArgreement_; }
  const std::shared_ptr<kit::Button>& displayPasswordButton() const { return displayPasswordButton_; }
  const std::shared_ptr<KTQuestionPickerViewController>& questionPicker() const { return questionPicker_; }
  std::shared_ptr<InputTableViewCell> inputCellName();
  std::shared_ptr<InputTableViewCell> inputCellIdentify();
  std::shared_ptr<InputTableViewCell> inputCellPassword();
  std::shared_ptr<InputTableViewCell> inputCellAnswer();
  std::shared_ptr<DisplayTableViewCell> displayCellQuestion();
  const kit::Rect& recordFrame() const { return recordFrame_; }

 private:
  std::shared_ptr<KTOpenAccountViewController> self();
  std::shared_ptr<InputTableViewCell> makeInputCell(int mode, unsigned seprator);
  void buildFooterView();
  // Whether the form can name a question: always once completed, else both lists hold the chosen rows.
  bool questionUsable() const;
  // The Next rule; `calling` is the cell whose keystroke is under way, if any.
  void updateNextButton(InputTableViewCell* calling);
  void setNextEnabled(bool enabled);
  void afterOpenAccountRequest(std::shared_ptr<KestrovaOpenAccountRequest> request);
  void moveTable(const kit::Rect& frame);
  void showToast(const std::string& text);

  std::weak_ptr<OpenAccountDelegate> delegate_;
  bool hasCompleted_ = false;
  bool hasAuthenticated_ = false;
  int intoType_ = 0;
  std::string itemId_;
  std::shared_ptr<UserCompleteInfoItem> userCompleteInfo_;
  bool hasConfirm_ = false;
  int recordQuestionHeaderIndex_ = 0;
  int recordQuestionFooterIndex_ = 0;
  kit::Rect recordFrame_;
  std::shared_ptr<KTQuestionPickerViewController> questionPicker_;
  std::shared_ptr<kit::TableView> tableview_;
  std::shared_ptr<kit::View> footerView_;
  std::shared_ptr<kit::Button> nextButton_;
  std::shared_ptr<kit::Button> confirmButton_;
  std::shared_ptr<kit::Label> labelArgreement_;
  std::shared_ptr<kit::View> displayPasswordButtonView_;
  std::shared_ptr<kit::Button> displayPasswordButton_;
  std::shared_ptr<InputTableViewCell> inputCellName_, inputCellIdentify_, inputCellPassword_,
      inputCellAnswer_;
  std::shared_ptr<DisplayTableViewCell> displayCellQuestion_;
  // The account is opened once until its answer.
  kit::TapGuard openGuard_;
  // The session the opening was sent in: once it has ended, its answer and the refresh after it
  // show nothing and tell nobody.
  SessionMark openSession_;
};

}  // namespace kestrova
