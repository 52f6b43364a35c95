// The account's contact information: name, mobile, e-mail, the contact address with its province
// and city, and the landline, read with the account info and saved with the account-info update.
#include "api/AddressRequests.h"
#include "session/AccountManager.h"

namespace kestrova {

namespace {

kit::Error contactsErrorOf(const KestrovaRequest& request) {
  const std::string message = request.retMsg();
  return kit::Error{message, request.resultCode(), message};
}

}  // namespace

void AccountManager::getUserContactsWithBlock(KTCompletionBlock<std::shared_ptr<ContactsModel>> block) {
  sendAsync(std::make_shared<KTQueryAccountInfoRequest>(), weak_from_this(),
            [block = std::move(block)](AccountManager&, KTQueryAccountInfoRequest& request) {
              if (!block) return;
              if (request.resultCode() != KTResultCodeSuccess) return block(contactsErrorOf(request), nullptr);
              block(std::nullopt, request.contacts());
            });
}

void AccountManager::modifyUserContactsWithData(std::shared_ptr<ContactsModel> contacts,
                                                KTCompletionBlock<std::shared_ptr<ContactsModel>> block) {
  auto request = std::make_shared<KTUpdateAccountInfoRequest>();
  request->paramContacts = contacts;
  sendAsync(request, weak_from_this(),
            [block = std::move(block), contacts](AccountManager&, KTUpdateAccountInfoRequest& sent) {
              if (!block) return;
              // A change counts only when the service answered "ret" 0.
              if (sent.resultCode() != KTResultCodeSuccess || sent.ret() != 0) {
                return block(contactsErrorOf(sent), nullptr);
              }
              block(std::nullopt, contacts);
            });
}

}  // namespace kestrova
