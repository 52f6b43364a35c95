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

#include "api/CardRecords.h"
#include "api/CrowdFundRecords.h"
#include "api/CrowdFundRequests.h"
#include "api/InsuranceRecords.h"
#include "api/InsuranceRequests.h"
#include "api/TradingRecords.h"
#include "api/TradingRequests.h"
#include "session/AccountManager.h"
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
  // Creates the order after `delaySeconds` of the clock (the busy retries wait 5 and 10 s): the
  // block gets the same order with its id, state text, creation time and time left to pay, or an
  // error with the plain result code (406 with an empty message when the service is busy).
  void createOrder(std::shared_ptr<OrderModel> order, int32_t delaySeconds, KTCompletionBlock<std::shared_ptr<OrderModel>> block);
  // Sends the order's contact and delivery address; errors carry the negated result code.
  void updateOrder(std::shared_ptr<OrderModel> order, KTCompletionBlock<std::shared_ptr<OrderModel>> block);
  // Pays the order, then follows its state in a 30 s window of its own, asking at once and 5 s
  // after each answer while the service reports it waiting or in process. The block gets:
  //  - a refused payment: (error with the negated result code, none); no state is asked;
  //  - a failed state query: (error with the plain result code, the state request);
  //  - the order paid (service state 3 or 6): (none, the state request);
  //  - the order failed (state 4 or 7): (error with the service's state text, kCrowdfundOrderFailed);
  //  - still waiting when the window closed, or a state this client does not know:
  //    (error with the service's state text, kCrowdfundOrderUnsettled).
  void buyOrderId(const std::string& orderId, const std::string& bankCode, const std::string& accountNo,
                  const std::string& password, const std::string& key,
                  KTCompletionBlock<std::shared_ptr<KTCrowfundCheckRequest>> block);
  static constexpr int32_t kCrowdfundOrderUnsettled = 2;
  static constexpr int32_t kCrowdfundOrderFailed = 4;


  // ----------------------------------------------------------------------------------------------
  // Insurance orders
  // ----------------------------------------------------------------------------------------------
  // The insurance purchase chain: preview, the user's account at the insurer (opened on the spot
  // and followed for 30 s), the payment (sent again for 30 s while the insurer answers 41017) and
  // the transaction state (followed for 90 s). Each step's window belongs to its order alone.
  // Errors carry the service's message and its result code; payment failures before the state
  // check carry the code negated, so the buy screen can tell them from state-check outcomes.

  // The preview of an order of `itemId` paid with the card `accountNum`.
  void getInsuranceOrder(const std::string& itemId, const std::string& accountNum,
                         KTCompletionBlock<std::shared_ptr<InsuranceOrderModel>> block);
  // (none, null) when the account at insurer `spId` exists or was opened for `order`.
  void checkInsuranceAccount(std::shared_ptr<InsuranceTransationOrder> order, const std::string& spId,
                             KTCompletionBlock<std::nullptr_t> block);
  void openInsuranceAccount(std::shared_ptr<InsuranceTransationOrder> order, const std::string& spId,
                            KTCompletionBlock<std::nullptr_t> block);
  void checkLoopAccount(const std::string& spId, KTCompletionBlock<std::nullptr_t> block);
  // Pays `order` and follows it. The result is the state-check request (read the filled order
  // through its resultOrder()), the pay request after a failed resend loop, or null.
  void buyInsuranceOrder(std::shared_ptr<InsuranceTransationOrder> order,
                         KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block);
  void doLoopPayInsuranceBuy(std::shared_ptr<InsuranceTransationOrder> order,
                             KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block);
  void doCheckInsuranceBuy(std::shared_ptr<InsuranceTransationOrder> order,
                           KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block);
  // The fixed text of a failed account opening, ending with the service hotline (a setting).
  static std::string insuranceAccountFailedMessage();


  // ----------------------------------------------------------------------------------------------

 private:
  TransationManager() = default;
};

}  // namespace kestrova
