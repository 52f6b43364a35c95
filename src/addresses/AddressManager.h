#pragma once
// The delivery-address book and its contact record on the server, and the area lookup of the
// address records. Each operation sends one request on the global queue and answers on the main queue;
// the manager keeps nothing between calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/AddressRecords.h"
#include "api/AddressRequests.h"
#include "kit/foundation/Error.h"
#include "session/AccountManager.h"

namespace kestrova {

// (error, contacts, addresses in the server's order, the most addresses the user may keep).
using KTUserContactsBlock = std::function<void(const std::optional<kit::Error>&, std::shared_ptr<ContactsModel>,
                                               std::shared_ptr<AddressList>, int32_t)>;
// (error) for the operations that give nothing back.
using KTPlainCompletionBlock = std::function<void(const std::optional<kit::Error>&)>;

class AddressManager : public std::enable_shared_from_this<AddressManager> {
 public:
  static AddressManager& sharedManager();
  static std::shared_ptr<AddressManager> shared();

  // The province, city and district names of an area code from the division tree.
  static void installAreaLookup();

  void getUserContactsWithBlock(KTUserContactsBlock block);
  void modifyUserContactsWithData(std::shared_ptr<ContactsModel> contacts,
                                  KTCompletionBlock<std::shared_ptr<ContactsModel>> block);
  void addAddressWithData(std::shared_ptr<AddressModel> address,
                          KTCompletionBlock<std::shared_ptr<AddressModel>> block);
  void deleteAddressWithId(const std::string& addressId, KTPlainCompletionBlock block);
  // The address is named by the addressId of `address`; `addressId` is not sent.
  void modifyAddressWithId(const std::string& addressId, std::shared_ptr<AddressModel> address,
                           KTCompletionBlock<std::shared_ptr<AddressModel>> block);
  void setDefaultAddressWithId(const std::string& addressId, KTPlainCompletionBlock block);

  // The error of a failed request: its message and result code.
  static kit::Error errorOf(const KestrovaRequest& request);
  // A change is accepted only with result code 0 and the answer's "ret" 0.
  static bool changeAccepted(const KestrovaRequest& request);

  struct Token {
    explicit Token() = default;
  };
  explicit AddressManager(Token) {}
};

}  // namespace kestrova
