/*
 * Declares the contact form screen and the delegate that receives a saved contact. The controller
 * acts as its table's data source and delegate and as the MyContactsView delegate for phone and
 * e-mail edits. contacts_ holds the saved values, tempContacts_ the typed ones, and editType_
 * chooses between editing and adding.
 */
#pragma once
// "添加联系人信息" / "修改联系人信息": the contact of an order, its mobile number and e-mail
// address, saved with the delivery service's contact record and handed back to the delegate.

#include <memory>

#include "addresses/MyContactsView.h"
#include "api/AddressRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class AddContactsDelegate {
 public:
  virtual ~AddContactsDelegate() = default;
  // Receives the screen's own contacts_ after the server accepted the change, just before the
  // screen goes back.
  virtual void didAddUserContacts(const std::shared_ptr<ContactsModel>& contacts) = 0;
};

class AddContactsController : public BaseViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public MyContactsViewDelegate {
 public:
  std::string className() const override { return "AddContactsController"; }
  void viewDidLoad() override;

  void setDelegate(std::weak_ptr<AddContactsDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ContactsModel>& contacts() const { return contacts_; }
  void setContacts(std::shared_ptr<ContactsModel> contacts) { contacts_ = std::move(contacts); }
  unsigned editType() const { return editType_; }
  // 1 edits the contacts given by setContacts; any other value makes viewDidLoad build a new
  // contact, so set it before the view loads.
  void setEditType(unsigned type) { editType_ = type; }
  const std::shared_ptr<ContactsModel>& tempContacts() const { return tempContacts_; }
  const std::shared_ptr<kit::Button>& nextStepButton() const { return nextStepButton_; }
  const std::shared_ptr<MyContactsView>& contactsView() const { return contactsView_; }

  void changeSaveButtonState();
  std::optional<std::string> inputProblem() const;
  void saveContact();
  void endEdit();

  void phoneDidChange(const std::string& text) override;
  void emailDidChange(const std::string& text) override;
  // The table has no rows; it exists to scroll the header form and the footer button.
  int numberOfRows(kit::TableView&, int) override { return 0; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, kit::IndexPath) override { return nullptr; }
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  // Its saves and deletes go out once until their answer.
  kit::TapGuard& requestGuard() { return requestGuard_; }

 private:
  std::shared_ptr<AddContactsController> self();
  std::shared_ptr<kit::View> tableHeaderView();
  std::shared_ptr<kit::View> tableFooterView();

  std::weak_ptr<AddContactsDelegate> delegate_;
  std::shared_ptr<ContactsModel> contacts_;
  unsigned editType_ = 0;
  // The typed phone and e-mail with their absent marks, compared against contacts_ to enable the
  // confirm button.
  std::shared_ptr<ContactsModel> tempContacts_ = std::make_shared<ContactsModel>();
  std::shared_ptr<kit::Button> nextStepButton_;
  std::shared_ptr<kit::TableView> addressTable_;
  std::shared_ptr<MyContactsView> contactsView_;
  kit::TapGuard requestGuard_;
};

}  // namespace kestrova
