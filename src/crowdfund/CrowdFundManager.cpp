/*
 * Each read builds one typed request, fills its fields and hands it to sendAndRead with the
 * caller's block and a reader that pulls the result out of the answered request. Only the holdings
 * reader touches manager state, storing the reported total. Only the transaction read checks its
 * input before sending.
 */
#include "crowdfund/CrowdFundManager.h"

#include <utility>

#include "api/CrowdFundRequests.h"
#include "kit/dispatch/Dispatch.h"

namespace kestrova {

namespace {

// Both element reads carry the same three identifiers, so one template fills them for either
// request type.
template <class Request>
std::shared_ptr<Request> elementRequest(const std::string& orderId, const std::string& elementId,
                                        const std::string& projectCode) {
  auto request = std::make_shared<Request>();
  request->orderId = orderId;
  request->elementId = elementId;
  request->projectCode = projectCode;
  return request;
}

}  // namespace

CrowdFundManager& CrowdFundManager::sharedManager() {
  // Lives for the whole process: blocks in flight at exit may still reach it.
  static auto* manager = new CrowdFundManager();
  return *manager;
}

void CrowdFundManager::getProjectListWithPage(int32_t page, KTCompletionBlock<std::optional<ProjectList>> block) {
  auto request = std::make_shared<KTCrowdFundProjectListRequest>();
  request->pageNum = page;
  // No page size is set here, unlike the holdings read.
  sendAndRead(request, std::move(block), [](KTCrowdFundProjectListRequest& r) { return r.projectListArray(); });
}

void CrowdFundManager::getProjectDetailWithProject(std::shared_ptr<CrowdFundProject> project,
                                                   KTCompletionBlock<std::shared_ptr<CrowdFundProject>> block) {
  auto request = std::make_shared<KTCrowdFundProjectDetailRequest>();
  request->project = std::move(project);
  sendAndRead(request, std::move(block), [](KTCrowdFundProjectDetailRequest& r) { return r.resultProject(); });
}

void CrowdFundManager::getAssetListWithPage(int32_t page, KTCompletionBlock<std::optional<AssetList>> block) {
  auto request = std::make_shared<KTCrowdFundAssetListRequest>();
  request->pageNum = page;
  // Holdings pages are fixed at 10 rows.
  request->countPerPage = 10;
  // The block is given this reader's result, so the total is already stored when the block runs
  // and can read assetTotalCount().
  sendAndRead(request, std::move(block), [this](KTCrowdFundAssetListRequest& r) {
    // The total lets the list know there are pages past this one.
    assetTotalCount_ = r.totalCount();
    return r.assetArray();
  });
}

void CrowdFundManager::getTransactionDetailWithId(const std::string& orderId,
                                                  KTCompletionBlock<std::shared_ptr<OrderModel>> block) {
  // Without a block, nothing is sent at all.
  if (!block) return;
  if (orderId.empty()) {
    // An empty id still answers asynchronously on the main queue, with no error and a null order,
    // never synchronously inside the call.
    kit::mainQueue().async([block = std::move(block)] { block(std::nullopt, nullptr); });
    return;
  }
  auto request = std::make_shared<KTCrowdFundTransactionDetailRequest>();
  request->orderId = orderId;
  sendAndRead(request, std::move(block), [](KTCrowdFundTransactionDetailRequest& r) { return r.responseOrder(); });
}

void CrowdFundManager::getElementDetailWithId(const std::string& orderId, const std::string& elementId,
                                              const std::string& projectCode,
                                              KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block) {
  sendAndRead(elementRequest<KTCrowdFundElementDetailRequest>(orderId, elementId, projectCode), std::move(block),
           [](KTCrowdFundElementDetailRequest& r) { return r.responseElement(); });
}

void CrowdFundManager::getBonusDetailWithId(const std::string& orderId, const std::string& elementId,
                                            const std::string& projectCode,
                                            KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block) {
  sendAndRead(elementRequest<KTCrowdFundBonusDetailRequest>(orderId, elementId, projectCode), std::move(block),
           [](KTCrowdFundBonusDetailRequest& r) { return r.responseElement(); });
}

}  // namespace kestrova
