/*
 * Sends the crowdfunding reads. Each public method builds one typed request, fills its page, id or
 * project fields, and hands it to sendAndRead with a lambda that pulls the typed result out of the
 * answered request. Two templates share one body among request types whose fields and result
 * accessors match: one for the right-detail reads, one for the project list reads. The manager is
 * created once and never destroyed. The only state it keeps is the holdings total, which the
 * asset-list extractor writes.
 */
#include "products/CrowdFundManager.h"

#include <utility>

#include "api/CrowdFundRequests.h"
#include "kit/dispatch/Dispatch.h"

namespace kestrova {

namespace {

// Sends `request` and answers `block` as every read does; a read nobody waits for is still sent.
template <class Request, class Result, class Read>
void readAndAnswer(std::shared_ptr<Request> request, KTCompletionBlock<Result> block, Read read) {
  // sendAndRead always gets a callable block: a missing one becomes a no-op, so the request is
  // still sent and its answer dropped.
  if (!block) block = [](const std::optional<kit::Error>&, Result) {};
  sendAndRead(std::move(request), std::move(block), std::move(read));
}

}  // namespace

// Shared body of the goods-right and badge detail reads. Any Request used here needs orderId,
// elementId and projectCode fields, and a responseElement() whose result converts to
// std::shared_ptr<CrowdFundElement>.
template <class Request>
void CrowdFundManager::getElementDetailWithId(const std::string& orderId, const std::string& elementId,
                                              const std::string& projectCode,
                                              KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block) {
  auto request = std::make_shared<Request>();
  request->orderId = orderId;
  request->elementId = elementId;
  request->projectCode = projectCode;
  readAndAnswer(request, std::move(block), [](Request& r) { return r.responseElement(); });
}

// The block's result type is whatever Request::dataArray returns, so each list request must yield
// exactly the list type its public wrapper takes. For example,
// KTCrowdFundBuyDetailListRequest::dataArray must return std::optional<BuyDetailList>, or the
// wrapper below does not compile.
template <class Request>
void CrowdFundManager::getProjectDataListWithRequestClass(
    const std::string& projectId, int32_t page,
    KTCompletionBlock<typename std::invoke_result_t<decltype(&Request::dataArray), Request&>> block) {
  auto request = std::make_shared<Request>();
  request->pageNum = page;
  request->projectId = projectId;
  readAndAnswer(request, std::move(block), [](Request& r) { return r.dataArray(); });
}

void CrowdFundManager::getProjectBonusListWithId(const std::string& projectId, int32_t page,
                                                 KTCompletionBlock<std::optional<ElementList>> block) {
  getProjectDataListWithRequestClass<KTCrowdFundBonusListRequest>(projectId, page, std::move(block));
}

void CrowdFundManager::getProjectElementListWithId(const std::string& projectId, int32_t page,
                                                   KTCompletionBlock<std::optional<ElementList>> block) {
  getProjectDataListWithRequestClass<KTCrowdFundElementListRequest>(projectId, page, std::move(block));
}

void CrowdFundManager::getProjectBuyDetailListWithId(const std::string& projectId, int32_t page,
                                                     KTCompletionBlock<std::optional<BuyDetailList>> block) {
  getProjectDataListWithRequestClass<KTCrowdFundBuyDetailListRequest>(projectId, page, std::move(block));
}

CrowdFundManager& CrowdFundManager::sharedManager() {
  // Lives for the whole process: blocks in flight at exit may still reach it.
  static auto* manager = new CrowdFundManager();
  return *manager;
}

void CrowdFundManager::getProjectListWithPage(int32_t page,
                                              KTCompletionBlock<std::optional<ProjectList>> block) {
  // Only the page is set; countPerPage stays whatever the request type gives it.
  auto request = std::make_shared<KTCrowdFundProjectListRequest>();
  request->pageNum = page;
  readAndAnswer(request, std::move(block),
                [](KTCrowdFundProjectListRequest& r) { return r.projectListArray(); });
}

void CrowdFundManager::getProjectDetailWithProject(
    std::shared_ptr<CrowdFundProject> project, KTCompletionBlock<std::shared_ptr<CrowdFundProject>> block) {
  auto request = std::make_shared<KTCrowdFundProjectDetailRequest>();
  request->project = std::move(project);
  readAndAnswer(request, std::move(block),
                [](KTCrowdFundProjectDetailRequest& r) { return r.resultProject(); });
}

void CrowdFundManager::getAssetListWithPage(int32_t page, KTCompletionBlock<std::optional<AssetList>> block) {
  auto request = std::make_shared<KTCrowdFundAssetListRequest>();
  request->pageNum = page;
  // This read fixes 10 rows per page. The project list leaves the size to its request type.
  request->countPerPage = 10;
  // The extractor captures this, which stays valid because the shared manager is never deleted.
  // Each time sendAndRead calls it, it records the answer's total before handing back the rows.
  readAndAnswer(request, std::move(block), [this](KTCrowdFundAssetListRequest& r) {
    // The total lets the list know there are pages past this one.
    assetTotalCount_ = r.totalCount();
    return r.assetArray();
  });
}

void CrowdFundManager::getTransactionDetailWithId(const std::string& orderId,
                                                  KTCompletionBlock<std::shared_ptr<OrderModel>> block) {
  // An empty id never reaches the service. A block that was given is still answered later on the
  // main queue, with no error and no order, so it never runs before this method returns.
  if (orderId.empty()) {
    if (block) kit::mainQueue().async([block = std::move(block)] { block(std::nullopt, nullptr); });
    return;
  }
  auto request = std::make_shared<KTCrowdFundTransactionDetailRequest>();
  request->orderId = orderId;
  readAndAnswer(request, std::move(block),
                [](KTCrowdFundTransactionDetailRequest& r) { return r.responseOrder(); });
}

void CrowdFundManager::getElementDetailWithId(const std::string& orderId, const std::string& elementId,
                                              const std::string& projectCode,
                                              KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block) {
  // The goods right uses KTCrowdFundElementDetailRequest; the badge read below differs only in
  // KTCrowdFundBonusDetailRequest.
  getElementDetailWithId<KTCrowdFundElementDetailRequest>(orderId, elementId, projectCode, std::move(block));
}

void CrowdFundManager::getBonusDetailWithId(const std::string& orderId, const std::string& elementId,
                                            const std::string& projectCode,
                                            KTCompletionBlock<std::shared_ptr<CrowdFundElement>> block) {
  getElementDetailWithId<KTCrowdFundBonusDetailRequest>(orderId, elementId, projectCode, std::move(block));
}

}  // namespace kestrova
