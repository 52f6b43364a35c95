#pragma once
// The account's card queries: the cards usable for a product, the user's bank list, the user's
// card list (which also brings the contact address on file) and a card's payment channel. Each
// sends its request on the global queue and calls its block on the main queue with (error, none)
// on a non-zero result code (the error's domain is the server's message, its code the result
// code), else (none, the result). A successful list may be empty or none (no JSON object): the
// callers treat both as no cards. They belong to the account manager's session; its contact
// address is written on the main queue while it lives.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "api/CardRequests.h"
#include "session/AccountManager.h"

namespace kestrova {

using ItemBankLists = std::vector<std::shared_ptr<ItemBankList>>;

class CardQueries {
 public:
  CardQueries() = delete;

  // The block is called only when one is given.
  static void getItemCardListWithItemId(const std::string& itemId,
                                        KTCompletionBlock<std::optional<ItemBankLists>> block);
  static void getBankCardListBlock(KTCompletionBlock<std::optional<BankInfoList>> block);
  // On success the answer's contact address becomes the account manager's contactAddress first.
  static void getKTCardListBlock(KTCompletionBlock<std::optional<BankInfoList>> block);
  // spId stays with the caller; the service takes the card number and the bank code.
  static void getCardChannelWithCardNum(const std::string& cardNum, const std::string& bankCode,
                                        const std::string& spId,
                                        KTCompletionBlock<std::shared_ptr<CardChannelModel>> block);

  static kit::Error errorOf(const KestrovaRequest& request);
};

}  // namespace kestrova
