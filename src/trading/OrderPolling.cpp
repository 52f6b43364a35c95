#include "trading/OrderPolling.h"

#include <utility>

#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"

namespace kestrova {

PollingWindow PollingWindow::open(kit::Clock::Duration length) {
  return PollingWindow(kit::clock().now() + length);
}

bool PollingWindow::isOpen() const { return kit::clock().now() < closesAt_; }

namespace {

struct Poll {
  std::shared_ptr<KestrovaRequest> request;
  PollingWindow window;
  std::function<bool(const KestrovaRequest&)> again;
  std::function<void(std::shared_ptr<KestrovaRequest>)> done;
  kit::Clock::Duration step;
};

void send(std::shared_ptr<Poll> poll);

void answered(std::shared_ptr<Poll> poll) {
  kit::requireMainThread("an order's poll is followed on the main thread");
  // The session ended while the answer was on its way: the poll stops with nothing of it read.
  const bool ended = poll->request->dropIfSessionEnded();
  // The next step and whatever `done` starts belong to the poll's session.
  const AnswerScope scope(*poll->request);
  if (ended || !poll->again || !poll->again(*poll->request)) {
    if (poll->done) poll->done(poll->request);
    return;
  }
  // The poll keeps itself alive across the pause; it ends by itself when its window closes.
  kit::dispatchAfter(poll->step, kit::mainQueue(), [poll] {
    // A poll of a session that ended meanwhile asks nothing more.
    if (poll->request->dropIfSessionEnded()) {
      if (poll->done) poll->done(poll->request);
    } else if (poll->window.isOpen()) {
      send(poll);
    } else if (poll->done) {
      poll->done(poll->request);
    }
  });
}

void send(std::shared_ptr<Poll> poll) {
  kit::globalQueue().async([poll] {
    poll->request->sendHttpRequest();
    kit::mainQueue().async([poll] { answered(poll); });
  });
}

}  // namespace

void pollRequest(std::shared_ptr<KestrovaRequest> request, PollingWindow window,
                 std::function<bool(const KestrovaRequest&)> again,
                 std::function<void(std::shared_ptr<KestrovaRequest>)> done, kit::Clock::Duration step) {
  kit::requireMainThread("an order's poll starts on the main thread");
  send(std::make_shared<Poll>(Poll{std::move(request), window, std::move(again), std::move(done), step}));
}

}  // namespace kestrova
