/*
 * Fetches the cards usable for a product through a bank-list request of type 0, and tells whether
 * the loaded catalogue marks a product as bank or insurance.
 */
#include "trading/FundCardList.h"

#include "api/CardRequests.h"
#include "kit/dispatch/Dispatch.h"
#include "products/FinanceManager.h"

namespace kestrova {

void getFundCardList(const std::string& itemId, KTCompletionBlock<std::optional<FundCards>> block) {
  auto request = std::make_shared<KestrovaBankListRequest>();
  request->type = 0;
  request->itemID = itemId;
  sendAndRead(request, std::move(block), [](KestrovaBankListRequest& sent) -> std::optional<FundCards> {
    FundCards cards;
    // Only the first product entry is read. A missing list, an empty list, a null first entry or a
    // missing card list all give an empty set.
    if (auto lists = sent.itemBankList(); lists && !lists->empty() && lists->front()) {
      cards = lists->front()->bankInfoList.value_or(FundCards{});
    }
    return cards;
  });
}

bool isBankOrInsuranceProduct(const std::string& itemId) {
  const auto& products = FinanceManager::sharedManager().financeDic();
  if (!products) return false;
  const auto found = products->find(itemId);
  return found != products->end() && found->second && found->second->isBankOrInsurance();
}

}  // namespace kestrova
