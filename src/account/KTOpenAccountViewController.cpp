/*
 * Collects what opening an account needs in a table that does not scroll: name, ID and pay
 * password. While the profile is incomplete it also asks for a security question and its answer,
 * and a footer holds the agreement checkbox, its link and Next. Each cell is made once and kept,
 * so the table always gets the same objects, and their callbacks keep Next up to date. The request
 * is built on the main thread and sent on a worker. The reply refreshes the account info, then
 * shows the service's error, tells the delegate, or pushes card binding.
 */
#include "account/KTOpenAccountViewController.h"

#include "api/ApiHosts.h"
#include "base/KTWebViewController.h"
#include "base/StatisticsRecorder.h"
#include "cards/KTBindCardViewController.h"
#include "cards/SafePay.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"
#include "ui/VRWalletCheckTools.h"

namespace kestrova {

namespace {

const kit::Color kBackground = kit::Color::white(239.0 / 255);
const kit::Color kLinkColor = kit::Color::rgba(0, 0.539, 0.996);
// Where the link part of the agreement text begins, in characters.
constexpr size_t kAgreementLinkStart = 7;
constexpr double kKeyboardAnimation = 0.2;

std::optional<std::string> entryAt(const std::optional<kit::Value>& list, int index) {
  // A negative index, as for a question not yet chosen, or one past the end of the list gives none
  // instead of reading out of range.
  const auto entries = questionEntries(list);
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return std::nullopt;
  return entries[static_cast<size_t>(index)];
}

}  // namespace

std::shared_ptr<KTOpenAccountViewController> KTOpenAccountViewController::create() {
  return std::make_shared<KTOpenAccountViewController>();
}

std::shared_ptr<KTOpenAccountViewController> KTOpenAccountViewController::create(const OpenAccountSetup& setup) {
  // The flags and the profile are set before the view loads. This matters because each cell reads
  // them only once, when it is first built.
  auto form = create();
  form->setHasCompleted(setup.hasCompleted);
  form->setHasAuthenticated(setup.hasAuthenticated);
  form->setIntoType(setup.intoType);
  form->setUserCompleteInfo(setup.userCompleteInfo);
  form->setDelegate(setup.delegate);
  return form;
}

std::shared_ptr<KTOpenAccountViewController> KTOpenAccountViewController::self() {
  return std::static_pointer_cast<KTOpenAccountViewController>(shared_from_this());
}

// --- Loading -------------------------------------------------------------------------------------

void KTOpenAccountViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("完善个人信息");
  setNavBarCanDrag(false);
  // Matches the checkbox, which buildFooterView selects from the start.
  hasConfirm_ = true;
  view()->setBackgroundColor(kBackground);
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  tableview_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  tableview_->setBackgroundColor(kBackground);
  tableview_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableview_->setRowHeight(44);
  // Scrolling is off; beginInputByCell moves the table's frame instead to bring a row above the
  // keyboard.
  tableview_->setScrollEnabled(false);
  // Built before the table gets its data source, so footerView_ and nextButton_ exist when the
  // table or setNextEnabled needs them.
  buildFooterView();
  auto me = self();
  tableview_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
  tableview_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
  tableview_->setTableFooterView(std::make_shared<kit::View>(kit::Rect()));
  view()->addSubview(tableview_);

  // A swipe up or down anywhere puts the keyboard away.
  std::weak_ptr<KTOpenAccountViewController> weak = me;
  // Captures the form weakly, like every action here, so the view's recognizer does not keep the
  // form alive.
  auto swipe = std::make_shared<kit::SwipeGesture>([weak](kit::GestureRecognizer&) {
    if (auto s = weak.lock()) s->hideKeyBoard();
  });
  swipe->setDirection(kit::SwipeGesture::Up | kit::SwipeGesture::Down);
  view()->addGestureRecognizer(swipe);

  // The show-password button at the right end of the password row.
  const double width = bounds.size.width;
  displayPasswordButtonView_ = std::make_shared<kit::View>(kit::Rect(width - 44, 0, 44, 44));
  displayPasswordButton_ = std::make_shared<kit::Button>(kit::Rect(0, 1, 44, 44));
  displayPasswordButton_->setImage(kit::imageNamed("password_display_button.png"));
  displayPasswordButton_->setImage(kit::imageNamed("password_display_button_selected.png"),
                                   kit::controlstate::Highlighted);
  displayPasswordButton_->setImage(kit::imageNamed("password_display_button_selected.png"),
                                   kit::controlstate::Selected);
  displayPasswordButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickDisplayPasswordButton();
  });
  displayPasswordButtonView_->addSubview(displayPasswordButton_);
  // Calling inputCellPassword() builds the password cell now. The cell is kept, so the button
  // stays on it for the life of the form.
  inputCellPassword()->contentView()->addSubview(displayPasswordButtonView_);

  // Next starts off. Cell callbacks, the checkbox and the picker turn it on once everything is
  // complete.
  setNextEnabled(false);
  bringNavigationBarToFront();
}

void KTOpenAccountViewController::buildFooterView() {
  const double width = view()->bounds().size.width;
  std::weak_ptr<KTOpenAccountViewController> weak = self();
  footerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, kFooterHeight));
  footerView_->setBackgroundColor(kit::Color::clear());

  confirmButton_ = std::make_shared<kit::Button>(kit::Rect(3, 5, 44, 40));
  confirmButton_->setImage(kit::imageNamed("checkbox_normal.png"));
  confirmButton_->setImage(kit::imageNamed("checkbox_checked.png"), kit::controlstate::Selected);
  confirmButton_->setImage(kit::imageNamed("checkbox_checked.png"), kit::controlstate::Highlighted);
  confirmButton_->setSelected(true);
  confirmButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickConfirmButton();
  });

  const auto box = confirmButton_->frame();
  // The label starts at the checkbox's right edge, x 47, and stops 20 short of the right side; on
  // a 320-wide view it is 253 wide.
  labelArgreement_ = std::make_shared<kit::Label>(kit::Rect(box.maxX(), box.origin.y, width - 20 - box.maxX(), box.size.height));
  labelArgreement_->setFont(kit::Font::system(12));
  labelArgreement_->setTextColor(rgb255(102, 102, 102));
  labelArgreement_->setBackgroundColor(kit::Color::clear());
  const std::string text = kAgreementText;
  kit::TextStyleRun link;
  // The link run goes from character 7 to the end, counted in UTF-16 units as the styled text
  // needs.
  link.range = kit::TextRange{kAgreementLinkStart, kit::utf16Length(text) - kAgreementLinkStart};
  link.color = kLinkColor;
  labelArgreement_->setStyledText(text, {link});

  // A clear button from x 90 covers the link part of the label; at width 320 it is 168 wide and
  // ends at 258.
  auto readButton = std::make_shared<kit::Button>(kit::Rect(90, 5, labelArgreement_->frame().width() - 85, 40));
  readButton->setBackgroundColor(kit::Color::clear());
  readButton->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickReadAgreement();
  });

  // Next sits 13 above the bottom of the footer, filling the width less the margins.
  nextButton_ = std::make_shared<kit::Button>(kit::Rect(10, kFooterHeight - 13 - 44, width - 20, 44));
  nextButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("btn_default_red.png")));
  nextButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("btn_focus_red.png")),
                                  kit::controlstate::Highlighted);
  nextButton_->setTitle("下一步");
  nextButton_->setTitleColor(kit::Color::white());
  nextButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickNextButton();
  });

  footerView_->addSubview(confirmButton_);
  footerView_->addSubview(labelArgreement_);
  footerView_->addSubview(readButton);
  footerView_->addSubview(nextButton_);
}

void KTOpenAccountViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Records the resting frame: hideKeyBoard returns the table to it, and beginInputByCell raises
  // the table from it. Until the first appearance its height is 0, so hideKeyBoard leaves the
  // table where it is.
  recordFrame_ = tableview_->frame();
}

void KTOpenAccountViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  hideKeyBoard();
}

// --- Cells ---------------------------------------------------------------------------------------

std::shared_ptr<InputTableViewCell> KTOpenAccountViewController::makeInputCell(int mode, unsigned seprator) {
  // Reuses a queued cell with the same identifier when the table has one. Either way the mode,
  // separators and delegate are set, and updateView applies them.
  auto cell = std::static_pointer_cast<InputTableViewCell>(tableview_ ? tableview_->dequeueReusableCell("InputTableViewCell") : nullptr);
  if (!cell) cell = std::make_shared<InputTableViewCell>(kit::TableViewCellStyle::Default, "InputTableViewCell");
  cell->setMode(mode);
  cell->setSepratorState(seprator);
  cell->setDelegate(std::static_pointer_cast<InputTableViewCellDelegate>(self()));
  cell->updateView();
  return cell;
}

std::shared_ptr<InputTableViewCell> KTOpenAccountViewController::inputCellName() {
  if (!inputCellName_) {
    inputCellName_ = makeInputCell(InputTableViewCell::kModeName, kSepratorTopShown | kSepratorBottomInset);
    // Name and ID are filled from the profile only for an authenticated user, and the cell is told
    // which state applies.
    if (hasAuthenticated_ && userCompleteInfo_) inputCellName_->setTextFieldText(userCompleteInfo_->trueName);
    inputCellName_->setHasAuthenticated(hasAuthenticated_);
  }
  return inputCellName_;
}

std::shared_ptr<InputTableViewCell> KTOpenAccountViewController::inputCellIdentify() {
  if (!inputCellIdentify_) {
    inputCellIdentify_ = makeInputCell(InputTableViewCell::kModeIdentity, kSepratorTopHidden | kSepratorBottomFull);
    if (hasAuthenticated_ && userCompleteInfo_) inputCellIdentify_->setTextFieldText(userCompleteInfo_->identifyCode);
    inputCellIdentify_->setHasAuthenticated(hasAuthenticated_);
  }
  return inputCellIdentify_;
}

std::shared_ptr<InputTableViewCell> KTOpenAccountViewController::inputCellPassword() {
  if (!inputCellPassword_) {
    // An existing profile asks for the current password, and a new one asks the user to create
    // one.
    inputCellPassword_ = makeInputCell(hasCompleted_ ? InputTableViewCell::kModePassword
                                                     : InputTableViewCell::kModePasswordCreate,
                                       kSepratorTopShown | kSepratorBottomFull);
  }
  return inputCellPassword_;
}

std::shared_ptr<InputTableViewCell> KTOpenAccountViewController::inputCellAnswer() {
  if (!inputCellAnswer_) {
    inputCellAnswer_ = makeInputCell(InputTableViewCell::kModeAnswer, kSepratorTopHidden | kSepratorBottomFull);
  }
  return inputCellAnswer_;
}

std::shared_ptr<DisplayTableViewCell> KTOpenAccountViewController::displayCellQuestion() {
  if (!displayCellQuestion_) {
    auto reused = tableview_ ? tableview_->dequeueReusableCell("DisplayTableViewCell") : nullptr;
    // A queued cell of another type fails the dynamic cast, and a new cell is made instead.
    displayCellQuestion_ = std::dynamic_pointer_cast<DisplayTableViewCell>(reused);
    if (!displayCellQuestion_) {
      displayCellQuestion_ =
          std::make_shared<DisplayTableViewCell>(kit::TableViewCellStyle::Default, "DisplayTableViewCell");
    }
    displayCellQuestion_->setMode(DisplayTableViewCell::kModeQuestion);
    displayCellQuestion_->setTitleText("安全问题");
    displayCellQuestion_->setSepratorState(kSepratorTopShown | kSepratorBottomInset);
    displayCellQuestion_->updateView();
    // Shows the first entry of each list as the default wording without recording an index, so
    // questionUsable stays false until the picker reports a choice.
    if (userCompleteInfo_) {
      auto who = entryAt(userCompleteInfo_->questionHeaderArray, 0);
      auto what = entryAt(userCompleteInfo_->questionFooterArray, 0);
      if (who && what) displayCellQuestion_->setAttributedString(questionText(*who, *what));
    }
  }
  return displayCellQuestion_;
}

StyledText KTOpenAccountViewController::questionText(const std::string& who, const std::string& what) {
  StyledText styled;
  // "我 " is 2 UTF-16 units, so who starts at 2, and " 的 " adds 3 more, so what starts at whoLength
  // + 5. For example, who "父亲" gives the runs {2, 2} and {7, length of what}.
  styled.text = "我 " + who + " 的 " + what + " 是";
  const size_t whoLength = kit::utf16Length(who);
  kit::TextStyleRun whoRun;
  whoRun.range = kit::TextRange{2, whoLength};
  whoRun.font = kit::Font::system(16);
  kit::TextStyleRun whatRun;
  whatRun.range = kit::TextRange{whoLength + 5, kit::utf16Length(what)};
  whatRun.font = kit::Font::system(16);
  styled.runs = {whoRun, whatRun};
  return styled;
}

// --- Table ---------------------------------------------------------------------------------------

int KTOpenAccountViewController::numberOfSections(kit::TableView&) { return hasCompleted_ ? 2 : 3; }

// Section 1 holds the password row alone; sections 0 and 2 hold two rows each.
int KTOpenAccountViewController::numberOfRows(kit::TableView&, int section) { return section == 1 ? 1 : 2; }

std::shared_ptr<kit::TableViewCell> KTOpenAccountViewController::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  // Each row is keyed as section × 10 + row: 0 is the name, 1 the ID, 10 the password and 20 the
  // question. Any other key, which can only be 21, gives the answer.
  switch (indexPath.section * 10 + indexPath.row) {
    case 0: return inputCellName();
    case 1: return inputCellIdentify();
    case 10: return inputCellPassword();
    case 20: return displayCellQuestion();
    default: return inputCellAnswer();
  }
}

std::optional<double> KTOpenAccountViewController::heightForHeader(kit::TableView&, int section) {
  // Section 0's 40 points hold the hint label; every other section gets a 15-point gap.
  return section == 0 ? 40 : 15;
}

std::shared_ptr<kit::View> KTOpenAccountViewController::viewForHeader(kit::TableView&, int section) {
  const double width = view()->bounds().size.width;
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, section == 0 ? 40 : 15));
  header->setBackgroundColor(kit::Color::clear());
  if (section != 0) return header;
  auto hint = std::make_shared<kit::Label>(kit::Rect(15, 15, width - 30, 20));
  hint->setFont(kit::Font::system(12));
  hint->setTextColor(rgb255(102, 102, 102));
  hint->setBackgroundColor(kit::Color::clear());
  hint->setText(kit::localizedString("string_open_account_hint"));
  hint->sizeToFit();
  header->addSubview(hint);
  return header;
}

std::optional<double> KTOpenAccountViewController::heightForFooter(kit::TableView&, int section) {
  // Only the last section carries the footer: section 1 when the profile is completed, section 2
  // otherwise.
  return section == (hasCompleted_ ? 1 : 2) ? kFooterHeight : 0.0;
}

std::shared_ptr<kit::View> KTOpenAccountViewController::viewForFooter(kit::TableView&, int section) {
  return section == (hasCompleted_ ? 1 : 2) ? footerView_ : nullptr;
}

void KTOpenAccountViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  // Only the question row opens the picker, and that row exists only while the profile is not
  // completed.
  if (!hasCompleted_ && indexPath.section == 2 && indexPath.row == 0) {
    hideKeyBoard();
    displayQuestionPicker();
  }
}

// --- The Next rule -------------------------------------------------------------------------------

bool KTOpenAccountViewController::questionUsable() const {
  // A completed profile has no question rows, so there is nothing to choose.
  if (hasCompleted_) return true;
  // If nothing has been chosen the check fails at once. A single negative index fails in the
  // entryAt checks that follow.
  if (recordQuestionHeaderIndex_ < 0 && recordQuestionFooterIndex_ < 0) return false;
  // A record without both lists cannot name a question; the service needs one entry of each.
  return userCompleteInfo_ && entryAt(userCompleteInfo_->questionHeaderArray, recordQuestionHeaderIndex_) &&
         entryAt(userCompleteInfo_->questionFooterArray, recordQuestionFooterIndex_);
}

void KTOpenAccountViewController::updateNextButton(InputTableViewCell* calling) {
  // The cell that reported completion counts as complete without being asked again. Calling the
  // getters here builds any cell not yet made.
  auto complete = [calling](const std::shared_ptr<InputTableViewCell>& cell) {
    return cell.get() == calling || cell->completeInput();
  };
  const bool cells = complete(inputCellName()) && complete(inputCellIdentify()) && complete(inputCellPassword());
  bool enabled = hasConfirm_ && cells && questionUsable();
  // The answer cell is judged on its own: as the caller it already counts. With a completed
  // profile hasCompleted_ short-circuits before inputCellAnswer() is called. Example: checkbox on,
  // name, ID and password complete and a question chosen, but the answer empty, keeps Next off
  // until the answer cell reports completion.
  if (!(calling && calling == inputCellAnswer_.get())) {
    enabled = enabled && (hasCompleted_ || inputCellAnswer()->completeInput());
  }
  setNextEnabled(enabled);
}

void KTOpenAccountViewController::setNextEnabled(bool enabled) {
  nextButton_->setEnabled(enabled);
  // A switched-off button is drawn faded, so the user sees that something is missing.
  nextButton_->setAlpha(enabled ? 1 : 0.5);
}

void KTOpenAccountViewController::completeInputByCell(InputTableViewCell& cell) { updateNextButton(&cell); }

// An incomplete or cleared field turns Next off at once, without checking the other fields.
void KTOpenAccountViewController::inCompleteInputByCell(InputTableViewCell&) { setNextEnabled(false); }

void KTOpenAccountViewController::clearInputByCell(InputTableViewCell&) { setNextEnabled(false); }

// --- Keyboard ------------------------------------------------------------------------------------

void KTOpenAccountViewController::beginInputByCell(InputTableViewCell& cell) {
  std::optional<kit::IndexPath> path;
  // Finds the cell's index path by comparing it with the kept cells that cellForRow returns. A
  // cell that is not in the table leaves the frame alone.
  for (int section = 0; section < numberOfSections(*tableview_); ++section) {
    for (int row = 0; row < numberOfRows(*tableview_, section); ++row) {
      if (cellForRow(*tableview_, kit::IndexPath{section, row}).get() == &cell) path = kit::IndexPath{section, row};
    }
  }
  if (!path) return;
  const auto rect = tableview_->rectForRow(*path);
  // Worked example: a view height of 568 gives a limit of 338. A row ending at 300 with a footer
  // of height F overflows by F − 38, and the table rises by that amount only when it is over 30.
  const double overflow = kFooterHeight + rect.maxY() - (view()->bounds().size.height - 230);
  if (overflow <= 30) return;
  // The table is raised from the resting frame, not the current one, so starting input in another
  // cell does not add up offsets.
  kit::Rect raised = recordFrame_;
  raised.origin.y -= overflow;
  moveTable(raised);
}

void KTOpenAccountViewController::hideKeyBoard() {
  // Uses the members, not the getters, so no cell is built just to hide its keyboard.
  for (const auto& cell : {inputCellName_, inputCellIdentify_, inputCellPassword_, inputCellAnswer_}) {
    if (cell) cell->hideKeyBoard();
  }
  if (tableview_ && recordFrame_.size.height > 0) moveTable(recordFrame_);
}

void KTOpenAccountViewController::moveTable(const kit::Rect& frame) {
  std::weak_ptr<KTOpenAccountViewController> weak = self();
  // Animated over 0.2 s; if the form is released before the block runs, nothing is moved.
  kit::View::animate(kKeyboardAnimation, [weak, frame] {
    if (auto s = weak.lock()) s->tableview_->setFrame(frame);
  });
}

// --- Question ------------------------------------------------------------------------------------

void KTOpenAccountViewController::displayQuestionPicker() {
  // The picker is made once and reused. Each showing gets the current profile and the recorded
  // indices, so it opens at the last choice.
  if (!questionPicker_) {
    questionPicker_ = KTQuestionPickerViewController::create();
    questionPicker_->delegate = std::static_pointer_cast<KTQuestionPickerDelegate>(self());
  }
  questionPicker_->userCompleteInfo = userCompleteInfo_;
  questionPicker_->recordHeaderIndex = recordQuestionHeaderIndex_;
  questionPicker_->recordFooterIndex = recordQuestionFooterIndex_;
  questionPicker_->view()->setFrame(view()->bounds());
  view()->addSubview(questionPicker_->view());
  questionPicker_->displayPicker();
  // Dragging of the navigation bar is turned back on only after the picker is dismissed.
  setNavBarCanDrag(false);
}

void KTOpenAccountViewController::selectPickerHeaderIndex(int headerIndex, int footerIndex) {
  // A negative index on either side records nothing and keeps the current wording, but the picker
  // still closes below.
  if (headerIndex >= 0 && footerIndex >= 0) {
    recordQuestionHeaderIndex_ = headerIndex;
    recordQuestionFooterIndex_ = footerIndex;
    if (userCompleteInfo_) {
      auto who = entryAt(userCompleteInfo_->questionHeaderArray, headerIndex);
      auto what = entryAt(userCompleteInfo_->questionFooterArray, footerIndex);
      if (who && what) displayCellQuestion()->setAttributedString(questionText(*who, *what));
    }
    updateNextButton(nullptr);
  }
  if (!questionPicker_) return;
  std::weak_ptr<KTOpenAccountViewController> weak = self();
  questionPicker_->dismissPicker([weak] {
    auto s = weak.lock();
    if (!s || !s->questionPicker_) return;
    s->questionPicker_->view()->removeFromSuperview();
    s->setNavBarCanDrag(true);
  });
}

// --- Actions -------------------------------------------------------------------------------------

void KTOpenAccountViewController::clickConfirmButton() {
  // Toggles the checkbox, and hasConfirm_ follows it before Next is checked again.
  confirmButton_->setSelected(!confirmButton_->isSelected());
  hasConfirm_ = confirmButton_->isSelected();
  updateNextButton(nullptr);
}

void KTOpenAccountViewController::clickDisplayPasswordButton() {
  displayPasswordButton_->setSelected(!displayPasswordButton_->isSelected());
  // The password cell shows or hides its text to match the button's selected state.
  inputCellPassword()->setDisplayPassword(displayPasswordButton_->isSelected());
}

void KTOpenAccountViewController::clickReadAgreement() {
  auto* nav = navigationController();
  // Without a navigation controller the agreement is not shown.
  if (!nav) return;
  auto page = std::make_shared<KTWebViewController>();
  page->urlString = resourceBaseAddress() + "/helpcenter/xy_vr.html";
  page->setTitle(kAgreementTitle);
  nav->pushViewController(page, true);
}

void KTOpenAccountViewController::showToast(const std::string& text) {
  kit::Toast::show(text, AccountManager::kToastDuration, kit::ToastPosition::Center);
}

void KTOpenAccountViewController::clickNextButton() {
  // Authenticated users skip the format checks, because their name and ID come from the profile.
  if (!hasAuthenticated_) {
    const std::string name = inputCellName()->resultText();
    // A name longer than 20 UTF-16 units is refused even if it passes the format rule.
    if (!VRWalletCheckTools::isUserNameAvailable(name) || kit::utf16Length(name) > 20) {
      showToast("姓名格式不正确");
      return;
    }
    if (!VRWalletCheckTools::isIDcardAvailable(inputCellIdentify()->resultText())) {
      showToast("身份证号格式不正确");
      return;
    }
  }
  // openGuard_ blocks repeat taps until afterOpenAccountRequest or its refresh callback releases
  // it.
  if (!openGuard_.enter()) return;
  // The session mark taken here lets the reply tell whether the same user is still signed in.
  openSession_ = currentSessionMark();
  kit::ProgressOverlay::showOn(*view(), true);
  if (auto recorder = statisticsRecorder()) recorder->logEvent("b_click_addcare_Infi_next", std::nullopt);
  // The inputs are read here, on the main thread; only the exchange runs on the worker.
  auto request = makeOpenAccountRequest();
  // The worker only sends the request, and the reply hands the sent request back to the form.
  kit::postTaskAndReply(
      std::weak_ptr<KTOpenAccountViewController>(self()),
      [request] {
        request->sendHttpRequest();
        return request;
      },
      [](KTOpenAccountViewController& form, std::shared_ptr<KestrovaOpenAccountRequest> sent) {
        form.afterOpenAccountRequest(std::move(sent));
      });
}

std::shared_ptr<KestrovaOpenAccountRequest> KTOpenAccountViewController::makeOpenAccountRequest() {
  auto request = std::make_shared<KestrovaOpenAccountRequest>();
  // The password is encrypted once and reused as the confirmation; a failed encryption sends an
  // empty string.
  const std::string password = SafePay::safePayEncrypt(inputCellPassword()->resultText()).value_or("");
  request->payPwd = password;
  // Name and ID are sent unless the profile is both completed and authenticated, and the ID is
  // encrypted.
  if (!hasCompleted_ || !hasAuthenticated_) {
    request->trueName = inputCellName()->resultText();
    request->identfyCode = SafePay::safePayEncrypt(inputCellIdentify()->resultText()).value_or("");
  }
  // The confirmation, question and answer belong only to a new profile; an unchosen index sends an
  // empty question part.
  if (!hasCompleted_) {
    request->confirmPayPwd = password;
    if (userCompleteInfo_) {
      request->questionHeader = entryAt(userCompleteInfo_->questionHeaderArray, recordQuestionHeaderIndex_).value_or("");
      request->questionFooter = entryAt(userCompleteInfo_->questionFooterArray, recordQuestionFooterIndex_).value_or("");
    }
    request->answer = inputCellAnswer()->resultText();
  }
  request->key = SafePay::safePayGetPW().value_or("");
  if (userCompleteInfo_) {
    request->token = userCompleteInfo_->token;
    request->securityIndex = userCompleteInfo_->securityIndex;
    request->noiseValues = userCompleteInfo_->noise;
  }
  return request;
}

void KTOpenAccountViewController::afterOpenAccountRequest(std::shared_ptr<KestrovaOpenAccountRequest> request) {
  // The mark is copied so the refresh callback can check the same session again later.
  const SessionMark session = openSession_;
  if (!isCurrentSession(session)) {
    // The user who sent it has left: no refresh for whoever is in now, and nothing shown.
    openGuard_.release();
    kit::ProgressOverlay::hideAllOn(*view(), true);
    return;
  }
  std::weak_ptr<KTOpenAccountViewController> weak = self();
  // Everything the callback needs is copied now, because the form may be gone when the refresh
  // returns.
  const int intoType = intoType_;
  std::weak_ptr<OpenAccountDelegate> delegate = delegate_;
  const int32_t code = request->resultCode();
  const std::string message = request->retMsg();
  // Only the open-account answer decides what follows; the refresh runs whatever it says.
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak, intoType, delegate, code, message, session](const std::optional<kit::Error>&,
                                                         std::shared_ptr<AccountInfoModel>) {
        auto form = weak.lock();
        if (form) {
          form->openGuard_.release();
          kit::ProgressOverlay::hideAllOn(*form->view(), true);
        }
        // The session ended while the refresh was out: the opening was another user's.
        if (!isCurrentSession(session)) return;
        // A non-zero code shows the service's own message in an alert.
        if (code != 0) {
          auto alert = std::make_shared<KTAlertView>(form, kit::localizedString("alert_title"), message,
                                                     std::weak_ptr<kit::AlertViewDelegate>(),
                                                     kit::localizedString("alert_confirm"));
          alert->show();
          return;
        }
        // For the real-name entry the delegate handles success and no toast appears. Every other
        // entry goes on to card binding.
        if (intoType == KTIntoTypeRealName) {
          if (auto gate = delegate.lock()) gate->successOpenAccount();
          return;
        }
        kit::Toast::show("实名认证成功", AccountManager::kToastDuration, kit::ToastPosition::Center);
        if (!form || !form->navigationController()) return;
        // Card binding gets the form's item and the same entry type, and reports back through the
        // three BindCard methods below.
        auto bind = KTBindCardViewController::create();
        bind->setHidesBottomBarWhenPushed(true);
        bind->setItemId(form->itemId_);
        bind->setIntoType(intoType);
        bind->setDelegate(std::static_pointer_cast<BindCardDelegate>(form));
        form->navigationController()->pushViewController(bind, true);
      });
}

void KTOpenAccountViewController::cancelBindCardFromBindCard() {
  // These three pass the card-binding outcome up to the form's own delegate unchanged.
  if (auto d = delegate()) d->cancelBindCardFromOpenAccount();
}

void KTOpenAccountViewController::successBindCardFromBindCard() {
  if (auto d = delegate()) d->successBindCardFromOpenAccount();
}

void KTOpenAccountViewController::errorBindCardFromBindCard() {
  if (auto d = delegate()) d->errorBindCardFromOpenAccount();
}

void KTOpenAccountViewController::backAction() {
  std::weak_ptr<KTOpenAccountViewController> weak = self();
  auto alert = std::make_shared<KTAlertView>(
      *this, kit::localizedString("alert_title"), kit::localizedString("string_alert_open_account_cancel"),
      std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"确定"});
  alert->setHandler([weak](kit::AlertView&, int index) {
    // "确定" does not pop the form; the delegate is told of the cancellation and decides what
    // happens next.
    if (auto s = weak.lock(); s && index == 1) {
      if (auto d = s->delegate()) d->cancelBindCardFromOpenAccount();
    }
  });
  alert->show();
}

}  // namespace kestrova
