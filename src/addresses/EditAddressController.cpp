/*
 * Drives the address form screen: viewDidLoad copies the given address into a working copy, builds
 * the form on a scroll view and fills it. From then on each keystroke, text change and picker
 * choice updates that copy and re-evaluates whether saving is allowed. Saving, deleting and making
 * the default each pass the shared checks and then beginRequest and afterRequest, so only one
 * request is out at a time and a completion is ignored once the screen is gone. The stored address
 * is overwritten only after a successful modify, and the delegate is told after each successful
 * request.
 */
#include "addresses/EditAddressController.h"

#include <cstdio>

#include "addresses/AddressManager.h"
#include "addresses/AddressScreenSupport.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Text.h"
#include "ui/VRWalletCheckTools.h"

namespace kestrova {

using addressui::gb18030Length;
using addressui::grey;
using addressui::removingSpaces;
using addressui::utf16Length;

namespace {

using addressui::kRowHeight;
using addressui::kValueX;
// A picker column with this name stands for an absent level and is left out of the region text.
constexpr const char* kNoName = "def";

// snprintf truncates to the 128-byte buffer and always terminates it, so the result is at most 127
// bytes.
std::string formatted(const char* format, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// shared_from_this needs the controller to be owned by a shared_ptr already, otherwise it throws
// std::bad_weak_ptr, so every weak capture and delegate registration below depends on that
// ownership.
std::shared_ptr<EditAddressController> EditAddressController::self() {
  return std::static_pointer_cast<EditAddressController>(shared_from_this());
}

// The working copy must exist before fillData reads it, and the fields before fillData writes
// them; the picker indexes are looked up last, from the stored address.
void EditAddressController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(editType_ == 1 ? "编辑收货地址" : "添加收货地址");
  view()->setBackgroundColor(addressui::kBackground);
  initTempAddress();
  buildForm();
  fillData();
  initProvinceIndex();
}

// Copies field by field into fresh models so edits never touch address_ until a modify succeeds;
// isDefault is not copied. With no address the copy stays empty, which is the add case.
void EditAddressController::initTempAddress() {
  tempAddress_ = std::make_shared<AddressModel>();
  tempAddress_->contact = std::make_shared<ContactsModel>();
  if (!address_) return;
  tempAddress_->addressId = address_->addressId;
  if (address_->contact) {
    tempAddress_->contact->name = address_->contact->name;
    tempAddress_->contact->phone = address_->contact->phone;
  }
  tempAddress_->zipCode = address_->zipCode;
  tempAddress_->address = address_->address;
  tempAddress_->areaCode = address_->areaCode;
  tempAddress_->province = address_->province;
  tempAddress_->city = address_->city;
  tempAddress_->county = address_->county;
}

void EditAddressController::buildForm() {
  auto me = self();
  // Callbacks hold the controller weakly, so the navigation bar and the toolbar do not keep a
  // closed screen alive.
  setLeftBarButton(XJNavigationBarView::backButtonWithTarget([weak = std::weak_ptr(me)](kit::Control&) {
    if (auto s = weak.lock()) s->backToMyAddress();
  }));
  // Only the plain screen gets a navigation-bar save button, starting disabled because nothing has
  // changed yet.
  if (!showNextStep_) {
    saveButton_ = XJNavigationBarView::createNavTextButtonWithTarget(
        [weak = std::weak_ptr(me)](kit::Control&) {
          if (auto s = weak.lock()) s->saveAddress();
        },
        "保存");
    addressui::setButtonState(saveButton_.get(), false);
    setRightBarButton(saveButton_);
  }

  const kit::Rect bounds = view()->bounds();
  const double width = bounds.width();
  const double top = heightNavBar();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, width, bounds.height() - top));
  scrollView_->setBackgroundColor(addressui::kBackground);
  scrollView_->setContentSize(scrollView_->bounds().size);
  view()->addSubview(scrollView_);

  double y = 0;
  if (!showNextStep_) {
    auto caption = std::make_shared<kit::Label>(kit::Rect(15, 15, 100, 14));
    caption->setFont(kit::Font::system(14));
    caption->setTextColor(grey(102));
    caption->setText("个人信息");
    scrollView_->addSubview(caption);
    // The caption takes y 15 to 29 and the form starts at 39; without the caption the form starts
    // at the scroll view's top.
    y = 39;
  }
  const double formTop = y;
  addressui::addFormRows(*scrollView_, formTop, width,
                         {"收货人姓名", "手机号码", "邮政编码", "省、市、区", "详细地址"});

  // Each field sits 13 points into its 44-point row: with formTop 39, row 2 is placed at 39 + 88 +
  // 13 = 140.
  auto makeField = [&](int row, const std::string& placeholder, kit::KeyboardType keyboard) {
    auto field = addressui::formField(kit::Rect(kValueX, formTop + row * kRowHeight + 13, width - 132, 19),
                                      placeholder, keyboard, std::weak_ptr<kit::TextFieldDelegate>(me));
    scrollView_->addSubview(field);
    return field;
  };
  nameField_ = makeField(0, "请输入姓名", kit::KeyboardType::Default);
  phoneField_ = makeField(1, "请输入手机号码", kit::KeyboardType::NumberPad);
  zipField_ = makeField(2, "请输入邮政编码", kit::KeyboardType::NumberPad);

  // The region is the fourth row, so with formTop 39 it starts at 39 + 3 × 44 = 171.
  const double regionTop = formTop + 3 * kRowHeight;
  // The button lies behind the label, which lets taps through to it.
  regionButton_ = std::make_shared<kit::Button>(kit::Rect(kValueX, regionTop + 5, width - 132, 35));
  regionButton_->addTarget(me, &EditAddressController::showCityCheel, kit::ControlEvent::TouchUpInside);
  scrollView_->addSubview(regionButton_);
  regionLabel_ = std::make_shared<kit::Label>(kit::Rect(kValueX, regionTop + 15, width - 132 - 10, 15));
  regionLabel_->setFont(kit::Font::system(15));
  regionLabel_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
  regionLabel_->setUserInteractionEnabled(false);
  scrollView_->addSubview(regionLabel_);

  addressTextView_ = addressui::formTextView(formTop, width, kAddressPlaceholder,
                                             std::weak_ptr<kit::TextViewDelegate>(me));
  scrollView_->addSubview(addressTextView_);

  // The footer right under the form.
  const double footerTop = formTop + addressui::kFormHeight;
  // The form is 4 × 44 + 60 = 236 points tall, so the footer starts at formTop + 236. The step
  // variant gets only the confirm button; edit mode gets delete and, 64 points lower, the default
  // button, disabled when the address already is the default.
  if (showNextStep_) {
    confirmButton_ = addressui::redButton(kit::Rect(10, footerTop + 20, width - 20, 44), "确认");
    confirmButton_->addTarget(me, &EditAddressController::saveAddress, kit::ControlEvent::TouchUpInside);
    addressui::setButtonState(confirmButton_.get(), false);
    scrollView_->addSubview(confirmButton_);
  } else if (editType_ == 1) {
    deleteButton_ =
        addressui::plainButton(kit::Rect(10, footerTop + 20, width - 20, 44), "删除该地址", addressui::kRed);
    deleteButton_->addTarget(me, &EditAddressController::pressToDeleteAddress,
                             kit::ControlEvent::TouchUpInside);
    scrollView_->addSubview(deleteButton_);
    defaultButton_ =
        addressui::redButton(kit::Rect(10, footerTop + 20 + 44 + 20, width - 20, 44), "设置为默认收货地址");
    defaultButton_->addTarget(me, &EditAddressController::setDefaultAddress,
                              kit::ControlEvent::TouchUpInside);
    addressui::setButtonState(defaultButton_.get(), !(address_ && address_->isDefault));
    scrollView_->addSubview(defaultButton_);
  }

  // Created once here; textViewDidBeginEditing places it over the keyboard and
  // textViewDidEndEditing removes it.
  keyboardToolbar_ = addressui::keyboardToolbar(width, [weak = std::weak_ptr(me)] {
    if (auto s = weak.lock()) s->endEdit();
  });
  bringNavigationBarToFront();
}

void EditAddressController::fillData() {
  // From here on the stored address has a contact model, empty if it had none.
  if (address_ && !address_->contact) address_->contact = std::make_shared<ContactsModel>();
  nameField_->setText(tempAddress_->contact->name);
  phoneField_->setText(tempAddress_->contact->phone);
  zipField_->setText(tempAddress_->zipCode);
  // Three levels show as "P C D"; with a province and city but no district the label shows "P C".
  // Only with no province at all does the placeholder appear, in the placeholder colour.
  if (address_ && !address_->province.empty() && !address_->city.empty() && !address_->county.empty()) {
    setRegionText(address_->province + " " + address_->city + " " + address_->county, true);
  } else if (address_ && !address_->province.empty()) {
    // A place without districts is named by the levels it has.
    std::string text = address_->province;
    if (!address_->city.empty()) text += " " + address_->city;
    setRegionText(text, true);
  } else {
    setRegionText(kRegionPlaceholder, false);
  }
  addressTextView_->setText(tempAddress_->address);
}

void EditAddressController::setRegionText(const std::string& text, bool chosen) {
  regionLabel_->setText(text);
  regionLabel_->setTextColor(chosen ? addressui::kTextColor : addressui::kPlaceholderColor);
  updateCityIndicator();
}

void EditAddressController::updateCityIndicator() {
  // The arrow is created only once, positioned by the label frame at that first call.
  if (regionArrow_) return;
  regionArrow_ = addressui::disclosureArrow(view()->bounds().width(), regionLabel_->frame());
  scrollView_->addSubview(regionArrow_);
}

void EditAddressController::initProvinceIndex() {
  // The indexes stay 0 unless all three names are set; each lookup passes the name with its
  // parents, so a city is found within its province and a district within its city and province.
  if (!address_ || address_->province.empty() || address_->city.empty() || address_->county.empty()) return;
  firstIndex_ = ProvinceCityCoreDataHelper::getIndexByName(address_->province, "", "");
  secondIndex_ = ProvinceCityCoreDataHelper::getIndexByName(address_->city, address_->province, "");
  thirdIndex_ =
      ProvinceCityCoreDataHelper::getIndexByName(address_->county, address_->city, address_->province);
}

// --- Save state ----------------------------------------------------------------------------------

bool EditAddressController::saveButtonEnable() const {
  // Nothing entered in name, phone, street or region keeps saving off; a postal code alone is not
  // enough.
  const AddressModel& temp = *tempAddress_;
  if (temp.contact->name.empty() && temp.contact->phone.empty() && temp.address.empty() &&
      temp.areaCode.empty()) {
    return false;
  }
  // Adding allows saving once anything is entered; editing also needs a difference from the stored
  // address in name, phone, postal code, area code or street. Province, city and district are
  // compared only through the area code.
  if (editType_ != 1 || !address_) return true;
  const std::string name = address_->contact ? address_->contact->name : std::string();
  const std::string phone = address_->contact ? address_->contact->phone : std::string();
  return temp.contact->name != name || temp.contact->phone != phone || temp.zipCode != address_->zipCode ||
         temp.areaCode != address_->areaCode || temp.address != address_->address;
}

void EditAddressController::changeSaveButtonState() {
  const bool enabled = saveButtonEnable();
  addressui::setButtonState(saveButton_.get(), enabled);
  addressui::setButtonState(confirmButton_.get(), enabled);
}

// --- Typing --------------------------------------------------------------------------------------

bool EditAddressController::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                            const std::string& replacement) {
  // Builds the text the field would show by replacing the UTF-16 range, so the limits are tested
  // on the result.
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, replacement);
  bool accepted = true;
  std::string* target = nullptr;
  if (&field == nameField_.get()) {
    // In GB18030 a common Chinese character takes two bytes, so fifteen such characters (30 bytes)
    // pass and a sixteenth (32) is refused.
    accepted = gb18030Length(candidate) < kNameTypingLimit;
    target = &tempAddress_->contact->name;
  } else if (&field == phoneField_.get()) {
    // Deletions pass even past 11 units, so an over-long value loaded from the address can still
    // be shortened.
    accepted = utf16Length(candidate) <= 11 || replacement.empty();
    target = &tempAddress_->contact->phone;
  } else if (&field == zipField_.get()) {
    accepted = utf16Length(candidate) <= 6 || replacement.empty();
    target = &tempAddress_->zipCode;
  }
  // The working copy follows what the field will show, so a refused key leaves the state as it was.
  if (target) *target = accepted ? candidate : field.text();
  // Runs for every field, so the save state follows each keystroke.
  changeSaveButtonState();
  return accepted;
}

bool EditAddressController::textFieldShouldReturn(kit::TextField& field) {
  // The name field's return key moves focus on to the phone field; the others end all editing.
  if (&field == nameField_.get()) {
    phoneField_->becomeFirstResponder();
    return false;
  }
  endEdit();
  return false;
}

void EditAddressController::textFieldDidBeginEditing(kit::TextField& field) {
  beginEdit();
  animateByView(field);
}

void EditAddressController::textViewDidBeginEditing(kit::TextView& textView) {
  // The toolbar goes up before the form makes room and scrolls, matching the order for one-line
  // fields after that step.
  addressui::beginTextViewEditing(textView, *keyboardToolbar_, *view());
  beginEdit();
  animateByView(textView);
}

bool EditAddressController::textViewShouldChangeText(kit::TextView& textView, kit::TextRange range,
                                                     const std::string&) {
  // Replacing or deleting a selection always passes; a pure insertion passes while the text before
  // it is under 128 bytes, and the final length is checked again on save.
  if (range.length > 0) return true;
  return gb18030Length(textView.text()) < kAddressTypingLimit;
}

void EditAddressController::textViewDidChange(kit::TextView& textView) {
  // The working copy follows after every accepted change, so saveButtonEnable sees the current
  // street.
  tempAddress_->address = textView.text();
  changeSaveButtonState();
}

void EditAddressController::textViewDidEndEditing(kit::TextView&) { keyboardToolbar_->removeFromSuperview(); }

// --- Keyboard room -------------------------------------------------------------------------------

void EditAddressController::beginEdit() { addressui::makeRoomForKeyboard(*scrollView_, *view()); }

// Scrolls so the middle of the edited view is no lower than the middle of the area the keyboard
// leaves.
void EditAddressController::animateByView(kit::View& edited) {
  addressui::scrollAboveKeyboard(*scrollView_, *view(), heightNavBar(), edited);
}

void EditAddressController::endEdit() {
  // endEditing resigns whichever field has the keyboard before the form shrinks back to its own
  // height and scrolls to the top.
  view()->endEditing(true);
  addressui::restoreAfterKeyboard(*scrollView_);
}

// --- Region --------------------------------------------------------------------------------------

void EditAddressController::showCityCheel() {
  // Editing ends first so the keyboard is down under the picker. The picker is created once,
  // reused, and opens on the last chosen columns.
  endEdit();
  if (!picker_) picker_ = std::make_shared<KTAddressPickerViewController>();
  picker_->setDelegate(std::weak_ptr<KTAddressPickerDelegate>(self()));
  picker_->setFirstIndex(firstIndex_);
  picker_->setSecondIndex(secondIndex_);
  picker_->setThirdIndex(thirdIndex_);
  picker_->view()->setFrame(view()->bounds());
  view()->addSubview(picker_->view());
  picker_->displayPicker();
}

void EditAddressController::selectProvinces(const std::string& province, int32_t provinceIndex,
                                            const std::string& city, int32_t cityIndex,
                                            const std::string& district, int32_t districtIndex,
                                            const std::string& code) {
  // Joins the non-empty names that are not kNoName with spaces: "P", "def", "D" give "P D".
  std::string text;
  for (const std::string* name : {&province, &city, &district}) {
    if (name->empty() || *name == kNoName) continue;
    if (!text.empty()) text += " ";
    text += *name;
  }
  // Fewer than two UTF-16 units, such as nothing or a single letter, leaves the label and the
  // working copy as they were.
  if (utf16Length(text) >= 2) {
    setRegionText(text, true);
    tempAddress_->areaCode = code;
    tempAddress_->province = province;
    tempAddress_->city = city;
    tempAddress_->county = district;
    changeSaveButtonState();
  }
  // Indexes update whether or not the text was accepted; a negative index keeps that column's
  // previous one.
  if (provinceIndex >= 0) firstIndex_ = provinceIndex;
  if (cityIndex >= 0) secondIndex_ = cityIndex;
  if (districtIndex >= 0) thirdIndex_ = districtIndex;
  if (!picker_) return;
  // The completion holds the picker's view weakly and removes it only if it still exists.
  std::weak_ptr<kit::View> pickerView = picker_->view();
  picker_->dismissPicker([pickerView] {
    if (auto v = pickerView.lock()) v->removeFromSuperview();
  });
}

// --- Leaving -------------------------------------------------------------------------------------

void EditAddressController::backToMyAddress() {
  // With nothing to save the screen leaves at once; otherwise the leave alert asks whether to
  // save.
  if (!saveButtonEnable()) {
    backAction();
    return;
  }
  alert_ = addressui::showConfirmAlert(*this, "收货地址已修改，是否保存？", "保存",
                                       std::weak_ptr<kit::AlertViewDelegate>(self()), kLeaveAlertTag);
}

void EditAddressController::backAction() { BaseViewController::backAction(); }

void EditAddressController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  const bool cancel = buttonIndex == alert.cancelButtonIndex();
  // On the leave alert, cancel leaves without saving and confirm saves, which closes the screen
  // only when the request succeeds. On the delete alert only confirm acts.
  if (alert.tag() == kLeaveAlertTag) {
    if (cancel) {
      backAction();
    } else {
      saveAddress();
    }
  } else if (alert.tag() == kDeleteAlertTag && !cancel) {
    deleteAddress();
  }
}

void EditAddressController::closeAfter(const std::string& message) {
  // The screen is popped first, then the centred toast shows the outcome over the screen beneath.
  backAction();
  addressui::toast(message);
}

// --- Save ----------------------------------------------------------------------------------------

std::optional<std::string> EditAddressController::inputProblem() const {
  // Name, phone and street are tested without spaces; the region comes from the label, so its
  // placeholder text counts as no region. Checks run in order and the first failure's message is
  // returned.
  const std::string name = removingSpaces(nameField_->text());
  const std::string phone = removingSpaces(phoneField_->text());
  const std::string region = regionLabel_->text();
  const std::string street = removingSpaces(addressTextView_->text());
  if (name.empty()) return std::string("请输入姓名");
  // The limit applies to the whole field, so a name loaded from the stored address is checked as
  // well as a typed one.
  if (gb18030Length(name) >= kNameSaveLimit) return formatted("输入姓名的长度不能大于%d位", 16);
  if (phone.empty()) return std::string("请输入手机号码");
  if (!VRWalletCheckTools::isMobileAvailable(phone)) return std::string("手机号格式不正确");
  if (region.empty() || region == kRegionPlaceholder) return std::string("请选择城市");
  if (street.empty() || street == kAddressPlaceholder) return std::string("请输入详细地址");
  if (gb18030Length(street) >= kAddressSaveLimit) return formatted("输入地址的长度不能大于%d位", 64);
  return std::nullopt;
}

void EditAddressController::saveAddress() {
  endEdit();
  if (!addressui::readyToSend(inputProblem())) return;
  // The working copy takes the fields' text as shown, spaces included; the checks above stripped
  // them only for testing.
  tempAddress_->contact->name = nameField_->text();
  tempAddress_->contact->phone = phoneField_->text();
  tempAddress_->zipCode = zipField_->text();
  tempAddress_->address = addressTextView_->text();
  // Returns when the previous request is still out; that request's overlay stays up.
  if (!addressui::beginRequest(*this)) return;
  std::weak_ptr<EditAddressController> weak = self();
  // The modify path needs edit mode and a stored address; otherwise the address is added.
  if (editType_ == 1 && address_) {
    AddressManager::sharedManager().modifyAddressWithId(
        address_->addressId, tempAddress_,
        addressui::afterRequest(weak, [](EditAddressController& editor, std::shared_ptr<AddressModel>) {
          auto& address = *editor.address_;
          const auto& temp = *editor.tempAddress_;
          if (!address.contact) address.contact = std::make_shared<ContactsModel>();
          address.contact->name = temp.contact->name;
          address.contact->phone = temp.contact->phone;
          address.zipCode = temp.zipCode;
          address.address = temp.address;
          address.areaCode = temp.areaCode;
          address.province = temp.province;
          address.city = temp.city;
          address.county = temp.county;
          if (auto delegate = editor.delegate_.lock()) delegate->didFinishEditAddress(editor.address_);
          editor.closeAfter("修改成功");
        }));
    return;
  }
  AddressManager::sharedManager().addAddressWithData(
      tempAddress_,
      addressui::afterRequest(weak, [](EditAddressController& editor, std::shared_ptr<AddressModel> created) {
        if (auto delegate = editor.delegate_.lock()) delegate->didFinishAddNewAddress(created);
        editor.closeAfter("添加成功");
      }));
}

// --- Delete and default --------------------------------------------------------------------------

void EditAddressController::pressToDeleteAddress() {
  alert_ = addressui::showConfirmAlert(*this, "确认删除收货地址？", "确定",
                                       std::weak_ptr<kit::AlertViewDelegate>(self()), kDeleteAlertTag);
}

void EditAddressController::deleteAddress() {
  endEdit();
  // Without network the no-network toast shows and nothing is sent.
  if (!addressui::networkAvailable() || !address_) return;
  if (!addressui::beginRequest(*this)) return;
  AddressManager::sharedManager().deleteAddressWithId(
      address_->addressId, addressui::afterRequest(std::weak_ptr(self()), [](EditAddressController& editor) {
        if (auto delegate = editor.delegate_.lock()) delegate->didFinishDeleteAddress(editor.address_);
        editor.closeAfter("删除成功");
      }));
}

void EditAddressController::setDefaultAddress() {
  endEdit();
  if (!addressui::networkAvailable() || !address_) return;
  // The default is set only for an address whose stored phone is filled; an unsaved phone in the
  // form does not count.
  if (!address_->contact || address_->contact->phone.empty()) {
    addressui::toast("请先填写收货地址中的手机号");
    return;
  }
  if (!addressui::beginRequest(*this)) return;
  AddressManager::sharedManager().setDefaultAddressWithId(
      address_->addressId, addressui::afterRequest(std::weak_ptr(self()), [](EditAddressController& editor) {
        // The screen stays open; the button is disabled because this address now is the default.
        editor.address_->isDefault = true;
        addressui::setButtonState(editor.defaultButton_.get(), false);
        addressui::toast("设置成功");
        if (auto delegate = editor.delegate_.lock()) delegate->didFinishSetDefaultAddress(editor.address_);
      }));
}

}  // namespace kestrova
