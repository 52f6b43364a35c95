#pragma once
// The holding of one product, asked of the service each time (nothing is kept): (none, the
// holding) — null when the answer carried no dictionary — or (error with the server's message and
// the plain result code, null). The block runs on the main queue.

#include <memory>
#include <string>

#include "api/TradingRecords.h"
#include "session/AccountManager.h"

namespace kestrova {

void getItemAssetWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<ItemAsset>> block);

}  // namespace kestrova
