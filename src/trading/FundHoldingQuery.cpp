#include "trading/FundHoldingQuery.h"

#include "api/TradingRequests.h"
#include "kit/dispatch/Dispatch.h"

namespace kestrova {

void getItemAssetWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<ItemAsset>> block) {
  auto request = std::make_shared<KestrovaItemAssetRequest>();
  request->itemId = itemId;
  kit::globalQueue().async([request, block = std::move(block)] {
    request->sendHttpRequest();
    kit::mainQueue().async([request, block] {
      if (!block) return;
      if (request->resultCode() != 0) {
        const std::string message = request->retMsg();
        return block(kit::Error{message, request->resultCode(), message}, nullptr);
      }
      block(std::nullopt, request->itemAsset());
    });
  });
}

}  // namespace kestrova
