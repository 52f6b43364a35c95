#include "trading/TransationManager.h"

#include <utility>

#include "cards/SafePay.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Localized.h"

namespace kestrova {

TransationManager& TransationManager::sharedManager() {
  // Lives for the whole process: polls in flight at exit may still reach it.
  static auto* manager = new TransationManager();
  return *manager;
}

// --- Fund orders ---------------------------------------------------------------------------------

namespace {

// The card, password and amount of a pay or sell; secrets are encrypted here, off the main thread.
template <class Request>
void fillPayFields(Request& request, const std::string& itemId, int64_t amountFen,
                   const BankInfoItem& bankInfo, const std::string& password) {
  request.itemID = itemId;
  request.amuont = TransationManager::amountParameter(amountFen);
  request.bankCode = bankInfo.bankCode;
  request.accountNumber = SafePay::safePayEncrypt(bankInfo.accountNumber).value_or("");
  request.payPassword = SafePay::safePayEncrypt(password).value_or("");
  request.paykey = SafePay::safePayGetPW().value_or("");
}

// After a pay or sell answered: follows the order in a window of its own, or reports the failure.
template <class Request>
void followOrder(Request& sent, int32_t serviceType, const TransationManager::OrderStateBlock& block,
                 const TransationManager::OrderAcceptedBlock& accepted) {
  kit::requireMainThread("an order is followed from the main thread");
  // Answered after its session ended: nothing is accepted or followed for the user who left.
  sent.dropIfSessionEnded();
  const AnswerScope scope(sent);
  if (sent.resultCode() != 0) {
    if (block) block(sent.resultError(-static_cast<long>(sent.resultCode())), nullptr);
    return;
  }
  if (accepted) accepted();
  auto state = std::make_shared<KestrovaTransactionStateRequest>();
  // The follow-up belongs to the order's session, not to whoever is logged in when it goes out.
  state->setSessionMark(sent.sessionMark());
  state->serviceType = serviceType;
  const auto orderId = sent.orderID();
  if (!orderId || orderId->empty()) {
    // Paid, but nothing names the order to ask after: it is reported as still processing rather
    // than as a success that nobody confirmed.
    if (block) block(kit::Error{std::string(), KTResultCodeProcessing, std::string()}, state);
    return;
  }
  state->orderID = *orderId;
  pollRequest<KestrovaTransactionStateRequest>(
      state, PollingWindow::open(kOrderPollWindow),
      whileCode<KestrovaTransactionStateRequest>(KTResultCodeProcessing),
      [block](std::shared_ptr<KestrovaTransactionStateRequest> answered) {
        if (!block) return;
        if (answered->resultCode() != 0) return block(answered->resultError(), answered);
        block(std::nullopt, answered);
      });
}

}  // namespace

std::string TransationManager::amountParameter(int64_t amountFen) { return std::to_string(amountFen); }

void TransationManager::buyItemId(const std::string& itemId, int64_t amountFen, const BankInfoItem& bankInfo,
                                  const std::string& pass, OrderStateBlock block,
                                  OrderAcceptedBlock accepted) {
  // The order belongs to the session of the tap, however late the worker makes it.
  kit::globalQueue().async(inCurrentSession(
      [itemId, amountFen, bankInfo, pass, block = std::move(block), accepted = std::move(accepted)] {
        auto request = std::make_shared<KestrovaPayRequest>();
        fillPayFields(*request, itemId, amountFen, bankInfo, pass);
        request->sendHttpRequest();
        kit::mainQueue().async([request, block, accepted] { followOrder(*request, 1, block, accepted); });
      }));
}

void TransationManager::sellItemId(const std::string& itemId, int64_t amountFen, const BankInfoItem& bankInfo,
                                   const std::string& password, const std::string& channelId,
                                   int32_t serviceType, OrderStateBlock block, OrderAcceptedBlock accepted) {
  kit::globalQueue().async(inCurrentSession([itemId, amountFen, bankInfo, password, channelId, serviceType,
                                             block = std::move(block), accepted = std::move(accepted)] {
    auto request = std::make_shared<KestrovaSellRequest>();
    fillPayFields(*request, itemId, amountFen, bankInfo, password);
    request->bankFromCode = channelId;
    request->bankProvinceName = bankInfo.bankProvinceCode;
    request->bankCityName = bankInfo.bankCityCode;
    request->serviceType = serviceType;
    request->sendHttpRequest();
    kit::mainQueue().async([request, block, accepted] { followOrder(*request, 2, block, accepted); });
  }));
}

void TransationManager::getTransationTipsWithItemId(const std::string& itemId,
                                                    KTCompletionBlock<std::shared_ptr<TipsItem>> block) {
  auto request = std::make_shared<KestrovaTipsRequest>();
  request->itemId = itemId;
  kit::globalQueue().async([request, block = std::move(block)] {
    request->sendHttpRequest();
    kit::mainQueue().async([request, block] {
      if (!block) return;
      request->dropIfSessionEnded();
      const AnswerScope scope(*request);
      if (request->resultCode() != 0) return block(request->resultError(), nullptr);
      block(std::nullopt, request->tipsItem());
    });
  });
}

void TransationManager::getTransationTimeWithItemId(const std::string& itemId,
                                                    KTCompletionBlock<std::shared_ptr<SellTime>> block) {
  kit::globalQueue().async([itemId, block = std::move(block)] {
    auto request = std::make_shared<KestrovaSellTimeRequest>();
    request->itemId = itemId;
    auto time = std::make_shared<SellTime>();
    auto ask = [&](int32_t type, const char* fallbackKey) {
      request->type = type;
      request->sendHttpRequest();
      auto confirm = request->resultCode() == 0 ? request->confirmTime() : std::nullopt;
      return confirm && !confirm->empty() ? *confirm : kit::localizedString(fallbackKey);
    };
    time->quickTime = ask(1, "sell_sencond_current_string");
    time->normalTime = ask(2, "sell_sencond_next_day_string");
    kit::mainQueue().async([time, block] {
      if (block) block(std::nullopt, time);
    });
  });
}

}  // namespace kestrova
