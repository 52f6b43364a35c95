#pragma once
// The online policy confirmation of insurance purchases: which purchases of a product still await
// it (with the product's policy declaration), the confirmation itself, and a policy document's
// address. Each operation returns at once, sends on the global queue and answers on the main queue;
// an empty block is allowed and skipped.

#include <memory>
#include <string>

#include "api/InsuranceRecords.h"
#include "session/AccountManager.h"

namespace kestrova {

class InsuranceBillManager {
 public:
  static InsuranceBillManager& sharedManager();

  // The purchase list, then the product's policy file. A failed list gives its error; a failed
  // policy file gives no error and no info.
  void getBillConfirmInfoWithItemId(const std::string& itemId, KTCompletionBlock<std::shared_ptr<BillConfirmInfo>> block);
  void confirmBillWithItemId(const std::string& itemId, KTCompletionBlock<std::nullptr_t> block);
  void getInsuranceURLWithOrderId(const std::string& orderId, KTCompletionBlock<std::optional<std::string>> block);

 private:
  InsuranceBillManager() = default;
};

}  // namespace kestrova
