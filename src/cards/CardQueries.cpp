/*
 * Each query fills in its request and sends it with sendAsync against the shared account manager.
 * In the completion, a non-zero result code becomes (errorOf, empty), and otherwise the decoded
 * answer is handed to the block.
 */
#include "cards/CardQueries.h"

namespace kestrova {

// The error comes from the finished request itself, so every query reports a failure in the same
// way.
kit::Error CardQueries::errorOf(const KestrovaRequest& request) { return request.resultError(); }

void CardQueries::getItemCardListWithItemId(const std::string& itemId,
                                            KTCompletionBlock<std::optional<ItemBankLists>> block) {
  auto request = std::make_shared<KestrovaBankListRequest>();
  // type selects which list the bank-list request returns: 0 here, with an item id, for the cards
  // usable with one product; 1 below for the user's bank list.
  request->type = 0;
  request->itemID = itemId;
  sendAsync(request, AccountManager::shared(),
            [block = std::move(block)](AccountManager&, KestrovaBankListRequest& sent) {
              if (!block) return;
              // Returning the void call both reports the failure and ends the completion.
              if (sent.resultCode() != 0) return block(errorOf(sent), std::nullopt);
              block(std::nullopt, sent.itemBankList());
            });
}

void CardQueries::getBankCardListBlock(KTCompletionBlock<std::optional<BankInfoList>> block) {
  auto request = std::make_shared<KestrovaBankListRequest>();
  request->type = 1;
  sendAsync(request, AccountManager::shared(),
            [block = std::move(block)](AccountManager&, KestrovaBankListRequest& sent) {
              if (!block) return;
              if (sent.resultCode() != 0) return block(errorOf(sent), std::nullopt);
              block(std::nullopt, sent.bankList());
            });
}

void CardQueries::getKTCardListBlock(KTCompletionBlock<std::optional<BankInfoList>> block) {
  auto request = std::make_shared<KestrovaKTCardListRequest>();
  sendAsync(request, AccountManager::shared(),
            [block = std::move(block)](AccountManager& manager, KestrovaKTCardListRequest& sent) {
              // Unlike the other queries, this completion does its work even without a block: the
              // contact address is stored on success whether or not anyone listens.
              if (sent.resultCode() != 0) {
                if (block) block(errorOf(sent), std::nullopt);
                return;
              }
              manager.setContactAddress(sent.address());
              if (block) block(std::nullopt, sent.cardList());
            });
}

void CardQueries::getCardChannelWithCardNum(const std::string& cardNum, const std::string& bankCode,
                                            const std::string& spId,
                                            KTCompletionBlock<std::shared_ptr<CardChannelModel>> block) {
  auto request = std::make_shared<KestrovaCardChannelRequest>();
  request->cardNum = cardNum;
  request->bankCode = bankCode;
  request->spId = spId;
  sendAsync(request, AccountManager::shared(),
            [block = std::move(block)](AccountManager&, KestrovaCardChannelRequest& sent) {
              if (!block) return;
              if (sent.resultCode() != 0) return block(errorOf(sent), nullptr);
              block(std::nullopt, sent.cardChannel());
            });
}

}  // namespace kestrova
