/*
 * Declares the screen as its own delegate for text fields, the multi-line field, the region picker
 * and alerts, so every input event lands in one object. The caller sets edit type, address,
 * delegate and step variant before the view loads, since viewDidLoad reads them to build the form.
 * Edits go into tempAddress_, and address_ changes only when a request succeeds. requestGuard()
 * and the view are what addressui::beginRequest and afterRequest use to admit one request at a
 * time.
 */
#pragma once
// "添加收货地址" / "编辑收货地址": the consignee, mobile number, postal code, the province, city
// and district from the three-column picker, and the street. It checks the input, saves through
// the address manager and reports to its delegate. Edit mode also deletes the address or makes it
// the default; the order-confirmation variant (showNextStep) confirms with a button under the form.

#include <cstdint>
#include <memory>
#include <string>

#include "addresses/EditAddressDelegate.h"
#include "addresses/regions/KTAddressPickerViewController.h"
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

namespace kestrova {

class EditAddressController : public BaseViewController,
                              public kit::TextFieldDelegate,
                              public kit::TextViewDelegate,
                              public KTAddressPickerDelegate,
                              public kit::AlertViewDelegate {
 public:
  // Typing and save limits, in GB18030 bytes.
  static constexpr size_t kNameTypingLimit = 32;  // a candidate name must stay below it
  static constexpr size_t kNameSaveLimit = 33;    // a name this long is refused on save
  // Address insertions stop once the text reaches 128 bytes; on save, 129 bytes or more is
  // refused.
  static constexpr size_t kAddressTypingLimit = 128;
  static constexpr size_t kAddressSaveLimit = 129;
  // Tags telling the leave-with-changes alert from the delete alert in alertViewClickedButton.
  static constexpr int kLeaveAlertTag = 100;
  static constexpr int kDeleteAlertTag = 99;
  // Both placeholders are compared with the shown text in inputProblem, so a label or field
  // showing one counts as empty.
  static constexpr const char* kRegionPlaceholder = "请选择所在的省、市、区";
  static constexpr const char* kAddressPlaceholder = "请输入详细地址";

  std::string className() const override { return "EditAddressController"; }
  void viewDidLoad() override;

  // --- Set before the push.
  uint32_t editType() const { return editType_; }
  // 1 selects edit mode: the edit title, the delete and default buttons and a modify request on
  // save; any other value adds.
  void setEditType(uint32_t type) { editType_ = type; }
  const std::shared_ptr<AddressModel>& address() const { return address_; }
  // Shared with the caller; a successful modify or set-default changes this object in place.
  void setAddress(std::shared_ptr<AddressModel> address) { address_ = std::move(address); }
  void setDelegate(std::weak_ptr<EditAddressDelegate> delegate) { delegate_ = std::move(delegate); }
  bool showNextStep() const { return showNextStep_; }
  // True gives the form without caption or navigation-bar save button, confirmed by the red button
  // under it.
  void setShowNextStep(bool show) { showNextStep_ = show; }

  // --- State, for tests.
  const std::shared_ptr<AddressModel>& tempAddress() const { return tempAddress_; }
  int32_t firstIndex() const { return firstIndex_; }
  int32_t secondIndex() const { return secondIndex_; }
  int32_t thirdIndex() const { return thirdIndex_; }
  const std::shared_ptr<kit::TextField>& nameField() const { return nameField_; }
  const std::shared_ptr<kit::TextField>& phoneField() const { return phoneField_; }
  const std::shared_ptr<kit::TextField>& zipField() const { return zipField_; }
  const std::shared_ptr<kit::Label>& regionLabel() const { return regionLabel_; }
  const std::shared_ptr<kit::TextView>& addressTextView() const { return addressTextView_; }
  const std::shared_ptr<kit::Button>& saveButton() const { return saveButton_; }
  const std::shared_ptr<kit::Button>& confirmButton() const { return confirmButton_; }
  const std::shared_ptr<kit::Button>& defaultButton() const { return defaultButton_; }
  const std::shared_ptr<KTAddressPickerViewController>& picker() const { return picker_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }

  // --- Actions.
  bool saveButtonEnable() const;
  void changeSaveButtonState();
  void showCityCheel();
  void saveAddress();
  // The first failing check's message, none when the form may be saved.
  std::optional<std::string> inputProblem() const;
  void pressToDeleteAddress();
  void deleteAddress();
  void setDefaultAddress();
  void backToMyAddress();
  // Forwards to the base class; the leave alert, the unchanged back tap and the success paths call
  // it.
  void backAction() override;
  void beginEdit();
  void animateByView(kit::View& view);
  void endEdit();

  // --- Delegates.
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidBeginEditing(kit::TextField& field) override;
  bool textFieldShouldReturn(kit::TextField& field) override;
  void textViewDidBeginEditing(kit::TextView& textView) override;
  bool textViewShouldChangeText(kit::TextView& textView, kit::TextRange range,
                                const std::string& text) override;
  void textViewDidChange(kit::TextView& textView) override;
  void textViewDidEndEditing(kit::TextView& textView) override;
  void selectProvinces(const std::string& province, int32_t provinceIndex, const std::string& city,
                       int32_t cityIndex, const std::string& district, int32_t districtIndex,
                       const std::string& code) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  // Its saves and deletes go out once until their answer.
  kit::TapGuard& requestGuard() { return requestGuard_; }

 private:
  // The controller as a shared_ptr, for weak captures and delegate registration; it must already
  // be owned by one.
  std::shared_ptr<EditAddressController> self();
  void initTempAddress();
  void buildForm();
  void fillData();
  void initProvinceIndex();
  void updateCityIndicator();
  void setRegionText(const std::string& text, bool chosen);
  void closeAfter(const std::string& message);

  // Read while the form is built, so changing it after viewDidLoad does not rebuild the form.
  uint32_t editType_ = 0;
  std::shared_ptr<AddressModel> address_;
  std::weak_ptr<EditAddressDelegate> delegate_;
  bool showNextStep_ = false;
  // The working copy the form edits and sends, created fresh in viewDidLoad.
  std::shared_ptr<AddressModel> tempAddress_;
  std::shared_ptr<KTAddressPickerViewController> picker_;
  // Picker column indexes for province, city and district, seeded from the stored names and
  // updated by each choice.
  int32_t firstIndex_ = 0;
  int32_t secondIndex_ = 0;
  int32_t thirdIndex_ = 0;

  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::TextField> nameField_;
  std::shared_ptr<kit::TextField> phoneField_;
  std::shared_ptr<kit::TextField> zipField_;
  std::shared_ptr<kit::Label> regionLabel_;
  // Takes the region row's taps through the label lying over it.
  std::shared_ptr<kit::Button> regionButton_;
  // Created once, by the first updateCityIndicator call.
  std::shared_ptr<kit::ImageView> regionArrow_;
  std::shared_ptr<kit::TextView> addressTextView_;
  std::shared_ptr<kit::Toolbar> keyboardToolbar_;
  std::shared_ptr<kit::Button> saveButton_;
  std::shared_ptr<kit::Button> confirmButton_;
  std::shared_ptr<kit::Button> deleteButton_;
  std::shared_ptr<kit::Button> defaultButton_;
  // Holds the latest confirm alert; each new alert replaces it.
  std::shared_ptr<kit::AlertView> alert_;
  // Reached through requestGuard() by addressui::beginRequest, which enters it, and afterRequest,
  // which releases it.
  kit::TapGuard requestGuard_;
};

}  // namespace kestrova
