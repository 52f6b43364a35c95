/*
 * Runs the insurance bill requests off the main thread and delivers their results on it. Each
 * public method builds its requests, sends them one after another inside onWorker's work step, and
 * turns their result codes into the block's error or value in the reply step.
 */
#include "insurance/InsuranceBillManager.h"

#include <memory>
#include <vector>

#include "api/InsuranceRequests.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"

namespace kestrova {

namespace {


// Runs `work` on the global queue and `reply` on the main queue, in the session of the requests
// `work` sends: an answer of an ended session is dropped, and nothing the reply starts goes out for
// whoever has logged in since.
void onWorker(std::vector<std::shared_ptr<KestrovaRequest>> asked, std::function<void()> work,
              std::function<void()> reply) {
  // work runs on the global queue and reply is queued on the main queue only after work returns,
  // so the reply always sees finished requests.
  kit::globalQueue().async([asked = std::move(asked), work = std::move(work), reply = std::move(reply)]() mutable {
    work();
    kit::mainQueue().async([asked = std::move(asked), reply = std::move(reply)] {
      for (const auto& request : asked) request->dropIfSessionEnded();
      // asked must hold at least one request; each caller here passes one or two. The first
      // request's session scopes whatever the reply starts.
      const AnswerScope scope(*asked.front());
      reply();
    });
  });
}

}  // namespace

InsuranceBillManager& InsuranceBillManager::sharedManager() {
  // Allocated once and never deleted, so the reference stays valid even during static destruction.
  static auto* manager = new InsuranceBillManager();
  return *manager;
}

void InsuranceBillManager::getBillConfirmInfoWithItemId(const std::string& itemId,
                                                        KTCompletionBlock<std::shared_ptr<BillConfirmInfo>> block) {
  auto list = std::make_shared<KTGetBillConfirmItemArrayRequest>();
  auto policy = std::make_shared<KTGetBillConformInfoRequest>();
  list->itemId = itemId;
  policy->itemId = itemId;
  onWorker(
      {list, policy},
      [list, policy] {
        // The two requests are sent in turn on the same worker, so the policy request starts only
        // after the list request has finished.
        list->sendHttpRequest();
        policy->sendHttpRequest();
      },
      [list, policy, block] {
        if (!block) return;
        // A failed list ends here with its error, whatever the policy request returned.
        if (list->resultCode() != KTResultCodeSuccess) return block(list->resultError(), nullptr);
        auto info = policy->resultCode() == KTResultCodeSuccess ? policy->billConfirmInfo() : nullptr;
        // A list without a value leaves an empty item array, so the info never carries a stale
        // one.
        if (info) info->confirmItemArray = list->billConfirmItemArray().value_or(decltype(info->confirmItemArray){});
        block(std::nullopt, info);
      });
}

void InsuranceBillManager::confirmBillWithItemId(const std::string& itemId, KTCompletionBlock<std::nullptr_t> block) {
  auto request = std::make_shared<KTConfirmBillRequest>();
  request->itemId = itemId;
  onWorker({request}, [request] { request->sendHttpRequest(); },
           [request, block] {
             if (!block) return;
             // Success passes no error and nullptr, since the confirmation carries no data.
             if (request->resultCode() != KTResultCodeSuccess) return block(request->resultError(), nullptr);
             block(std::nullopt, nullptr);
           });
}

void InsuranceBillManager::getInsuranceURLWithOrderId(const std::string& orderId,
                                                      KTCompletionBlock<std::optional<std::string>> block) {
  auto request = std::make_shared<KTInsurancePolicyURLRequest>();
  request->orderId = orderId;
  onWorker({request}, [request] { request->sendHttpRequest(); },
           [request, block] {
             if (!block) return;
             if (request->resultCode() != KTResultCodeSuccess) return block(request->resultError(), std::nullopt);
             // On success the address is passed as returned, which may itself be none.
             block(std::nullopt, request->insuranceURL());
           });
}

}  // namespace kestrova
