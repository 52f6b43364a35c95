/*
 * Sends the account income-history request as a background task and hands its answer to the
 * caller's block in the reply. Type 2 asks for one product and type 1 for all holdings. A
 * successful answer's history is padded to `dayCount` days before it is passed on.
 */
#include "trading/IncomeHistory.h"

#include "api/TradingRequests.h"
#include "kit/dispatch/TaskAndReply.h"

namespace kestrova {

void IncomeHistory::getFinanceEveryDayProfitWithItemId(const std::optional<std::string>& itemId, int32_t dayCount,
                                                       KTCompletionBlock<std::shared_ptr<HistoryIncome>> block) {
  // The account manager owns the exchange: an answer after it is gone is dropped.
  kit::postTaskAndReply(
      std::weak_ptr<AccountManager>(AccountManager::shared()),
      [itemId, dayCount] {
        auto request = std::make_shared<KestrovaAccountHistoryIncomeRequest>();
        request->type = itemId ? 2 : 1;
        request->dayCount = dayCount;
        if (itemId) request->itemID = *itemId;
        request->sendHttpRequest();
        return request;
      },
      [dayCount, block = std::move(block)](std::shared_ptr<KestrovaAccountHistoryIncomeRequest> request) {
        // With no block to answer, the answer is not read at all.
        if (!block) return;
        // The session check and answer scope come before any field is read.
        request->dropIfSessionEnded();
        const AnswerScope scope(*request);
        if (request->resultCode() != KTResultCodeSuccess) {
          // The error carries the request's message and result code with an empty third field.
          block(kit::Error{request->retMsg(), request->resultCode(), ""}, nullptr);
          return;
        }
        auto history = request->historyIncome();
        // Only a present history is filled; a missing one reaches the block as null with no error.
        if (history) history->fillDaySeries(dayCount);
        block(std::nullopt, history);
      });
}

}  // namespace kestrova
