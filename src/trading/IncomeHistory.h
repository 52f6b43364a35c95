#pragma once
// The daily income history of all holdings or of one product as a gap-free series of days ending
// today: the account's income-history query that the charts ask.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/TradingRecords.h"
#include "session/AccountManager.h"

namespace kestrova {

class IncomeHistory {
 public:
  // Daily history of one product when `itemId` is given (an empty text still selects it, but sends
  // no product), else of all holdings; `dayCount` days ending today. The block runs on the main
  // queue with (none, the record with its series), (none, null) when the answer held no history,
  // or (error with the request's message and result code, null).
  static void getFinanceEveryDayProfitWithItemId(const std::optional<std::string>& itemId, int32_t dayCount,
                                                 KTCompletionBlock<std::shared_ptr<HistoryIncome>> block);
};

}  // namespace kestrova
