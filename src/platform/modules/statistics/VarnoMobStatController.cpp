/*
 * Records the current session, the open page view and the open timed events, and turns them into
 * records for the log manager. Records use short keys such as "i" (event id), "l" (label), "t" and
 * "d", written on the thread that drives the controller. App background and foreground
 * notifications end the session, or start a new one after the resume interval. The send-success
 * notification adds to the session's sent count. startSendTimer turns the log strategy into a send
 * schedule.
 */
#include "platform/modules/statistics/VarnoMobStatController.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Json.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"

namespace orbitra {

namespace {
constexpr int kMaxSendIntervalHours = 24;
constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerDay = 86400;

bool sameEvent(const kit::Value& record, const std::string& eventId, const std::string& label) {
  return record.value("i", std::string()) == eventId && record.value("l", std::string()) == label;
}
}  // namespace

VarnoMobStatController::VarnoMobStatController(std::shared_ptr<VarnoMobStatSettings> settings,
                                               std::shared_ptr<VarnoMobStatLogManager> logManager)
    : settings_(std::move(settings)), logManager_(std::move(logManager)) {
  // The source captures the shared start-time holder, not `this`, so it stays readable after the
  // controller is gone.
  logManager_->setSessionStartSource([start = sessionStart_] { return start->load(); });
}

VarnoMobStatController::~VarnoMobStatController() = default;

void VarnoMobStatController::observeNotifications() {
  // A second call adds no further observers.
  if (!observers_.empty()) return;
  auto& center = kit::NotificationCenter::defaultCenter();
  // Weak captures, so the observers never keep the controller alive and do nothing once it is
  // gone.
  std::weak_ptr<VarnoMobStatController> weak = shared_from_this();
  observers_.push_back(center.addObserver(kDidEnterBackgroundNotification, [weak](const kit::Notification&) {
    if (auto self = weak.lock()) self->enteredBackground();
  }));
  observers_.push_back(center.addObserver(kWillEnterForegroundNotification, [weak](const kit::Notification&) {
    if (auto self = weak.lock()) self->enteredForeground();
  }));
  // Posted on the log's queue; the session belongs to the main thread.
  observers_.push_back(
      center.addObserver(VarnoMobStatLogManager::kSuccessSendNotification, [weak](const kit::Notification&) {
        kit::mainQueue().async([weak] {
          if (auto self = weak.lock()) self->successSendLong();
        });
      }));
}

void VarnoMobStatController::startSession() {
  // An earlier session is dropped without end(), so no record of it is added here.
  session_.reset();
  logManager_->resetLogSentIndexPerSession();
  session_ = std::make_shared<VarnoMobStatSession>();
  session_->start();
  // Published so that the log manager's session-start source reports the new session.
  sessionStart_->store(session_->sStart());
}

void VarnoMobStatController::endSession() {
  if (!session_) return;
  session_->end();
  // The session is ended but kept. Its id is stored as in progress, so the next foreground can
  // compare its end time with the resume interval.
  logManager_->addToSession(session_->takeRecord());
  logManager_->putInprogressSession(session_->Id());
}

void VarnoMobStatController::startPageView(const std::string& name) {
  if (name.empty() || !session_) return;
  // A new start replaces an unfinished page view, and no record is kept for that one. "s" holds
  // the start time in ms until the view ends.
  currentPageView_ = kit::Value{{"d", 0}, {"n", name}, {"s", statNowMs()}};
}

void VarnoMobStatController::endPageView(const std::string& name, bool syncToCache) {
  if (name.empty() || !session_ || !currentPageView_) return;
  // An end for a different name is ignored, and the open view stays open.
  if (currentPageView_->value("n", std::string()) != name) return;
  kit::Value pageView = *currentPageView_;
  const double start = pageView.value("s", 0.0);
  // With start 5000, now 8500 and session start 4000, "d" becomes 3500 and "ps" becomes 1000.
  pageView["d"] = kit::saturatedInt64(statNowMs() - start);
  pageView["ps"] = kit::saturatedInt64(start - session_->sStart());
  pageView.erase("s");
  session_->addPageView(std::move(pageView));
  // The session's end() runs after each page view, before its record is taken.
  session_->end();
  // The background path passes false because endSession adds the record right after.
  if (syncToCache) logManager_->addToSession(session_->takeRecord());
  currentPageView_.reset();
}

void VarnoMobStatController::logEvent(const std::string& eventId, const std::string& label) {
  // A one-off event: count 1, time now, duration 0.
  logManager_->putEvent({{"i", eventId}, {"l", label}, {"c", 1}, {"t", statNowMs()}, {"d", 0}, {"s", "0|"}});
}

void VarnoMobStatController::logEventStart(const std::string& eventId, const std::string& label) {
  // If the same id and label are already open, that event is ended and recorded first. So starting
  // ("a","x") twice records the first with its elapsed time and leaves only the second open.
  for (const auto& record : eventArray_) {
    if (sameEvent(record, eventId, label)) {
      logEventEnd(eventId, label);
      break;
    }
  }
  eventArray_.push_back({{"c", 1}, {"l", label}, {"i", eventId}, {"t", statNowMs()}, {"d", 0}});
}

void VarnoMobStatController::logEventEnd(const std::string& eventId, const std::string& label) {
  // Only the first match is closed, and an end with no open match records nothing.
  for (auto it = eventArray_.begin(); it != eventArray_.end(); ++it) {
    if (!sameEvent(*it, eventId, label)) continue;
    // The record is copied before the erase, and the loop returns at once, so the invalidated
    // iterator is never used again.
    kit::Value record = *it;
    record["d"] = kit::saturatedInt64(statNowMs() - record.value("t", 0.0));
    record["s"] = "0";
    eventArray_.erase(it);
    logManager_->putEventWithDurationTime(std::move(record));
    return;
  }
}

void VarnoMobStatController::logEventWithDurationTime(const std::string& eventId, const std::string& label,
                                                      unsigned long durationMs) {
  // The given duration is used as is, and "t" is the time of the call.
  logManager_->putEventWithDurationTime(
      {{"i", eventId}, {"l", label}, {"c", 1}, {"t", statNowMs()}, {"d", durationMs}, {"s", "0"}});
}

void VarnoMobStatController::startSendTimer() {
  // The log manager needs the app id before any send below.
  logManager_->setAppId(appId_);
  switch (settings_->logStrategy()) {
    case 2: {
      // The interval is clamped to 1–24 hours, so 0 becomes 1 and 30 becomes 24. One send happens
      // now, then one each interval on a repeating timer.
      int hours = std::min(settings_->logSendInterval(), kMaxSendIntervalHours);
      if (hours < 1) hours = 1;
      sendLog();
      // The timer is this controller's member: it stops when the controller goes.
      timerSendStats_ = kit::Timer::scheduled(kit::secondsF(hours * kSecondsPerHour), true,
                                              [this](kit::Timer&) { sendLog(); });
      break;
    }
    case 1: {
      const double last = logManager_->lastSendTimestamp();
      // Sends only if nothing was sent yet (negative stamp) or at least a day has passed. Both
      // stamps are in ms and are compared in seconds.
      if (last < 0 || statNowMs() / 1000.0 - last / 1000.0 >= kSecondsPerDay) sendLog();
      break;
    }
    case 0:
      // Strategy 0 sends at every start.
      sendLog();
      break;
    default:
      // Any other strategy sends nothing here.
      break;
  }
}

void VarnoMobStatController::sendLog() { logManager_->sendLog(); }

void VarnoMobStatController::enteredBackground() {
  // Without a session nothing is recorded. Otherwise an open page view is closed without syncing,
  // and endSession then stores the record.
  if (!session_) return;
  if (currentPageView_) endPageView(currentPageView_->value("n", std::string()), false);
  endSession();
}

void VarnoMobStatController::enteredForeground() {
  // A foreground before any session starts one.
  if (!session_) {
    startSession();
    return;
  }
  const auto stored = logManager_->getInprogressSession();
  // Without a stored in-progress session, the current session goes on.
  if (!stored) return;
  // A stored end that is not a number reads as long ago.
  const kit::Value* end = kit::memberOf(*stored, "e");
  const double ended = end && end->is_number() ? end->get<double>() : 0.0;
  // The resume interval is in seconds. With 30 s and an end 10,000 ms ago, 10,000 < 30,000, so the
  // session continues.
  if (statNowMs() - ended >= settings_->sessionResumeInterval() * 1000.0) {
    startSession();
    // Under strategy 0 each new session also triggers a send.
    if (settings_->logStrategy() == 0) logManager_->sendLog();
  }
}

void VarnoMobStatController::successSendLong() {
  // A send success that arrives with no session is not counted.
  if (session_) session_->setLogSentCount(session_->logSentCount() + 1);
}

}  // namespace orbitra
