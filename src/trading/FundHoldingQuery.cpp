/*
 * Sends one item-asset request for a product and passes the holding parsed from the answer to the
 * block through sendAndRead.
 */
#include "trading/FundHoldingQuery.h"

#include "api/TradingRequests.h"
#include "kit/dispatch/Dispatch.h"

namespace kestrova {

void getItemAssetWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<ItemAsset>> block) {
  auto request = std::make_shared<KestrovaItemAssetRequest>();
  request->itemId = itemId;
  sendAndRead(request, std::move(block), [](KestrovaItemAssetRequest& sent) { return sent.itemAsset(); });
}

}  // namespace kestrova
