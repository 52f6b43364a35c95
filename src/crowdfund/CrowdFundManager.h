#pragma once
// The crowdfunding reads: project pages, one project with its packages, the user's holdings, one
// order and one right. Each read returns at once, sends its request on the global queue and gives
// the block (error, result) on the main queue; nothing is kept but the holdings' total.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AccountManager.h"
#include "api/CrowdFundRecords.h"
#include "crowdfund/CrowdfundNotifications.h"  // the notices other screens observe

namespace kestrova {

class CrowdFundManager {
 public:
  using ProjectList = std::vector<std::shared_ptr<CrowdFundProject>>;
  using AssetList = std::vector<std::shared_ptr<CrowdFundProjectAsset>>;

  static CrowdFundManager& sharedManager();

  // One page (10 projects) of the project list; no list when the answer holds none.
  void getProjectListWithPage(int32_t page, KTCompletionBlock<std::optional<ProjectList>> block);
  // The project with its packages; the project asked for, without packages, when the answer
  // holds none.
  void getProjectDetailWithProject(std::shared_ptr<CrowdFundProject> project,
                                   KTCompletionBlock<std::shared_ptr<CrowdFundProject>> block);
  // One page (10) of the user's holdings. A successful page also updates assetTotalCount().
  void getAssetListWithPage(int32_t page, KTCompletionBlock<std::optional<AssetList>> block);
  // One order. An absent or empty id sends nothing: the block gets neither an error nor an order.
  void getTransactionDetailWithId(const std::string& orderId, KTCompletionBlock<std::shared_ptr<OrderModel>> block);
  // One goods right, and one producer badge, of an order.
  void getElementDetailWithId(const std::string& orderId, const std::string& elementId,
                              const std::string& projectCode, KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block);
  void getBonusDetailWithId(const std::string& orderId, const std::string& elementId, const std::string& projectCode,
                            KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block);

  // The number of holdings the service reported with the last holdings page (0 before any);
  // main thread.
  int32_t assetTotalCount() const { return assetTotalCount_; }
  void resetForTesting() { assetTotalCount_ = 0; }

 private:
  CrowdFundManager() = default;
  int32_t assetTotalCount_ = 0;
};

}  // namespace kestrova
