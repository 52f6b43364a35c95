/*
 * Declares the form's state as two ContactsModel copies: contacts_, as loaded and saved, and
 * tempContacts_, as edited. The delegate methods keep the edited copy up to date, and tags on the
 * widgets and the alert let the shared callbacks tell which one fired. provinceIndex_ and
 * cityIndex_ remember the picker's last rows between openings, and public accessors expose the
 * state and widgets.
 */
#pragma once
// "账户信息": the account's own contact information. It loads the record, shows the name (read
// only), and lets the user change the mobile number, the e-mail address, the province and city
// (two-column picker) and the contact address, checks them and saves them back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "addresses/regions/KTProvincePickerViewController.h"
#include "api/AddressRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGuard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"
#include "ui/RetryView.h"

namespace kestrova {

// The controller is its own delegate for the text fields, text view, province picker, retry view
// and alert, so all their callbacks reach one object, which must be held by a shared_ptr.
class EditContactsController : public BaseViewController,
                               public kit::TextFieldDelegate,
                               public kit::TextViewDelegate,
                               public KTProvincePickerDelegate,
                               public RetryViewDelegate,
                               public kit::AlertViewDelegate {
 public:
  // The phone and e-mail limits are counted in UTF-16 units by textFieldShouldChangeCharacters and
  // inputProblem.
  static constexpr size_t kPhoneLimit = 11;
  static constexpr size_t kEmailLimit = 60;
  static constexpr size_t kAddressBytes = 60;  // GB18030 bytes, province and city included
  // These tags tell the two text fields apart in the shared text field callbacks, and
  // kLeaveAlertTag marks the alert shown on leaving.
  static constexpr int kPhoneTag = 101;
  static constexpr int kEmailTag = 102;
  static constexpr int kLeaveAlertTag = 100;
  // Both placeholders are compared as text in saveContacts and inputProblem, so a real value equal
  // to one is treated as empty.
  static constexpr const char* kCityPlaceholder = "请选择所在省市";
  static constexpr const char* kAddressPlaceholder = "请输入联系地址";

  std::string className() const override { return "EditContactsController"; }
  void viewDidLoad() override;

  // Until viewDidLoad and a successful load have built them, these return null.
  const std::shared_ptr<ContactsModel>& contacts() const { return contacts_; }
  const std::shared_ptr<ContactsModel>& tempContacts() const { return tempContacts_; }
  int32_t provinceIndex() const { return provinceIndex_; }
  int32_t cityIndex() const { return cityIndex_; }
  const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<kit::TextField>& phoneField() const { return phoneField_; }
  const std::shared_ptr<kit::TextField>& emailField() const { return emailField_; }
  const std::shared_ptr<kit::Label>& cityLabel() const { return cityLabel_; }
  const std::shared_ptr<kit::TextView>& addressTextView() const { return addressTextView_; }
  const std::shared_ptr<kit::Button>& saveButton() const { return saveButton_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<KTProvincePickerViewController>& provincePicker() const { return provincePicker_; }

  // inputProblem, showCityCheel, beginEdit and animateByView dereference the form or the working
  // copy, so they expect a loaded record. saveContacts and endEdit check first.
  void updateData();
  bool saveButtonEnable() const;
  void changeSaveButtonState();
  std::optional<std::string> inputProblem() const;
  void saveContacts();
  void showCityCheel();
  void backToMyAddress();
  void beginEdit();
  void animateByView(kit::View& view);
  void endEdit();

  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidBeginEditing(kit::TextField& field) override;
  bool textFieldShouldReturn(kit::TextField& field) override;
  void textViewDidBeginEditing(kit::TextView& textView) override;
  bool textViewShouldChangeText(kit::TextView& textView, kit::TextRange range,
                                const std::string& text) override;
  void textViewDidChange(kit::TextView& textView) override;
  void textViewDidEndEditing(kit::TextView& textView) override;
  void selectPicker(KTProvincePickerViewController& picker, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override;
  void didClickToResty(RetryView& retryView) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  // Its saves and deletes go out once until their answer.
  kit::TapGuard& requestGuard() { return requestGuard_; }

 private:
  std::shared_ptr<EditContactsController> self();
  void initTempContacts();
  void initContentView();
  void fillData();
  void updateCityIndicator();
  // The contact address with the working province and city before it, as the service stores it.
  std::string addressWithRegion(const std::string& address) const;

  // contacts_ holds the record as last loaded or saved, and tempContacts_ is the working copy the
  // delegates write to. Both are null until the first successful load.
  std::shared_ptr<ContactsModel> contacts_;
  std::shared_ptr<ContactsModel> tempContacts_;
  // Zero means no pick yet, which makes showCityCheel look up the saved region.
  int32_t provinceIndex_ = 0;
  int32_t cityIndex_ = 0;
  std::shared_ptr<KTProvincePickerViewController> provincePicker_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<kit::ScrollView> contentView_;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::TextField> phoneField_;
  std::shared_ptr<kit::TextField> emailField_;
  std::shared_ptr<kit::Label> cityLabel_;
  // The arrow is reset on each form rebuild, so updateCityIndicator adds it again.
  std::shared_ptr<kit::ImageView> cityArrow_;
  std::shared_ptr<kit::TextView> addressTextView_;
  std::shared_ptr<kit::Toolbar> keyboardToolbar_;
  std::shared_ptr<kit::Button> saveButton_;
  // Holds the leave alert shown by backToMyAddress.
  std::shared_ptr<kit::AlertView> alert_;
  kit::TapGuard requestGuard_;
};

}  // namespace kestrova
