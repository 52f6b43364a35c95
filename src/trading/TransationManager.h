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
