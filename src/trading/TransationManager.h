#pragma once
// The one service through which the app trades: fund buy and sell, the crowdfunding orders and
// the insurance orders. Every operation returns at once, sends its requests on the global queue
// and calls its block on the main queue. Paid orders are followed with pollRequest()
// (trading/OrderPolling.h), each in a window of its own.
//
// The operations of each kind of order are defined next to their screens:
// fund orders in trading/TransationManager.cpp, crowdfunding orders in
// crowdfund/TransationManagerCrowdfund.cpp, insurance orders in
// insurance/TransationManagerInsurance.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/AccountManager.h"
#include "api/CardRecords.h"
#include "api/CrowdFundRecords.h"
#include "api/CrowdFundRequests.h"
#include "api/InsuranceRecords.h"
#include "api/InsuranceRequests.h"
#include "api/TradingRecords.h"
#include "api/TradingRequests.h"
#include "trading/OrderPolling.h"

namespace kestrova {

class TransationManager {
 public:
  static TransationManager& sharedManager();

  // ----------------------------------------------------------------------------------------------
  // Fund orders
  // ----------------------------------------------------------------------------------------------
  // The outcome of a fund pay or sell: (none, the last state query) when the order succeeded;
  // (error, that query) when its state answered another code: the code itself, 60035 while the
  // order is still processing when its window closes, or when the pay answer named no order;
  // (error, null) when the pay or sell request itself failed: minus its code, the server's message
  // as the domain (-900000 without network).
  using OrderStateBlock = KTCompletionBlock<std::shared_ptr<KestrovaTransactionStateRequest>>;
  // Called (main queue) when the pay or sell request was accepted, before its order is followed.
  using OrderAcceptedBlock = std::function<void()>;

  // Buys `amountFen` (whole fen) of a fund with the card and the payment password as typed.
  void buyItemId(const std::string& itemId, int64_t amountFen, const BankInfoItem& bankInfo,
                 const std::string& pass, OrderStateBlock block, OrderAcceptedBlock accepted = nullptr);
  // Sells `amountFen` from the channel `channelId` to the card; serviceType 1 quick, 2 normal.
  void sellItemId(const std::string& itemId, int64_t amountFen, const BankInfoItem& bankInfo,
                  const std::string& password, const std::string& channelId, int32_t serviceType,
                  OrderStateBlock block, OrderAcceptedBlock accepted = nullptr);
  // The product's tip file: (none, tips) — tips null when the file is not JSON — or (error with
  // the plain code, null).
  void getTransationTipsWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<TipsItem>> block);
  // When the money of a quick and of a normal sell arrives; never fails: the localized defaults
  // stand in for times the service does not give.
  void getTransationTimeWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<SellTime>> block);

  // The "amount" of a pay or sell as sent: whole fen in decimal digits.
  static std::string amountParameter(int64_t amountFen);


  // ----------------------------------------------------------------------------------------------
  // Crowdfunding orders
  // ----------------------------------------------------------------------------------------------


  // ----------------------------------------------------------------------------------------------
  // Insurance orders
  // ----------------------------------------------------------------------------------------------


  // ----------------------------------------------------------------------------------------------

 private:
  TransationManager() = default;
};

}  // namespace kestrova
