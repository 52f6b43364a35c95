/*
 * Builds the bind-card form as a three-section table of input cells: bank, bank city and card
 * number; phone and SMS code; contact region and address. The footer holds an agreement box and a
 * next button. viewDidLoad lays out the table, then calls buildCells, addFooterView and
 * loadBindCardData, each virtual so a subclass can replace it. Loading fetches the bindable banks,
 * then the saved contact. The SMS send and the final bind each pass a guard and ignore replies
 * from an ended session; outcomes go to the delegate.
 */
#include "cards/KTBindCardViewController.h"

#include <algorithm>
#include <mutex>

#include "api/AddressRequests.h"
#include "api/ApiHosts.h"
#include "api/CardRequests.h"
#include "api/SessionMark.h"
#include "base/KTWebViewController.h"
#include "base/Seams.h"
#include "base/StatisticsRecorder.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "ui/InputMultiLineCell.h"
#include "ui/KTAlertView.h"
#include "ui/VRWalletCheckTools.h"

namespace kestrova {

const kit::Color KTBindCardViewController::kActiveColor = kit::Color::rgba(240.0 / 255, 34.0 / 255, 22.0 / 255);
const kit::Color KTBindCardViewController::kIdleColor = kit::Color::white(0.75);

namespace {

const kit::Color kBackground = kit::Color::white(239.0 / 255);
const kit::Color kLinkColor = kit::Color::rgba(0, 138.0 / 255, 1);
constexpr const char* kQuickPayAgreement = "《瓦诺钱包快捷支付协议》";
constexpr const char* kBankAgreement = "《招商银行借记卡快捷支付线上服务协议》";
constexpr const char* kAgreementLead = "我已阅读并同意";
constexpr const char* kSection0Header = "请绑定本人的储蓄卡（需开通网银），每个银行仅限一张银行卡";
constexpr const char* kSection2Header = "根据监管部门要求，购买该产品请填写您的联系地址。";

std::mutex& chooserMutex() {
  static std::mutex mutex;
  return mutex;
}
// The process-wide region picker, installed at start-up and always read and written under
// chooserMutex; the seam below reports whether one is installed.
KTBindCardViewController::RegionChooser& regionChooser() {
  static KTBindCardViewController::RegionChooser chooser;
  return chooser;
}
const SeamRegistration kRegionChooserSeam("bind-card region chooser", [] {
  std::lock_guard<std::mutex> guard(chooserMutex());
  return static_cast<bool>(regionChooser());
});

// A single-button alert; the optional then runs whatever button index the handler receives.
void plainAlert(kit::Asker asker, const std::string& message, std::function<void()> then = nullptr) {
  auto alert = std::make_shared<KTAlertView>(std::move(asker), kit::localizedString("alert_title"), message,
                                             std::weak_ptr<kit::AlertViewDelegate>(),
                                             kit::localizedString("alert_confirm"));
  if (then) alert->setHandler([then](kit::AlertView&, int) { then(); });
  alert->show();
}

// Characters, not bytes: the service counts the address in characters.
size_t characterCount(const std::string& text) {
  size_t count = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts
  // once: "北京" is 6 bytes but 2 characters.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Callbacks receive the base view controller; this recovers the form, which create builds with
// make_shared.
std::shared_ptr<KTBindCardViewController> selfOf(kit::ViewController& controller) {
  return std::dynamic_pointer_cast<KTBindCardViewController>(controller.shared_from_this());
}

}  // namespace

std::shared_ptr<KTBindCardViewController> KTBindCardViewController::create() {
  return std::make_shared<KTBindCardViewController>();
}

// Replaces the shared picker under the same lock that chooseRegion copies it under.
void KTBindCardViewController::setRegionChooser(RegionChooser chooser) {
  std::lock_guard<std::mutex> guard(chooserMutex());
  regionChooser() = std::move(chooser);
}

void KTBindCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("添加银行卡");
  setNavBarCanDrag(false);
  view()->setBackgroundColor(kBackground);
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  tableview_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  tableview_->setBackgroundColor(kBackground);
  tableview_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  auto self = selfOf(*this);
  tableview_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableview_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  view()->addSubview(tableview_);
  // The cells must exist before loadBindCardData, whose completion writes into the address cells.
  buildCells();
  addFooterView();
  bringNavigationBarToFront();
  loadBindCardData();
}

void KTBindCardViewController::buildCells() {
  auto self = std::static_pointer_cast<InputTableViewCellDelegate>(selfOf(*this));
  // make creates each cell in its mode. The address mode gets the multi-line subclass, whose row
  // is taller (57 in heightForRow).
  auto make = [&](int mode, unsigned seprator) {
    std::shared_ptr<InputTableViewCell> cell = mode == InputTableViewCell::kModeAddress
                                                   ? std::make_shared<InputMultiLineCell>()
                                                   : std::make_shared<InputTableViewCell>();
    cell->setMode(mode);
    cell->setSepratorState(seprator);
    cell->setDelegate(self);
    cell->updateView();
    return cell;
  };
  inputCellBankName_ = make(InputTableViewCell::kModeBank, 2 | 4);
  inputCellBankCity_ = make(InputTableViewCell::kModeBankCity, 1 | 4);
  inputCellCardNum_ = make(InputTableViewCell::kModeCardNumber, 1 | 8);
  inputCellPhone_ = make(InputTableViewCell::kModePhone, 2 | 4);
  inputCellVertify_ = make(InputTableViewCell::kModeSmsCode, 1 | 8);
  inputCellAddressCity_ = make(InputTableViewCell::kModeProvinceCity, 2 | 4);
  inputCellAddressDetail_ = make(InputTableViewCell::kModeAddress, 1 | 8);

  // The SMS-code button at the right end of the code row, a label over it.
  const double width = view()->bounds().size.width;
  // The resend view sits at the right edge of the code cell and is 100 points wide; the label is
  // 10 points narrower than the button, so its right-aligned text keeps a margin.
  resendView_ = std::make_shared<kit::View>(kit::Rect(width - 100, 0, 100, 44));
  resendButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 100, 44));
  resendLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 0, 90, 44));
  resendLabel_->setFont(kit::Font::system(14));
  resendLabel_->setTextAlignment(kit::TextAlignment::Right);
  resendLabel_->setText(kit::localizedString("string_vcode_send_normal"));
  // The label lets touches through to the button beneath it.
  resendLabel_->setUserInteractionEnabled(false);
  resendView_->addSubview(resendButton_);
  resendView_->addSubview(resendLabel_);
  resendButton_->addAction(kit::ControlEvent::TouchUpInside, [weak = std::weak_ptr(selfOf(*this))](kit::Control&) {
    if (auto s = weak.lock()) s->clickResendButton();
  });
  inputCellVertify_->contentView()->addSubview(resendView_);
  // The code field stops where the button begins, as a field beside a button does on the other
  // forms: its placeholder no longer runs on into the button's title.
  const auto field = inputCellVertify_->valueTextField();
  kit::Rect frame = field->frame();
  // Clamped at 0, so a field that starts right of the button gets no negative width. For example,
  // a field at x 110 on a 320-point screen, with the button at 220, becomes 110 wide.
  frame.size.width = std::max(0.0, resendView_->frame().x() - frame.x());
  field->setFrame(frame);
  // Stays disabled until updateResendButton finds bank, city, card number and phone complete.
  setResendEnabled(false);
}

void KTBindCardViewController::addFooterView() {
  const double width = view()->bounds().size.width;
  footerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, 120));
  std::weak_ptr<KTBindCardViewController> weak = selfOf(*this);
  confirmBox_ = std::make_shared<kit::Button>(kit::Rect(15, 14, 18, 18));
  confirmBox_->setBorderWidth(1);
  confirmBox_->setBorderColor(kit::Color::white(0.6));
  confirmBox_->setBackgroundColor(kit::Color::white());
  confirmBox_->setTitle("✓");
  confirmBox_->setTitleColor(kActiveColor);
  confirmBox_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickConfirmButton();
  });
  labelArgreement_ = std::make_shared<kit::Label>(kit::Rect(40, 8, width - 55, 30));
  labelArgreement_->setFont(kit::Font::system(12));
  labelArgreement_->setTextColor(kit::Color::white(0.4));
  labelArgreement_->setNumberOfLines(2);
  showAgreement();
  // Two touch areas over the text, from 85 points right of the box: the upper half opens the
  // quick-pay agreement, the lower half the bank's own one where there is one.
  const double areaX = confirmBox_->frame().x() + 85;
  const kit::Rect text = labelArgreement_->frame();
  // Each area is a transparent button that calls the given member through the weak pointer. With
  // the label at y 8 and 30 high, and areaX at 15 + 85 = 100, the areas start at y 8 and y 23,
  // each 15 high.
  const auto area = [&](double y, void (KTBindCardViewController::*open)()) {
    auto button = std::make_shared<kit::Button>(kit::Rect(areaX, y, width - areaX, text.height() / 2));
    button->addAction(kit::ControlEvent::TouchUpInside, [weak, open](kit::Control&) {
      if (auto s = weak.lock()) ((*s).*open)();
    });
    return button;
  };
  agreementButton_ = area(text.y(), &KTBindCardViewController::clickBindArgreement);
  agreementCMBButton_ = area(text.y() + text.height() / 2, &KTBindCardViewController::clickBindArgreementCMB);
  nextButton_ = std::make_shared<kit::Button>(kit::Rect(10, 52, width - 20, 44));
  nextButton_->setBackgroundColor(kActiveColor);
  nextButton_->setCornerRadius(4);
  // intoType_ decides the title: "完成" when the gate was started from my cards, and "下一步"
  // otherwise.
  nextButton_->setTitle(intoType_ == KTIntoTypeMyCards ? "完成" : "下一步");
  nextButton_->setTitleColor(kit::Color::white());
  nextButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickNextButton();
  });
  footerView_->addSubview(confirmBox_);
  footerView_->addSubview(labelArgreement_);
  footerView_->addSubview(agreementButton_);
  footerView_->addSubview(agreementCMBButton_);
  footerView_->addSubview(nextButton_);
  tableview_->setTableFooterView(footerView_);
}

// True only when a bank has been chosen (recordIndex_ in range) and its code is "4004"; before any
// choice it is false.
bool KTBindCardViewController::chosenBankIs4004() const {
  return bindCardInfo_ && recordIndex_ >= 0 &&
         static_cast<size_t>(recordIndex_) < bindCardInfo_->bankArray.size() &&
         bindCardInfo_->bankArray[static_cast<size_t>(recordIndex_)]->bankCode == "4004";
}

std::string KTBindCardViewController::agreementText() const {
  if (chosenBankIs4004()) return std::string(kAgreementLead) + kQuickPayAgreement + "和" + kBankAgreement;
  return std::string(kAgreementLead) + kQuickPayAgreement;
}

void KTBindCardViewController::showAgreement() {
  if (!labelArgreement_) return;
  // The agreement names are links: drawn in the link colour.
  const size_t first = kit::utf16Length(kAgreementLead);
  std::vector<kit::TextStyleRun> runs{
      {kit::TextRange{first, kit::utf16Length(kQuickPayAgreement)}, kLinkColor, {}}};
  if (chosenBankIs4004()) {
    const size_t second = first + kit::utf16Length(kQuickPayAgreement) + 1;
    runs.push_back({kit::TextRange{second, kit::utf16Length(kBankAgreement)}, kLinkColor, {}});
  }
  labelArgreement_->setStyledText(agreementText(), std::move(runs));
}

void KTBindCardViewController::openAgreementPage(const std::string& page, const std::string& title) {
  auto web = std::make_shared<KTWebViewController>();
  web->setTitle(title);
  // Agreement pages live under the resource host's help centre: page "xy_kjzf" gives
  // <base>/helpcenter/xy_kjzf.html.
  web->urlString = resourceBaseAddress() + "/helpcenter/" + page + ".html";
  web->setHidesBottomBarWhenPushed(true);
  // Without a navigation controller, nothing opens.
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

void KTBindCardViewController::clickBindArgreement() { openAgreementPage("xy_kjzf", "瓦诺钱包快捷支付协议"); }

void KTBindCardViewController::clickBindArgreementCMB() {
  // Before any choice the first bank of the list decides.
  bool bank4004 = false;
  if (bindCardInfo_ && !bindCardInfo_->bankArray.empty()) {
    // With no choice yet (recordIndex_ below 0), row 0 is checked; any other bank opens the
    // quick-pay agreement instead.
    const size_t row = recordIndex_ >= 0 ? static_cast<size_t>(recordIndex_) : 0;
    bank4004 = row < bindCardInfo_->bankArray.size() && bindCardInfo_->bankArray[row]->bankCode == "4004";
  }
  if (bank4004) {
    openAgreementPage("xy_cmb", "招商银行借记卡快捷支付线上服务协议");
  } else {
    clickBindArgreement();
  }
}

// --- Loading -------------------------------------------------------------------------------------

void KTBindCardViewController::loadBindCardData() {
  kit::ProgressOverlay::showOn(*view(), true);
  auto request = std::make_shared<KestrovaBindCardInfoRequest>();
  // Each reply below belongs to the session its request was made in (the request keeps its mark):
  // once that session has ended it shows nothing and tells nobody.
  sendAsync(request, weak_from_this(), [](kit::ViewController& owner, KestrovaBindCardInfoRequest& info) {
    if (!isCurrentSession(info.sessionMark())) {
      kit::ProgressOverlay::hideAllOn(*owner.view(), true);
      return;
    }
    auto contacts = std::make_shared<KTGetUserContactsRequest>();
    // Only the result code, message and item are kept from the first reply, so the alert for a
    // failed bind-info load appears only after the contacts request has also finished.
    const int32_t code = info.resultCode();
    const std::string message = info.retMsg();
    auto item = info.bindCardInfoItem();
    sendAsync(contacts, owner.weak_from_this(), [code, message, item](kit::ViewController& again,
                                                                      KTGetUserContactsRequest& c) {
      auto form = selfOf(again);
      // Loaded for a user who has left: the next one is told nothing of it.
      if (!isCurrentSession(c.sessionMark())) {
        kit::ProgressOverlay::hideAllOn(*form->view(), true);
        return;
      }
      // A contact counts only if it has both a province and a city. Anything else becomes an empty
      // ContactsModel, so contact_ is set on every current-session load before chooseRegion or
      // clickNextButton read it.
      auto found = c.resultCode() == 0 ? c.contacts() : nullptr;
      form->contact_ = found && !found->province.empty() && !found->city.empty() ? found
                                                                                  : std::make_shared<ContactsModel>();
      if (!form->contact_->province.empty() && !form->contact_->city.empty()) {
        form->inputCellAddressCity_->setTextFieldText(form->contact_->province + " " + form->contact_->city);
      }
      form->inputCellAddressDetail_->setTextFieldText(form->contact_->address);
      kit::ProgressOverlay::hideAllOn(*form->view(), true);
      std::weak_ptr<KTBindCardViewController> weak = form;
      // Both failure alerts report the error only when dismissed, and only if the form and its
      // delegate still exist.
      auto fail = [weak] {
        if (auto s = weak.lock(); s && s->delegate()) s->delegate()->errorBindCardFromBindCard();
      };
      if (code != 0) {
        plainAlert(form, message, fail);
        return;
      }
      form->bindCardInfo_ = item;
      // Loaded without error but with no bank left to bind: the same error path is taken, although
      // bindCardInfo_ stays set.
      if (!form->bindCardInfo_ || form->bindCardInfo_->bankArray.empty()) {
        plainAlert(form, "每家银行仅能添加一张银行卡", fail);
      }
    });
  });
}

// --- Table ---------------------------------------------------------------------------------------

int KTBindCardViewController::numberOfSections(kit::TableView&) { return 3; }

// Section 0 holds bank, bank city and card number; section 1 holds phone and code; section 2 holds
// region and address.
int KTBindCardViewController::numberOfRows(kit::TableView&, int section) { return section == 0 ? 3 : 2; }

std::shared_ptr<kit::TableViewCell> KTBindCardViewController::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  // section * 10 + row gives one key per cell; for example, section 1 row 1 is 11, the code cell.
  // Anything else, which in practice is 21, is the address.
  switch (indexPath.section * 10 + indexPath.row) {
    case 0: return inputCellBankName_;
    case 1: return inputCellBankCity_;
    case 2: return inputCellCardNum_;
    case 10: return inputCellPhone_;
    case 11: return inputCellVertify_;
    case 20: return inputCellAddressCity_;
    default: return inputCellAddressDetail_;
  }
}

std::optional<double> KTBindCardViewController::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  return indexPath.section == 2 && indexPath.row == 1 ? 57 : 44;
}

std::optional<double> KTBindCardViewController::heightForHeader(kit::TableView&, int section) {
  // Section 0 has room for a two-line notice, section 1 is a plain gap without a label, and
  // section 2 has one line.
  return section == 0 ? 52 : section == 1 ? 15 : 35;
}

std::shared_ptr<kit::View> KTBindCardViewController::viewForHeader(kit::TableView&, int section) {
  const double width = view()->bounds().size.width;
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, section == 0 ? 52 : section == 1 ? 15 : 35));
  // Opaque: a header that stays at the top while the rows scroll must hide the rows under it.
  header->setBackgroundColor(kBackground);
  if (section == 1) return header;
  auto label = std::make_shared<kit::Label>(kit::Rect(15, 8, width - 30, section == 0 ? 36 : 20));
  label->setFont(kit::Font::system(12));
  label->setTextColor(kit::Color::white(0.5));
  label->setBackgroundColor(kBackground);
  // Unlimited lines, so the section-0 notice can wrap within its 36-point label.
  label->setNumberOfLines(0);
  label->setText(section == 0 ? kSection0Header : kSection2Header);
  header->addSubview(label);
  return header;
}

void KTBindCardViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.section == 0 && indexPath.row == 0) {
    hideKeyBoard();
    // The list gets the loaded banks and the current index, with this form as its delegate.
    auto list = std::make_shared<KTSupportCardViewController>();
    if (bindCardInfo_) list->bankArray = bindCardInfo_->bankArray;
    list->selectIndex = recordIndex_;
    list->delegate = std::static_pointer_cast<KTSupportCardDelegate>(selfOf(*this));
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
  } else if (indexPath.section == 0 && indexPath.row == 1) {
    // Row 1 of section 0 picks the bank's city, and row 0 of section 2 the contact region; other
    // rows select nothing.
    chooseRegion(true);
  } else if (indexPath.section == 2 && indexPath.row == 0) {
    chooseRegion(false);
  }
}

void KTBindCardViewController::chooseRegion(bool bankCity) {
  hideKeyBoard();
  std::weak_ptr<KTBindCardViewController> weak = selfOf(*this);
  // The reply re-enables nav-bar dragging even when nothing was chosen; an empty province or city
  // leaves the stored values and the cell text unchanged.
  auto reply = [weak, bankCity](std::string province, std::string city) {
    auto self = weak.lock();
    if (!self) return;
    self->setNavBarCanDrag(true);
    if (province.empty() || city.empty()) return;
    if (bankCity) {
      self->bankProvinceCode_ = province;
      self->bankCityCode_ = city;
      self->inputCellBankCity_->setTextFieldText(province + " " + city);
    } else {
      self->contact_->province = province;
      self->contact_->city = city;
      self->inputCellAddressCity_->setTextFieldText(province + " " + city);
    }
    // A newly chosen bank city can complete the set that enables the SMS button.
    self->updateResendButton(nullptr);
  };
  // Dragging stays off while the picker is up; the reply turns it back on.
  setNavBarCanDrag(false);
  RegionChooser chooser;
  {
    std::lock_guard<std::mutex> guard(chooserMutex());
    chooser = regionChooser();
  }
  // Start-up installs the region tables' picker; without one there is nothing to choose from.
  if (!chooser) {
    reply("", "");
    return;
  }
  // The current values seed the picker: the bank's for the bank city, and the contact's for the
  // address region.
  chooser(*this, bankCity ? bankProvinceCode_ : contact_->province, bankCity ? bankCityCode_ : contact_->city, reply);
}

// --- Cells ---------------------------------------------------------------------------------------

void KTBindCardViewController::completeInputByCell(InputTableViewCell& cell) { updateResendButton(&cell); }

void KTBindCardViewController::updateResendButton(const InputTableViewCell* reported) {
  // The cell that just reported counts as complete; without one, every cell answers for itself.
  auto complete = [&](const std::shared_ptr<InputTableViewCell>& c) {
    return c.get() == reported || c->completeInput();
  };
  // This only enables the button; disabling is left to inCompleteInputByCell and the countdown.
  // The code and address cells play no part.
  if (complete(inputCellBankName_) && complete(inputCellBankCity_) && complete(inputCellCardNum_) &&
      complete(inputCellPhone_) && !timer_.isActive()) {
    setResendEnabled(true);
  }
}

void KTBindCardViewController::inCompleteInputByCell(InputTableViewCell& cell) {
  // Only the phone or the card number becoming incomplete disables the SMS button again.
  if (&cell == inputCellPhone_.get() || &cell == inputCellCardNum_.get()) setResendEnabled(false);
}

void KTBindCardViewController::clickCardIndex(int row) {
  // The bank list is popped first, even when the row is then rejected as out of range.
  if (auto* nav = navigationController()) nav->popToViewController(this, true);
  if (!bindCardInfo_ || row < 0 || static_cast<size_t>(row) >= bindCardInfo_->bankArray.size()) return;
  recordIndex_ = row;
  const auto& bank = *bindCardInfo_->bankArray[static_cast<size_t>(row)];
  inputCellBankName_->setTextFieldText(bank.bankName);
  // The icon is looked up by bank code: code X loads <base>/bank/ic_X.png.
  inputCellBankName_->setIconUrlString(resourceBaseAddress() + "/bank/ic_" + bank.bankCode + ".png");
  // The agreement label depends on the chosen bank, so it is redrawn.
  showAgreement();
  updateResendButton(nullptr);
}

void KTBindCardViewController::setResendEnabled(bool enabled) {
  resendButton_->setEnabled(enabled);
  resendLabel_->setTextColor(enabled ? kActiveColor : kIdleColor);
}

// --- Actions -------------------------------------------------------------------------------------

void KTBindCardViewController::clickConfirmButton() {
  // The box toggles its check mark, and the next button follows it: unchecked disables it and dims
  // it to 0.5.
  hasConfirm_ = !hasConfirm_;
  confirmBox_->setTitle(hasConfirm_ ? std::optional<std::string>("✓") : std::nullopt);
  nextButton_->setEnabled(hasConfirm_);
  nextButton_->setAlpha(hasConfirm_ ? 1 : 0.5);
}

void KTBindCardViewController::showToast(const std::string& text) {
  kit::Toast::show(text, 3.0, kit::ToastPosition::Center);
}

void KTBindCardViewController::hideKeyBoard() {
  // Only the typed fields are asked; the bank, city and region rows are chosen from lists.
  for (const auto& cell : {inputCellCardNum_, inputCellPhone_, inputCellVertify_, inputCellAddressDetail_}) {
    cell->hideKeyBoard();
  }
  // The content gets back the size it had when the screen came into view, scrolled to the top;
  // only after it grew for the keyboard, so a plain drag does not throw the form back.
  if (!tableview_ || !recordContentSize_ || !grownForKeyboard_) return;
  grownForKeyboard_ = false;
  auto table = tableview_;
  const kit::Size size = *recordContentSize_;
  // Using the negative top inset as the offset brings the first row back to the top of the
  // scrolled area.
  const double top = -table->contentInset().top;
  kit::View::animate(kKeyboardAnimation, [table, size, top] {
    table->setContentSize(size);
    table->setContentOffset({0, top});
  });
}

void KTBindCardViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  if (!tableview_) return;
  tableview_->layoutIfNeeded();  // the size of the laid-out rows, not of a table not yet loaded
  // Recorded on every appearance. viewWillDisappear has already undone any growth, so coming back
  // records the plain size again.
  recordContentSize_ = tableview_->contentSize();
}

// Whatever covers or ends the form (a push, the pattern lock after a stay away, back) takes the
// keyboard with it: the form must not come back scrolled up for a keyboard no longer there.
void KTBindCardViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  hideKeyBoard();
}

void KTBindCardViewController::beginInputByCell(InputTableViewCell& cell) {
  if (!tableview_) return;
  const auto indexPath = tableview_->indexPathForCell(cell);
  if (!indexPath) return;
  // Where the row ends on screen, with the footer's button under it, against the room the
  // keyboard leaves.
  const kit::Rect row = tableview_->rectForRow(*indexPath);
  // Gives the bottom of the row on screen plus the footer height. For example: table at y 64, row
  // maxY 300, offset 0, footer 120 gives 484. On a 568-point view with a kKeyboardRoom of 260, the
  // overlap is 484 − 308 = 176. The content then grows and scrolls by that amount, unless the
  // overlap is no more than kKeyboardMargin.
  const double bottom = tableview_->frame().y() + row.maxY() - tableview_->contentOffset().y +
                        (footerView_ ? footerView_->frame().height() : 0);
  const double overlap = bottom - (view()->bounds().height() - kKeyboardRoom);
  if (overlap <= kKeyboardMargin) return;
  // Marks the growth, so hideKeyBoard knows to undo it.
  grownForKeyboard_ = true;
  auto table = tableview_;
  kit::Size size = table->contentSize();
  size.height += overlap;
  const kit::Point offset{0, table->contentOffset().y + overlap};
  kit::View::animate(kKeyboardAnimation, [table, size, offset] {
    table->setContentSize(size);
    table->setContentOffset(offset);
  });
}

// A drag dismisses the keyboard and, after a growth, snaps the form back.
void KTBindCardViewController::scrollViewWillBeginDragging(kit::ScrollView&) { hideKeyBoard(); }

void KTBindCardViewController::clickResendButton() {
  // The phone format is checked before the countdown and the guard, so a bad number always gets
  // the toast.
  if (!VRWalletCheckTools::isMobileAvailable(inputCellPhone_->resultText())) {
    showToast("手机号格式不正确");
    return;
  }
  // Needs a chosen bank; a send already in flight (smsGuard_) or a running countdown drops the
  // tap.
  if (timer_.isActive() || !bindCardInfo_ || recordIndex_ < 0 || !smsGuard_.enter()) return;
  hideKeyBoard();
  kit::ProgressOverlay::showOn(*view(), true);
  auto request = std::make_shared<KestrovaSendVcodeRequest>();
  request->bankCode = bindCardInfo_->bankArray[static_cast<size_t>(recordIndex_)]->bankCode;
  request->mobile = inputCellPhone_->resultText();
  request->cardNum = inputCellCardNum_->resultText();
  // The binding requests carry the card number over HTTPS; "key" names no session key here.
  request->key = "key";
  sendAsync(request, weak_from_this(), [](kit::ViewController& owner, KestrovaSendVcodeRequest& sent) {
    auto self = selfOf(owner);
    // Released before the session check, so a stale reply never leaves the guard held.
    self->smsGuard_.release();
    kit::ProgressOverlay::hideAllOn(*self->view(), true);
    // Sent for a user who has left: no alert and no countdown for whoever is in now.
    if (!isCurrentSession(sent.sessionMark())) return;
    if (sent.resultCode() != 0) {
      plainAlert(self, sent.retMsg());
      return;
    }
    self->startCountdown();
    // hasSendSms_ stays true from then on; clickNextButton requires it.
    self->hasSendSms_ = true;
  });
}

void KTBindCardViewController::startCountdown() {
  second_ = kCountdownSeconds;
  setResendEnabled(false);
  // A repeating one-second timer. With a kCountdownSeconds of 60, the label shows 59 down to 1; at
  // 0, the handle is reset, the resend text is shown and the button is enabled again.
  timer_ = kit::Timer::scheduled(std::chrono::seconds(1), true, [this](kit::Timer&) {
    second_ -= 1;
    if (second_ >= 1) {
      resendLabel_->setText("剩余" + std::to_string(second_) + "秒");
      return;
    }
    timer_ = kit::TimerHandle();
    resendLabel_->setText(kit::localizedString("string_vcode_resend_normal"));
    setResendEnabled(true);
  });
}

void KTBindCardViewController::clickNextButton() {
  // Cells are checked in screen order, and the first incomplete one shows its own error text, or
  // an empty toast if it has none.
  for (const auto& cell : {inputCellBankName_, inputCellBankCity_, inputCellCardNum_, inputCellPhone_,
                           inputCellVertify_, inputCellAddressCity_, inputCellAddressDetail_}) {
    if (!cell->completeInput()) {
      showToast(cell->errorString().value_or(""));
      return;
    }
  }
  if (!hasSendSms_) {
    showToast("请先获取短信验证码");
    return;
  }
  if (!VRWalletCheckTools::isMobileAvailable(inputCellPhone_->resultText())) {
    showToast("手机号格式不正确");
    return;
  }
  const std::string detail = inputCellAddressDetail_->resultText();
  // Province, city and detail together may be at most 30 characters: 3 + 3 + 25 = 31 is refused.
  if (characterCount(contact_->province + contact_->city + detail) >= 31) {
    showToast("联系地址包含省市最长30个汉字，请重新输入");
    return;
  }
  // A bind already in flight, or no chosen bank, drops the tap silently.
  if (!bindCardInfo_ || recordIndex_ < 0 || !bindGuard_.enter()) return;
  hideKeyBoard();
  kit::ProgressOverlay::showOn(*view(), true);
  auto request = std::make_shared<KestrovaBindCardRequest>();
  request->bankCode = bindCardInfo_->bankArray[static_cast<size_t>(recordIndex_)]->bankCode;
  request->cardNum = inputCellCardNum_->resultText();
  request->mobile = inputCellPhone_->resultText();
  request->vcode = inputCellVertify_->resultText();
  request->key = "key";
  request->bankProvince = bankProvinceCode_;
  request->bankCity = bankCityCode_;
  request->addressProvince = contact_->province;
  request->addressCity = contact_->city;
  request->addressDetail = detail;
  sendAsync(request, weak_from_this(), [](kit::ViewController& owner, KestrovaBindCardRequest& sent) {
    auto self = selfOf(owner);
    self->bindGuard_.release();
    kit::ProgressOverlay::hideAllOn(*self->view(), true);
    // A binding of a user who has left: whatever the service said, the next one hears nothing.
    if (!isCurrentSession(sent.sessionMark())) return;
    if (sent.resultCode() == 0) {
      // The success event is logged only when a statistics recorder is installed.
      if (auto recorder = statisticsRecorder()) recorder->logEvent("b_click_addcare_success", std::nullopt);
      if (auto d = self->delegate()) d->successBindCardFromBindCard();
    } else if (sent.resultCode() == 900000) {
      self->showToast(kit::localizedString("no_network_string"));
    } else {
      plainAlert(self, sent.retMsg());
    }
  });
}

void KTBindCardViewController::backAction() {
  hideKeyBoard();
  // When the loaded info has notBindCard set, leaving needs "确定" (index 1) in an alert; otherwise
  // the delegate hears the cancel at once.
  if (bindCardInfo_ && bindCardInfo_->notBindCard) {
    std::weak_ptr<KTBindCardViewController> weak = selfOf(*this);
    auto alert = std::make_shared<KTAlertView>(
        *this, kit::localizedString("alert_title"), kit::localizedString("string_alert_bind_card_cancel"),
        std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"确定"});
    alert->setHandler([weak](kit::AlertView&, int index) {
      if (auto s = weak.lock(); s && index == 1 && s->delegate()) s->delegate()->cancelBindCardFromBindCard();
    });
    alert->show();
    return;
  }
  if (auto d = delegate()) d->cancelBindCardFromBindCard();
}

}  // namespace kestrova
