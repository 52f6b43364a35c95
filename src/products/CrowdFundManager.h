#pragma once
// The crowdfunding reads: project pages, one project with its packages, the user's holdings, one
// order, one right, and a project's rights, badges and transactions by page. Each read returns at
// once, sends its request on the global queue and gives the block (error, result) on the main
// queue; a read given no block is still sent. Nothing is kept but the holdings' total.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "api/CrowdFundRequests.h"
#include "products/CrowdfundNotifications.h"  // the notices other screens observe
#include "session/AccountManager.h"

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
  // The body the two right reads share: `Request` is the goods or the badge detail request.
  template <class Request>
  void getElementDetailWithId(const std::string& orderId, const std::string& elementId,
                              const std::string& projectCode,
                              KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block);

  using ElementList = std::vector<std::shared_ptr<CrowdFundElement>>;
  using BuyDetailList = std::vector<std::shared_ptr<CrowdFundBuyDetail>>;
  // One page of a project's producer badges, of all its rights, and of its transactions.
  void getProjectBonusListWithId(const std::string& projectId, int32_t page,
                                 KTCompletionBlock<std::optional<ElementList>> block);
  void getProjectElementListWithId(const std::string& projectId, int32_t page,
                                   KTCompletionBlock<std::optional<ElementList>> block);
  void getProjectBuyDetailListWithId(const std::string& projectId, int32_t page,
                                     KTCompletionBlock<std::optional<BuyDetailList>> block);
  // The body the three list reads share: sets the page and the project, sends, answers the list.
  template <class Request>
  void getProjectDataListWithRequestClass(
      const std::string& projectId, int32_t page,
      KTCompletionBlock<typename std::invoke_result_t<decltype(&Request::dataArray), Request&>> block);

  // The number of holdings the service reported with the last holdings page (0 before any);
  // main thread.
  int32_t assetTotalCount() const { return assetTotalCount_; }
  void resetForTesting() { assetTotalCount_ = 0; }

 private:
  CrowdFundManager() = default;
  int32_t assetTotalCount_ = 0;
};

}  // namespace kestrova
