// The insurance purchase chain of the trade manager. Every exchange runs on the global queue
// through pollRequest(); a step that is sent once gets a window that is already closed, so it is
// asked exactly once. Each polling step opens a window of its own order.
#include "insurance/InsuranceSettings.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "trading/TransationManager.h"

namespace kestrova {

namespace {

// The same message fills both the first and the third field of the error, with the result code
// between them.
kit::Error errorOf(const std::string& message, long code) { return kit::Error{message, code, message}; }

// Sends `request` once and hands it back on the main queue.
template <class Request>
void sendOnce(std::shared_ptr<Request> request, std::function<void(std::shared_ptr<Request>)> done) {
  // The retry predicate answers false for every reply, so whatever code comes back, including one
  // that a polling step would ask again about, is handed on as it is.
  pollRequest<Request>(
      std::move(request), PollingWindow::open(kit::Clock::Duration::zero()), [](const Request&) { return false; },
      std::move(done));
}

// These three codes mean the exchange itself failed rather than the server answering, so
// checkLoopAccount passes them on with the request's own error instead of the hotline message.
bool isTransportFailure(int32_t code) {
  return code == KTResultCodeNoNetwork || code == KTResultCodeHttpFailure || code == KTResultCodeBadResponse;
}

}  // namespace

// Built on each call from fixed text followed by the hotline that InsuranceSettings currently
// reports.
std::string TransationManager::insuranceAccountFailedMessage() {
  return "开户未成功，请联系客服：" + InsuranceSettings::serviceHotline();
}

void TransationManager::getInsuranceOrder(const std::string& itemId, const std::string& accountNum,
                                          KTCompletionBlock<std::shared_ptr<InsuranceOrderModel>> block) {
  // Only the entry points (this one, checkInsuranceAccount and buyInsuranceOrder) check the
  // thread; the later steps are called from the reply handlers.
  kit::requireMainThread("the insurance chain starts on the main thread");
  auto request = std::make_shared<KTInsuranceOrderRequest>();
  request->itemId = itemId;
  request->accountNum = accountNum;
  sendOnce<KTInsuranceOrderRequest>(request, [block](std::shared_ptr<KTInsuranceOrderRequest> r) {
    if (!block) return;
    // On failure the caller gets the request's own error and no order; block may be empty, in
    // which case the reply is dropped.
    if (r->resultCode() != KTResultCodeSuccess) return block(r->resultError(), nullptr);
    block(std::nullopt, r->insuranceOrder());
  });
}

void TransationManager::checkInsuranceAccount(std::shared_ptr<InsuranceTransationOrder> order,
                                              const std::string& spId, KTCompletionBlock<std::nullptr_t> block) {
  kit::requireMainThread("the insurance chain starts on the main thread");
  auto request = std::make_shared<KTQueryOpenAccountRequest>();
  request->sp_id = spId;
  sendOnce<KTQueryOpenAccountRequest>(request, [this, order, spId, block](std::shared_ptr<KTQueryOpenAccountRequest> r) {
    const int32_t code = r->resultCode();
    // Success means the account already exists, so the chain ends here without opening one.
    if (code == KTResultCodeSuccess) {
      if (block) block(std::nullopt, nullptr);
    } else if (code == 1) {
      openInsuranceAccount(order, spId, block);
    } else if (block) {
      // Any other failure ends the chain with a fixed message and the server's code.
      block(errorOf("获取开户结果失败，请稍后再试", code), nullptr);
    }
  });
}

void TransationManager::openInsuranceAccount(std::shared_ptr<InsuranceTransationOrder> order, const std::string& spId,
                                             KTCompletionBlock<std::nullptr_t> block) {
  auto request = std::make_shared<KTOpenInsuranceAccountRequest>();
  request->transationOrder = std::move(order);
  sendOnce<KTOpenInsuranceAccountRequest>(request, [this, spId, block](std::shared_ptr<KTOpenInsuranceAccountRequest> r) {
    if (r->resultCode() != KTResultCodeSuccess) {
      if (block) block(r->resultError(), nullptr);
      return;
    }
    // A successful open request does not end the chain: the account is queried again in its own
    // window until the query succeeds or the window closes.
    checkLoopAccount(spId, block);
  });
}

void TransationManager::checkLoopAccount(const std::string& spId, KTCompletionBlock<std::nullptr_t> block) {
  auto request = std::make_shared<KTQueryOpenAccountRequest>();
  request->sp_id = spId;
  // The handler receives the last reply, which can still carry a failure code when the window runs
  // out, so it sorts the outcome three ways.
  pollRequest<KTQueryOpenAccountRequest>(
      request, PollingWindow::open(kOrderPollWindow), untilSuccess<KTQueryOpenAccountRequest>(),
      [block](std::shared_ptr<KTQueryOpenAccountRequest> r) {
        if (!block) return;
        const int32_t code = r->resultCode();
        if (code == KTResultCodeSuccess) {
          block(std::nullopt, nullptr);
        } else if (isTransportFailure(code)) {
          block(r->resultError(code), nullptr);
        } else {
          // A server answer other than success, such as one still failing when the window closes,
          // is reported with the hotline message.
          block(errorOf(insuranceAccountFailedMessage(), code), nullptr);
        }
      });
}

void TransationManager::buyInsuranceOrder(std::shared_ptr<InsuranceTransationOrder> order,
                                          KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block) {
  kit::requireMainThread("the insurance chain starts on the main thread");
  auto request = std::make_shared<KTInsuranceBuyRequest>();
  request->order = order;
  sendOnce<KTInsuranceBuyRequest>(request, [this, order, block](std::shared_ptr<KTInsuranceBuyRequest> r) {
    const int32_t code = r->resultCode();
    if (code == KTResultCodeSuccess) {
      auto paid = r->resultOrder();
      // When the reply carries no paid order, the order that was sent is checked instead.
      doCheckInsuranceBuy(paid ? paid : order, block);
    } else if (code == KTResultCodeInsuranceProcessing) {
      // The processing code switches to polling the same purchase rather than failing.
      doLoopPayInsuranceBuy(order, block);
    } else if (block) {
      // The code is negated, so a server code of 3 reaches the caller as error code -3; no request
      // is passed on this path.
      block(r->resultError(-static_cast<long>(code)), nullptr);
    }
  });
}

void TransationManager::doLoopPayInsuranceBuy(std::shared_ptr<InsuranceTransationOrder> order,
                                              KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block) {
  // The same order goes again, with the same encrypted password and key.
  auto request = std::make_shared<KTInsuranceBuyRequest>();
  request->order = order;
  // Asks again only while the reply is still processing; any other code ends the loop at once.
  pollRequest<KTInsuranceBuyRequest>(
      request, PollingWindow::open(kOrderPollWindow), whileCode<KTInsuranceBuyRequest>(KTResultCodeInsuranceProcessing),
      [this, order, block](std::shared_ptr<KTInsuranceBuyRequest> r) {
        const int32_t code = r->resultCode();
        if (code == KTResultCodeSuccess) {
          auto paid = r->resultOrder();
          doCheckInsuranceBuy(paid ? paid : order, block);
        } else if (block) {
          // Unlike a failed first attempt, a failure here also hands the last purchase reply to
          // the caller.
          block(r->resultError(-static_cast<long>(code)), r);
        }
      });
}

void TransationManager::doCheckInsuranceBuy(std::shared_ptr<InsuranceTransationOrder> order,
                                            KTCompletionBlock<std::shared_ptr<KestrovaRequest>> block) {
  auto request = std::make_shared<KTinsuranceCheckRequest>();
  request->order = std::move(order);
  // The check has its own window, kInsuranceCheckWindow, separate from the one used for the
  // purchase polling.
  pollRequest<KTinsuranceCheckRequest>(
      request, PollingWindow::open(kInsuranceCheckWindow), untilSuccess<KTinsuranceCheckRequest>(),
      [block](std::shared_ptr<KTinsuranceCheckRequest> r) {
        if (!block) return;
        const int32_t code = r->resultCode();
        if (code == KTResultCodeSuccess) {
          // On success the result is the check request itself, so the caller reads the outcome
          // from it.
          block(std::nullopt, r);
        } else {
          block(r->resultError(code), r);
        }
      });
}

}  // namespace kestrova
