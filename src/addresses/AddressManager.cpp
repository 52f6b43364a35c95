/*
 * Sends the address-book requests. Each method builds one request and passes it to sendAsync with
 * a weak_ptr to the manager and a callback that turns the answer into the caller's block. A
 * callback with an empty block returns at once. Changes succeed only through changeAccepted, while
 * the contacts read checks the result code alone. The single instance is built on the first call
 * to shared(), which also installs the area lookup.
 */
#include "addresses/AddressManager.h"

#include "addresses/regions/ProvinceCityCoreDataHelper.h"

namespace kestrova {

std::shared_ptr<AddressManager> AddressManager::shared() {
  // A function-local static, so C++ runs its initialiser once, even with concurrent first calls,
  // and installAreaLookup with it.
  static const std::shared_ptr<AddressManager> instance = [] {
    auto manager = std::make_shared<AddressManager>(Token{});
    installAreaLookup();
    return manager;
  }();
  return instance;
}

AddressManager& AddressManager::sharedManager() { return *shared(); }

void AddressManager::installAreaLookup() {
  // Gives nullopt when the division tree has no item for the code; otherwise the names run from
  // the highest level down, with empty strings for the missing levels.
  setAreaLookup([](int64_t code) -> std::optional<AreaNames> {
    auto item = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(code);
    if (!item) return std::nullopt;
    const std::string noName = ProvinceCityCoreDataHelper::kNoName;
    // An item with a grandparent is named grandparent, parent, self, in that order.
    if (item->grandAddress != noName) return AreaNames{item->grandAddress, item->fatherAddress, item->address};
    // A city without districts (or a province) is named by its own levels, never by "def".
    if (item->fatherAddress != noName) return AreaNames{item->fatherAddress, item->address, std::string()};
    // An item with neither a grandparent nor a parent is named by itself alone, e.g. {address, "",
    // ""}.
    return AreaNames{item->address, std::string(), std::string()};
  });
}

kit::Error AddressManager::errorOf(const KestrovaRequest& request) { return request.resultError(); }

// Both checks must pass, so an answer with result code success but ret 1 still goes to the block
// as errorOf(sent).
bool AddressManager::changeAccepted(const KestrovaRequest& request) {
  return request.resultCode() == KTResultCodeSuccess && request.ret() == 0;
}

void AddressManager::getUserContactsWithBlock(KTUserContactsBlock block) {
  sendAsync(std::make_shared<KTGetUserContactsRequest>(), weak_from_this(),
            [block = std::move(block)](AddressManager&, KTGetUserContactsRequest& request) {
              if (!block) return;
              // On failure the block gets the error, null contacts, a null list and a limit of 0.
              if (request.resultCode() != KTResultCodeSuccess) {
                block(errorOf(request), nullptr, nullptr, 0);
                return;
              }
              auto list = request.addressArray();
              block(std::nullopt, request.contacts(),
                    std::make_shared<AddressList>(list ? std::move(*list) : AddressList()),
                    request.addressLimitCount());
            });
}

void AddressManager::modifyUserContactsWithData(std::shared_ptr<ContactsModel> contacts,
                                                KTCompletionBlock<std::shared_ptr<ContactsModel>> block) {
  auto request = std::make_shared<KTModifyUserContactsRequest>();
  request->paramContacts = contacts;
  sendAsync(request, weak_from_this(),
            [block = std::move(block), contacts](AddressManager&, KTModifyUserContactsRequest& sent) {
              if (!block) return;
              if (!changeAccepted(sent)) return block(errorOf(sent), nullptr);
              // The block gets back the same contacts object that was sent, not anything parsed
              // from the answer.
              block(std::nullopt, contacts);
            });
}

void AddressManager::addAddressWithData(std::shared_ptr<AddressModel> address,
                                        KTCompletionBlock<std::shared_ptr<AddressModel>> block) {
  auto request = std::make_shared<KTAddAddressRequest>();
  request->paramAddress = std::move(address);
  sendAsync(request, weak_from_this(), [block = std::move(block)](AddressManager&, KTAddAddressRequest& sent) {
    if (!block) return;
    if (!changeAccepted(sent)) return block(errorOf(sent), nullptr);
    // Unlike modify, add hands back the address from the answer, sent.resultAddress(), rather than
    // the object that was sent.
    block(std::nullopt, sent.resultAddress());
  });
}

void AddressManager::deleteAddressWithId(const std::string& addressId, KTPlainCompletionBlock block) {
  auto request = std::make_shared<KTDeleteAddressRequest>();
  request->addressId = addressId;
  sendAsync(request, weak_from_this(), [block = std::move(block)](AddressManager&, KTDeleteAddressRequest& sent) {
    if (!block) return;
    if (!changeAccepted(sent)) return block(errorOf(sent));
    block(std::nullopt);
  });
}

void AddressManager::modifyAddressWithId(const std::string& /*addressId*/, std::shared_ptr<AddressModel> address,
                                         KTCompletionBlock<std::shared_ptr<AddressModel>> block) {
  auto request = std::make_shared<KTModifyAddressRequest>();
  // Only the model goes into the request, so the address is named by its own addressId and the
  // addressId parameter has no effect.
  request->paramAddress = address;
  sendAsync(request, weak_from_this(),
            [block = std::move(block), address](AddressManager&, KTModifyAddressRequest& sent) {
              if (!block) return;
              if (!changeAccepted(sent)) return block(errorOf(sent), nullptr);
              block(std::nullopt, address);
            });
}

void AddressManager::setDefaultAddressWithId(const std::string& addressId, KTPlainCompletionBlock block) {
  auto request = std::make_shared<KTSetDefaultAddressRequest>();
  request->addressId = addressId;
  sendAsync(request, weak_from_this(),
            [block = std::move(block)](AddressManager&, KTSetDefaultAddressRequest& sent) {
              if (!block) return;
              if (!changeAccepted(sent)) return block(errorOf(sent));
              block(std::nullopt);
            });
}

}  // namespace kestrova
