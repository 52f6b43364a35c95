/*
 * Drives the account contact form: updateData fetches the record, then initTempContacts,
 * initContentView and fillData build a working copy and the form, in that order. Edits from the
 * fields, the text view and the province picker go only into tempContacts_, and each change reruns
 * changeSaveButtonState, which compares the working copy against contacts_. saveContacts checks
 * the input through inputProblem and sends the working copy. On success it copies that copy back
 * into contacts_ before leaving. A failed load shows coverView_ with a retry button that calls
 * updateData again, and leaving with unsaved differences asks first through an alert.
 */
#include "addresses/EditContactsController.h"

#include "addresses/AddressScreenSupport.h"
#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/CheckNetwork.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Text.h"
#include "session/AccountManager.h"
#include "ui/VRWalletCheckTools.h"

namespace kestrova {

using addressui::gb18030Length;
using addressui::grey;
using addressui::utf16Length;

namespace {
using addressui::kRowHeight;
using addressui::kValueX;
constexpr int kArrowTag = 108;
}  // namespace

std::shared_ptr<EditContactsController> EditContactsController::self() {
  // shared_from_this needs the controller to be owned by a std::shared_ptr already. Every callback
  // and delegate below gets a weak_ptr made from this pointer.
  return std::static_pointer_cast<EditContactsController>(shared_from_this());
}

void EditContactsController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("账户信息");
  view()->setBackgroundColor(addressui::kBackground);
  auto me = self();
  // The bar buttons hold only weak references, so the controller's own navigation bar does not
  // keep it alive. A tap after it is gone does nothing.
  setLeftBarButton(XJNavigationBarView::backButtonWithTarget([weak = std::weak_ptr(me)](kit::Control&) {
    if (auto s = weak.lock()) s->backToMyAddress();
  }));
  saveButton_ = XJNavigationBarView::createNavTextButtonWithTarget(
      [weak = std::weak_ptr(me)](kit::Control&) {
        if (auto s = weak.lock()) s->saveContacts();
      },
      "保存");
  // The save button starts disabled. Only changeSaveButtonState turns it on, once the working copy
  // differs from the loaded record.
  addressui::setButtonState(saveButton_.get(), false);
  setRightBarButton(saveButton_);

  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  // The cover spans the area below the navigation bar and carries the retry view. It stays hidden
  // until a load fails.
  coverView_ = std::make_shared<kit::View>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  coverView_->setBackgroundColor(view()->backgroundColor());
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect(0, 110, bounds.width(), 200));
  retryView_->setDelegate(std::weak_ptr<RetryViewDelegate>(me));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  keyboardToolbar_ = addressui::keyboardToolbar(bounds.width(), [weak = std::weak_ptr(me)] {
    if (auto s = weak.lock()) s->endEdit();
  });
  // This is done after the cover was added, so the back button stays reachable above the cover.
  bringNavigationBarToFront();
  // Loading starts only once the cover, retry view and toolbar exist, because the failure path
  // raises the cover.
  updateData();
}

// --- Loading -------------------------------------------------------------------------------------

void EditContactsController::updateData() {
  auto info = AccountManager::currentAccountManager().accountInfo();
  // The name is read before the request, so an empty name in the returned record can fall back to
  // the account's display name.
  const std::string displayName = info ? info->itemDisplayName : std::string();
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<EditContactsController> weak = self();
  AccountManager::currentAccountManager().getUserContactsWithBlock(
      [weak, displayName](const std::optional<kit::Error>& error, std::shared_ptr<ContactsModel> record) {
        auto screen = weak.lock();
        if (!screen) return;
        kit::ProgressOverlay::hideAllOn(*screen->view(), true);
        // On failure the form stays as it was, or is not built at all on the first load. The cover
        // is raised above the form, and the navigation bar above the cover.
        if (error) {
          screen->coverView_->setHidden(false);
          screen->view()->bringSubviewToFront(screen->coverView_.get());
          screen->bringNavigationBarToFront();
          // The toast appears only when the network check fails. Other errors show just the retry
          // view.
          if (!CheckNetwork::checkNetWorkIsOk()) addressui::noNetworkToast();
          return;
        }
        // A null record is treated as an empty one, so the steps below always have a record to
        // copy.
        screen->contacts_ = record ? record : std::make_shared<ContactsModel>();
        if (screen->contacts_->name.empty()) screen->contacts_->name = displayName;
        // Order matters here. The working copy must exist before the form's delegates can write
        // into it, and fillData reads the widgets that initContentView makes.
        screen->initTempContacts();
        screen->initContentView();
        screen->fillData();
      });
}

void EditContactsController::didClickToResty(RetryView&) {
  // The cover is hidden first; updateData raises it again if this attempt also fails.
  coverView_->setHidden(true);
  updateData();
}

void EditContactsController::initTempContacts() {
  tempContacts_ = std::make_shared<ContactsModel>();
  tempContacts_->name = contacts_->name;
  tempContacts_->email = contacts_->email;
  tempContacts_->phone = contacts_->phone;
  tempContacts_->address = contacts_->address;
  tempContacts_->province = contacts_->province;
  tempContacts_->city = contacts_->city;
  // Absent markers are copied too, so saveButtonEnable sees no difference for a field that is
  // missing in both records.
  tempContacts_->setAbsentFields(contacts_->absentFields());
}

void EditContactsController::initContentView() {
  // A reload after a retry rebuilds the form, so the old scroll view is removed rather than
  // stacked.
  if (contentView_) contentView_->removeFromSuperview();
  auto me = self();
  const kit::Rect bounds = view()->bounds();
  const double width = bounds.width();
  const double top = heightNavBar();
  contentView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, width, bounds.height() - top));
  contentView_->setBackgroundColor(addressui::kBackground);
  contentView_->setContentSize(contentView_->bounds().size);
  // The form goes below the cover so a later failed load still hides it.
  view()->insertSubviewBelow(contentView_, coverView_.get());

  const double formTop = 15;
  addressui::addFormRows(*contentView_, formTop, width, {"姓名", "手机号码", "电子邮箱", "省市", "联系地址"});
  const double valueWidth = width - kValueX - 10;
  // Rows are spaced kRowHeight apart from formTop. A label sits 15 points and a field 13 points
  // below its row's top, so row 2's label is at 15 + 2 * kRowHeight + 15.
  auto makeLabel = [&](int row) {
    auto label =
        std::make_shared<kit::Label>(kit::Rect(kValueX, formTop + row * kRowHeight + 15, valueWidth, 15));
    label->setFont(kit::Font::system(15));
    label->setTextColor(grey(198));
    label->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    contentView_->addSubview(label);
    return label;
  };
  auto makeField = [&](int row, int tag, kit::KeyboardType keyboard, const std::string& placeholder) {
    auto field = addressui::formField(kit::Rect(kValueX, formTop + row * kRowHeight + 13, valueWidth, 19),
                                      placeholder, keyboard, std::weak_ptr<kit::TextFieldDelegate>(me));
    field->setTag(tag);
    contentView_->addSubview(field);
    return field;
  };
  nameLabel_ = makeLabel(0);
  phoneField_ = makeField(1, kPhoneTag, kit::KeyboardType::NumberPad, "请输入手机号");
  emailField_ = makeField(2, kEmailTag, kit::KeyboardType::Default, "请输入电子邮箱");
  // The button lies behind the label, which lets taps through to it.
  auto cityButton =
      std::make_shared<kit::Button>(kit::Rect(kValueX, formTop + 3 * kRowHeight + 5, valueWidth, 35));
  cityButton->addTarget(me, &EditContactsController::showCityCheel, kit::ControlEvent::TouchUpInside);
  contentView_->addSubview(cityButton);
  cityLabel_ = makeLabel(3);
  // The city label is 15 points narrower than the other values, leaving room for the arrow at the
  // row's right end.
  cityLabel_->setFrame(kit::Rect(kValueX, formTop + 3 * kRowHeight + 15, valueWidth - 15, 15));
  cityLabel_->setUserInteractionEnabled(false);
  addressTextView_ = addressui::formTextView(formTop, width, kAddressPlaceholder,
                                             std::weak_ptr<kit::TextViewDelegate>(me));
  contentView_->addSubview(addressTextView_);
  // The arrow is dropped so updateCityIndicator adds a fresh one to this new scroll view.
  cityArrow_.reset();
}

void EditContactsController::fillData() {
  // The method works on a copy, so a null contacts_ shows an empty form.
  const ContactsModel shown = contacts_ ? *contacts_ : ContactsModel();
  nameLabel_->setText(shown.name);
  phoneField_->setText(shown.phone);
  emailField_->setText(shown.email);
  // Province and city are shown only as a pair. If either is empty, the row shows
  // kCityPlaceholder, which saveContacts later recognises by its text.
  if (!shown.province.empty() && !shown.city.empty()) {
    cityLabel_->setText(shown.province + " " + shown.city);
    cityLabel_->setTextColor(addressui::kTextColor);
  } else {
    cityLabel_->setText(kCityPlaceholder);
    cityLabel_->setTextColor(addressui::kPlaceholderColor);
  }
  addressTextView_->setText(shown.address);
  updateCityIndicator();
}

void EditContactsController::updateCityIndicator() {
  // This adds the arrow at most once per built form.
  if (cityArrow_) return;
  cityArrow_ = addressui::disclosureArrow(view()->bounds().width(), cityLabel_->frame());
  cityArrow_->setTag(kArrowTag);
  contentView_->addSubview(cityArrow_);
}

// --- Typing --------------------------------------------------------------------------------------

bool EditContactsController::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                             const std::string& replacement) {
  // The checks use candidate, which is the field text with range replaced; a bare newline
  // insertion counts as nothing. For example, a phone field holding 11 digits rejects a 12th
  // because 12 > kPhoneLimit. A deletion, whose replacement is empty, always passes, even over the
  // limit. Any field not tagged kPhoneTag is treated as the e-mail field.
  std::string typed = replacement;
  if (range.length == 0 && typed == "\n") typed.clear();
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, typed);
  const size_t limit = field.tag() == kPhoneTag ? kPhoneLimit : kEmailLimit;
  if (utf16Length(candidate) > limit && !replacement.empty()) return false;
  if (tempContacts_) {
    // The working copy follows each accepted keystroke before the field applies it, so the save
    // button reflects the new text.
    tempContacts_->setValue(field.tag() == kPhoneTag ? contactfield::phone : contactfield::email, candidate);
  }
  changeSaveButtonState();
  return true;
}

void EditContactsController::textFieldDidBeginEditing(kit::TextField& field) {
  beginEdit();
  animateByView(field);
}

bool EditContactsController::textFieldShouldReturn(kit::TextField&) {
  endEdit();
  return false;
}

std::string EditContactsController::addressWithRegion(const std::string& address) const {
  if (tempContacts_ && !tempContacts_->province.empty() && !tempContacts_->city.empty()) {
    // For example, province "P", city "C" and address "A" give "PCA". If either region part is
    // empty, the address is returned alone.
    return tempContacts_->province + tempContacts_->city + address;
  }
  return address;
}

void EditContactsController::textViewDidBeginEditing(kit::TextView& textView) {
  // Only the text view gets the keyboard toolbar. Its button calls endEdit, and
  // textViewDidEndEditing removes the toolbar again.
  addressui::beginTextViewEditing(textView, *keyboardToolbar_, *view());
  beginEdit();
  animateByView(textView);
}

bool EditContactsController::textViewShouldChangeText(kit::TextView& textView, kit::TextRange range,
                                                      const std::string&) {
  // Changes that replace a selection are always allowed. A plain insertion is allowed while the
  // current text, with province and city, is under kAddressBytes GB18030 bytes. GB18030 uses two
  // bytes per common Chinese character and one per ASCII character. So with a two-character
  // province and a three-character city (10 bytes), the address may grow while it is under 50
  // bytes. The length is taken before the change, and inputProblem checks the total again on save.
  if (range.length > 0) return true;
  return gb18030Length(addressWithRegion(textView.text())) < kAddressBytes;
}

void EditContactsController::textViewDidChange(kit::TextView& textView) {
  // Unlike the text fields, the working copy is updated after the change, from the view's full
  // text.
  if (tempContacts_) tempContacts_->setValue(contactfield::address, textView.text());
  changeSaveButtonState();
}

void EditContactsController::textViewDidEndEditing(kit::TextView&) {
  keyboardToolbar_->removeFromSuperview();
}

void EditContactsController::beginEdit() { addressui::makeRoomForKeyboard(*contentView_, *view()); }

void EditContactsController::animateByView(kit::View& edited) {
  addressui::scrollAboveKeyboard(*contentView_, *view(), heightNavBar(), edited);
}

void EditContactsController::endEdit() {
  // This forces any field or the text view to give up the keyboard.
  view()->endEditing(true);
  // The form exists only once the record has loaded.
  if (contentView_) addressui::restoreAfterKeyboard(*contentView_);
}

// --- Province and city ---------------------------------------------------------------------------

void EditContactsController::showCityCheel() {
  endEdit();
  // The picker is created once and reused between openings.
  if (!provincePicker_) {
    provincePicker_ = std::make_shared<KTProvincePickerViewController>();
    provincePicker_->setDelegate(std::weak_ptr<KTProvincePickerDelegate>(self()));
  }
  // Indices still at 0 mean no pick has been made on this screen yet, so the saved province and
  // city are looked up to start the picker on them. After a pick, the picker's own rows are kept.
  // A saved region at rows 0 and 0 is simply looked up again each time.
  if (!tempContacts_->province.empty() && !tempContacts_->city.empty() && provinceIndex_ == 0 &&
      cityIndex_ == 0) {
    provinceIndex_ = ProvincesCoreDataHelper::getProvinceIndexByProvince(tempContacts_->province);
    cityIndex_ = ProvincesCoreDataHelper::getCityIndexByCity(tempContacts_->city, tempContacts_->province);
  }
  // The picker view covers the whole screen. Navigation bar dragging stays off until the dismissal
  // in selectPicker turns it back on.
  provincePicker_->view()->setFrame(view()->bounds());
  view()->addSubview(provincePicker_->view());
  provincePicker_->setRecordProvinceIndex(provinceIndex_);
  provincePicker_->setRecordCityIndex(cityIndex_);
  provincePicker_->displayPicker();
  setNavBarCanDrag(false);
}

void EditContactsController::selectPicker(KTProvincePickerViewController& picker, const std::string& province,
                                          int32_t provinceRow, const std::string& city, int32_t cityRow) {
  // A negative row in either column means no choice was made. Nothing changes, but the picker is
  // still dismissed.
  if (provinceRow >= 0 && cityRow >= 0) {
    provinceIndex_ = provinceRow;
    cityIndex_ = cityRow;
    cityLabel_->setText(province + " " + city);
    cityLabel_->setTextColor(addressui::kTextColor);
    updateCityIndicator();
    tempContacts_->setValue(contactfield::province, province);
    tempContacts_->setValue(contactfield::city, city);
    changeSaveButtonState();
  }
  std::weak_ptr<EditContactsController> weak = self();
  std::weak_ptr<kit::View> pickerView = picker.view();
  // Both references are weak, so the completion skips a screen or picker view that is already
  // gone.
  picker.dismissPicker([weak, pickerView] {
    if (auto v = pickerView.lock()) v->removeFromSuperview();
    if (auto s = weak.lock()) s->setNavBarCanDrag(true);
  });
}

// --- Save ----------------------------------------------------------------------------------------

bool EditContactsController::saveButtonEnable() const {
  // With no record loaded there is nothing to compare, so the button stays off. The name is never
  // compared, because it cannot be edited here.
  if (!contacts_ || !tempContacts_) return false;
  // A value missing on both sides is no difference; missing on one side is.
  auto differs = [this](contactfield::Field field) {
    const bool absent = tempContacts_->isAbsent(field);
    // For example, working copy absent and record present gives true != false, which is a
    // difference. Both absent gives false.
    if (absent || contacts_->isAbsent(field)) return absent != contacts_->isAbsent(field);
    return tempContacts_->value(field) != contacts_->value(field);
  };
  return differs(contactfield::phone) || differs(contactfield::email) || differs(contactfield::province) ||
         differs(contactfield::city) || differs(contactfield::address);
}

void EditContactsController::changeSaveButtonState() {
  addressui::setButtonState(saveButton_.get(), saveButtonEnable());
}

// Checks run in a fixed order and return the first failure's message: phone, phone format, e-mail,
// e-mail length, region, address, then address length. Phone and e-mail are read from the fields;
// the region and address come from the working copy.
std::optional<std::string> EditContactsController::inputProblem() const {
  const std::string& phone = phoneField_->text();
  const std::string& email = emailField_->text();
  if (phone.empty()) return std::string("请输入手机号");
  if (!VRWalletCheckTools::isMobileAvailable(phone)) return std::string("手机号格式不正确");
  if (email.empty()) return std::string("请输入电子邮箱");
  // An e-mail of 61 UTF-16 units or more fails; exactly kEmailLimit passes.
  if (utf16Length(email) >= kEmailLimit + 1)
    return std::string("邮箱地址过长，请更换较短邮箱，总体不超过60个字符");
  if (tempContacts_->province.empty() && tempContacts_->city.empty()) return std::string("请选择所在省市");
  if (tempContacts_->address.empty() || tempContacts_->address == kAddressPlaceholder) {
    return std::string("请输入联系地址");
  }
  // As in the typing check, the total includes province and city, and 61 bytes or more fails.
  if (gb18030Length(addressWithRegion(addressTextView_->text())) >= kAddressBytes + 1) {
    return std::string("联系地址包含省市最长30个汉字，请重新输入。");
  }
  return std::nullopt;
}

void EditContactsController::saveContacts() {
  endEdit();
  if (!contacts_ || !tempContacts_) return;
  // The method stops when readyToSend rejects the result of inputProblem, or when beginRequest
  // returns false. Only after both pass is the working copy overwritten.
  if (!addressui::readyToSend(inputProblem())) return;
  if (!addressui::beginRequest(*this)) return;
  // Every value the form shows is sent, an empty one as "".
  tempContacts_->setValue(contactfield::phone, phoneField_->text());
  tempContacts_->setValue(contactfield::email, emailField_->text());
  // The text view shows kAddressPlaceholder when empty, so that text becomes an empty address.
  tempContacts_->setValue(contactfield::address, addressTextView_->text() == kAddressPlaceholder
                                                     ? std::string()
                                                     : addressTextView_->text());
  // A label still showing the placeholder means no region was chosen, so both parts are sent
  // empty.
  if (cityLabel_->text() == kCityPlaceholder) {
    tempContacts_->setValue(contactfield::province, "");
    tempContacts_->setValue(contactfield::city, "");
  }
  AccountManager::currentAccountManager().modifyUserContactsWithData(
      tempContacts_,
      addressui::afterRequest(std::weak_ptr(self()), [](EditContactsController& screen,
                                                        std::shared_ptr<ContactsModel>) {
        // The working copy is copied into the loaded record field by field, absent markers
        // included, so saveButtonEnable sees no difference afterwards.
        auto& saved = *screen.contacts_;
        const auto& temp = *screen.tempContacts_;
        for (auto field : {contactfield::phone, contactfield::email, contactfield::address,
                           contactfield::province, contactfield::city}) {
          if (temp.isAbsent(field)) {
            saved.setAbsent(field);
          } else {
            saved.setValue(field, temp.value(field));
          }
        }
        addressui::toast("修改成功");
        screen.backAction();
      }));
}

// --- Leaving -------------------------------------------------------------------------------------

void EditContactsController::backToMyAddress() {
  // The screen leaves without asking when nothing differs, or when the cover shows because the
  // load failed and there is no form.
  if (!saveButtonEnable() || !coverView_->isHidden()) {
    backAction();
    return;
  }
  alert_ = addressui::showConfirmAlert(*this, "账户信息已修改，是否保存？", "保存",
                                       std::weak_ptr<kit::AlertViewDelegate>(self()), kLeaveAlertTag);
}

void EditContactsController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  // Other alerts are ignored; only the one tagged on leaving is handled here.
  if (alert.tag() != kLeaveAlertTag) return;
  if (buttonIndex == alert.cancelButtonIndex()) {
    backAction();
  } else {
    // If the input check fails, the screen stays open with its message instead of leaving.
    saveContacts();
  }
}

}  // namespace kestrova
