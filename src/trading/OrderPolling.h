#pragma once
// Following an order on the service after it was paid: a state request is sent at once, and again
// a few seconds after each answer that says "not yet", until the order's own window closes. Every
// order has its own window, so a second order paid while the first is still followed neither ends
// the first one's window nor has its own ended by it.

#include <chrono>
#include <functional>
#include <memory>

#include "api/KestrovaRequest.h"
#include "kit/dispatch/Clock.h"

namespace kestrova {

// How long an order is followed after its payment: the fund, crowdfunding and insurance
// payments and the insurer account check; the insurance state check gets longer.
inline constexpr kit::Clock::Duration kOrderPollWindow = std::chrono::seconds(30);
inline constexpr kit::Clock::Duration kInsuranceCheckWindow = std::chrono::seconds(90);
// The pause between an answer and the next request.
inline constexpr kit::Clock::Duration kOrderPollStep = std::chrono::seconds(5);

// One order's window: open from its opening until `length` of the clock has passed.
class PollingWindow {
 public:
  static PollingWindow open(kit::Clock::Duration length);

  bool isOpen() const;

 private:
  explicit PollingWindow(kit::Clock::TimePoint closesAt) : closesAt_(closesAt) {}
  kit::Clock::TimePoint closesAt_;
};

// Sends `request` (on the global queue) at once; after each answer for which `again(request)`
// holds, waits `step` and sends it again while `window` is still open. Then `done(request)` runs
// on the main queue with the last answer in the request. The request is always sent at least
// once. `again` runs on the main queue. Call on the main thread.
void pollRequest(std::shared_ptr<KestrovaRequest> request, PollingWindow window,
                 std::function<bool(const KestrovaRequest&)> again,
                 std::function<void(std::shared_ptr<KestrovaRequest>)> done,
                 kit::Clock::Duration step = kOrderPollStep);

template <class Request>
void pollRequest(std::shared_ptr<Request> request, PollingWindow window, std::function<bool(const Request&)> again,
                 std::function<void(std::shared_ptr<Request>)> done, kit::Clock::Duration step = kOrderPollStep) {
  static_assert(std::is_base_of_v<KestrovaRequest, Request>, "polls API requests");
  pollRequest(
      std::static_pointer_cast<KestrovaRequest>(request), window,
      [again = std::move(again)](const KestrovaRequest& r) { return again(static_cast<const Request&>(r)); },
      [done = std::move(done)](std::shared_ptr<KestrovaRequest> r) { done(std::static_pointer_cast<Request>(r)); },
      step);
}

// The common stop rule: keep asking while the service answers `code`.
template <class Request>
std::function<bool(const Request&)> whileCode(int32_t code) {
  return [code](const Request& r) { return r.resultCode() == code; };
}
// Keep asking until the service answers 0.
template <class Request>
std::function<bool(const Request&)> untilSuccess() {
  return [](const Request& r) { return r.resultCode() != 0; };
}

}  // namespace kestrova
