// The trade manager's crowdfunding orders: create (after an optional delay), update, pay and follow.
#include <chrono>
#include <utility>

#include "api/AnswerReading.h"
#include "kit/dispatch/Dispatch.h"
#include "trading/TransationManager.h"

namespace kestrova {

namespace {

// The order's state as the service wrote it (the check request folds it into three values).
int64_t serviceOrderState(const KTCrowfundCheckRequest& request) {
  // No answer, or an answer that is not a JSON object, reads as -1. stillOpen treats that as final
  // and the buy result reports it as unsettled.
  const auto& answer = request.resultDictionary();
  if (!answer || !answer->is_object()) return -1;
  return safeInteger(*answer, "order_status");
}

// Waiting for payment (1) and in process (2) are asked again; anything else is an answer.
bool stillOpen(const KTCrowfundCheckRequest& request) {
  // A failed check ends the polling at once, and the block then reports that failure.
  if (request.resultCode() != 0) return false;
  const int64_t state = serviceOrderState(request);
  return state == 1 || state == 2;
}

}  // namespace

// The block is checked only after the request has been sent, so a null block still creates the
// order.
void TransationManager::createOrder(std::shared_ptr<OrderModel> order, int32_t delaySeconds,
                                    KTCompletionBlock<std::shared_ptr<OrderModel>> block) {
  auto request = std::make_shared<KTCrowfundCreateOrderRequest>();
  request->requestOrder = std::move(order);
  // send owns the request and the block. It runs the network call on the global queue and hops
  // back to the main queue for the block, so the delayed and immediate paths answer the same way.
  auto send = [request, block = std::move(block)]() mutable {
    kit::globalQueue().async([request, block = std::move(block)]() mutable {
      request->sendHttpRequest();
      kit::mainQueue().async([request, block = std::move(block)] {
        if (!block) return;
        request->dropIfSessionEnded();
        const AnswerScope scope(*request);
        if (request->resultCode() != 0) {
          block(request->resultError(), nullptr);
          return;
        }
        block(std::nullopt, request->createdOrder());
      });
    });
  };
  // The delay runs on the clock, never blocking a thread, so a busy service is asked again later.
  if (delaySeconds > 0) {
    // send is moved into the timer, which keeps the request and block alive until the timer fires.
    kit::dispatchAfter(std::chrono::seconds(delaySeconds), kit::globalQueue(), std::move(send));
  } else {
    // A delay of zero or less sends right away.
    send();
  }
}

void TransationManager::updateOrder(std::shared_ptr<OrderModel> order,
                                    KTCompletionBlock<std::shared_ptr<OrderModel>> block) {
  auto request = std::make_shared<KTCrowfundUpdateOrderRequest>();
  request->order = order;
  kit::globalQueue().async([request, order, block = std::move(block)]() mutable {
    request->sendHttpRequest();
    kit::mainQueue().async([request, order, block = std::move(block)] {
      if (!block) return;
      request->dropIfSessionEnded();
      const AnswerScope scope(*request);
      if (request->resultCode() != 0) {
        // Update and pay pass the negated result code to resultError, while creation passes no
        // argument.
        block(request->resultError(-request->resultCode()), nullptr);
        return;
      }
      // Success hands back the order the caller passed in, not one read from the answer.
      block(std::nullopt, order);
    });
  });
}

void TransationManager::buyOrderId(const std::string& orderId, const std::string& bankCode,
                                   const std::string& accountNo, const std::string& password,
                                   const std::string& key,
                                   KTCompletionBlock<std::shared_ptr<KTCrowfundCheckRequest>> block) {
  auto pay = std::make_shared<KTCrowfundBuyRequest>();
  pay->orderId = orderId;
  pay->bankCode = bankCode;
  pay->accountNo = accountNo;
  pay->payPwd = password;
  pay->key = key;
  kit::globalQueue().async([pay, block = std::move(block)]() mutable {
    pay->sendHttpRequest();
    // mutable so that block can be moved into the polling callback.
    kit::mainQueue().async([pay, block = std::move(block)]() mutable {
      pay->dropIfSessionEnded();
      const AnswerScope scope(*pay);
      if (pay->resultCode() != 0) {
        // A failed payment never starts the check polling.
        if (block) block(pay->resultError(-pay->resultCode()), nullptr);
        return;
      }
      // This order's own window: another order paid meanwhile neither ends it nor is ended by it.
      auto check = std::make_shared<KTCrowfundCheckRequest>();
      // The check copies the payment's session mark and order id.
      check->setSessionMark(pay->sessionMark());
      check->orderId = pay->orderId;
      // Polling continues while stillOpen holds, that is, for states 1 and 2 with a zero result
      // code.
      pollRequest<KTCrowfundCheckRequest>(
          check, PollingWindow::open(kOrderPollWindow),
          [](const KTCrowfundCheckRequest& r) { return stillOpen(r); },
          [block = std::move(block)](std::shared_ptr<KTCrowfundCheckRequest> r) {
            if (!block) return;
            if (r->resultCode() != 0) {
              block(r->resultError(), r);
              return;
            }
            const int64_t state = serviceOrderState(*r);
            // States 3 and 6 count as paid: the block gets no error, plus the check request for
            // details.
            if (state == 3 || state == 6) {
              block(std::nullopt, r);
            } else if (state == 4 || state == 7) {
              // States 4 and 7 are failures; the service's order description fills both text
              // fields of the error.
              block(kit::Error{r->orderDesc(), kCrowdfundOrderFailed, r->orderDesc()}, r);
            } else {
              // Every other state is reported as unsettled. That includes -1 for an unreadable
              // answer, and 1 or 2 if the order is still open when it reaches here.
              block(kit::Error{r->orderDesc(), kCrowdfundOrderUnsettled, r->orderDesc()}, r);
            }
          });
    });
  });
}

}  // namespace kestrova
