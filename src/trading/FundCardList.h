#pragma once
// The cards usable for a product, as the buy form and the sell confirmation ask for them: (none,
// the cards of the answer's first product entry — empty when there are none) or (error, none).
// The block runs on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "session/AccountManager.h"

namespace kestrova {

using FundCards = std::vector<std::shared_ptr<BankInfoItem>>;

void getFundCardList(const std::string& itemId, KTCompletionBlock<std::optional<FundCards>> block);

// Whether the loaded catalogue names the product a bank or insurance product; an unknown product
// counts as a fund.
bool isBankOrInsuranceProduct(const std::string& itemId);

}  // namespace kestrova
