/*
 * Builds the contact form screen: a header with the account name and the phone and e-mail fields,
 * and a footer whose confirm button starts disabled. Each edit of a field is written into
 * tempContacts_ and then checked against contacts_ to decide whether the button is enabled. Saving
 * checks the typed phone, the network and addressui::beginRequest, then sends the field texts
 * through AddressManager. On success the callback copies them into contacts_, shows a toast, hands
 * contacts_ to the delegate and goes back. The header builder reads contacts_, so viewDidLoad must
 * set it first.
 */
#include "addresses/AddContactsController.h"

#include "addresses/AddressManager.h"
#include "addresses/AddressScreenSupport.h"
#include "kit/ui/ProgressOverlay.h"
#include "session/AccountManager.h"
#include "ui/VRWalletCheckTools.h"

namespace kestrova {

std::shared_ptr<AddContactsController> AddContactsController::self() {
  return std::static_pointer_cast<AddContactsController>(shared_from_this());
}

void AddContactsController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // editType_ 1 keeps the contacts_ given by setContacts; any other value replaces contacts_ with
  // a new model named after the current account, or with an empty name when there is no account
  // info.
  if (editType_ == 1) {
    setTitle("修改联系人信息");
  } else {
    setTitle("添加联系人信息");
    contacts_ = std::make_shared<ContactsModel>();
    auto info = AccountManager::currentAccountManager().accountInfo();
    contacts_->name = info ? info->itemDisplayName : std::string();
  }
  // Reached only with editType_ 1 and no contacts set, since the other branch always creates
  // contacts_.
  if (!contacts_) {
    // A new contact starts without a phone or an e-mail.
    contacts_ = std::make_shared<ContactsModel>();
    contacts_->setAbsent(contactfield::phone);
    contacts_->setAbsent(contactfield::email);
  }
  view()->setBackgroundColor(addressui::kBackground);
  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  // The table fills the view below the navigation bar and has no rows, so it only scrolls the
  // header form and the footer button; its data source and delegate are held weakly.
  addressTable_ = addressui::plainTable(kit::Rect(0, top, bounds.width(), bounds.height() - top),
                                       std::weak_ptr<kit::TableViewDataSource>(self()),
                                       std::weak_ptr<kit::TableViewDelegate>(self()));
  addressTable_->setTableHeaderView(tableHeaderView());
  addressTable_->setTableFooterView(tableFooterView());
  view()->addSubview(addressTable_);
  // The table was added last and would cover the bar, so the bar is raised above it.
  bringNavigationBarToFront();
}

// Copies the phone, the e-mail and their absent marks into tempContacts_, so the button check
// starts from values equal to contacts_; the name is shown only and is never edited.
std::shared_ptr<kit::View> AddContactsController::tableHeaderView() {
  const double width = view()->bounds().width();
  auto container = std::make_shared<kit::View>(kit::Rect(0, 0, width, MyContactsView::viewHeight()));
  contactsView_ = MyContactsView::create(kit::Rect(0, 0, width, MyContactsView::viewHeight()));
  contactsView_->setDelegate(std::weak_ptr<MyContactsViewDelegate>(self()));
  contactsView_->nameLabel()->setText(contacts_->name);
  contactsView_->phoneTextField()->setText(contacts_->phone);
  contactsView_->emailTextField()->setText(contacts_->email);
  tempContacts_->phone = contacts_->phone;
  tempContacts_->email = contacts_->email;
  tempContacts_->setAbsentFields(contacts_->absentFields());
  container->addSubview(contactsView_);
  return container;
}

std::shared_ptr<kit::View> AddContactsController::tableFooterView() {
  const double width = view()->bounds().width();
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 85));
  // Disabled at 0.3 alpha until changeSaveButtonState finds a phone and a difference.
  nextStepButton_ = addressui::redButton(kit::Rect(10, 20, width - 20, 45), "确认");
  nextStepButton_->addTarget(self(), &AddContactsController::saveContact, kit::ControlEvent::TouchUpInside);
  addressui::setButtonState(nextStepButton_.get(), false);
  footer->addSubview(nextStepButton_);
  return footer;
}

// Any scroll of the table dismisses the keyboard.
void AddContactsController::scrollViewDidScroll(kit::ScrollView&) { endEdit(); }

void AddContactsController::endEdit() { view()->endEditing(true); }

void AddContactsController::phoneDidChange(const std::string& text) {
  tempContacts_->setValue(contactfield::phone, text);
  changeSaveButtonState();
}

void AddContactsController::emailDidChange(const std::string& text) {
  tempContacts_->setValue(contactfield::email, text);
  changeSaveButtonState();
}

// Example with editType_ 1, saved phone 123 and e-mail a@b: typing 123 again gives same on both
// fields, differs is false and the button stays off; changing the e-mail to a@c makes differs true
// and enables it.
void AddContactsController::changeSaveButtonState() {
  // Here a missing value equals nothing, not even another missing one: a contact without an
  // e-mail can be confirmed as it is, and a new one differs from whatever is typed.
  auto same = [this](contactfield::Field field) {
    return !tempContacts_->isAbsent(field) && !contacts_->isAbsent(field) &&
           tempContacts_->value(field) == contacts_->value(field);
  };
  // In add mode differs is always true, so only a non-empty phone matters.
  const bool differs = editType_ != 1 || !same(contactfield::phone) || !same(contactfield::email);
  addressui::setButtonState(nextStepButton_.get(), !tempContacts_->phone.empty() && differs);
}

std::optional<std::string> AddContactsController::inputProblem() const {
  // Spaces are stripped before the check; the returned message is the toast that readyToSend
  // shows, and nullopt lets the save go on.
  const std::string phone = addressui::removingSpaces(contactsView_->phoneTextField()->text());
  if (phone.empty()) return std::string("请输入手机号码");
  if (!VRWalletCheckTools::isMobileAvailable(phone)) return std::string("手机号格式不正确");
  return std::nullopt;
}

void AddContactsController::saveContact() {
  // Ends editing first, so an open field's text is final before it is read.
  endEdit();
  if (!addressui::readyToSend(inputProblem())) return;
  if (!addressui::beginRequest(*this)) return;
  auto saved = std::make_shared<ContactsModel>();
  saved->phone = contactsView_->phoneTextField()->text();
  saved->email = contactsView_->emailTextField()->text();
  // The success handler, wrapped by addressui::afterRequest with a weak reference to the screen,
  // runs only once the server has accepted the change.
  AddressManager::sharedManager().modifyUserContactsWithData(
      saved, addressui::afterRequest(std::weak_ptr(self()),
                                     [saved](AddContactsController& screen, std::shared_ptr<ContactsModel>) {
                                       // contacts_ changes only after acceptance, so the delegate
                                       // gets the values that were saved, and the toast wording
                                       // follows editType_.
                                       screen.contacts_->setValue(contactfield::phone, saved->phone);
                                       screen.contacts_->setValue(contactfield::email, saved->email);
                                       addressui::toast(screen.editType_ == 1 ? "修改成功" : "添加成功");
                                       if (auto delegate = screen.delegate_.lock())
                                         delegate->didAddUserContacts(screen.contacts_);
                                       // Leaves only after the delegate has been told.
                                       screen.backAction();
                                     }));
}

}  // namespace kestrova
