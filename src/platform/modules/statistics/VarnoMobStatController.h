#pragma once
// Sessions, the open page view, pending timed events, the send strategy with its timer, and the
// reaction to the app going to the background and coming back. Lives on the main thread.

#include "kit/foundation/ApplicationNotifications.h"
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "platform/modules/statistics/VarnoMobStatSession.h"

namespace orbitra {

class VarnoMobStatLogManager;
class VarnoMobStatSettings;

class VarnoMobStatController : public std::enable_shared_from_this<VarnoMobStatController> {
 public:
  // Posted on the main thread by the application object when the app has gone to the background and
  // when it is about to come back to the foreground.
  static constexpr const char* kDidEnterBackgroundNotification = kit::kApplicationDidEnterBackgroundNotification;
  static constexpr const char* kWillEnterForegroundNotification = kit::kApplicationWillEnterForegroundNotification;

  VarnoMobStatController(std::shared_ptr<VarnoMobStatSettings> settings,
                         std::shared_ptr<VarnoMobStatLogManager> logManager);
  ~VarnoMobStatController();
  VarnoMobStatController(const VarnoMobStatController&) = delete;
  VarnoMobStatController& operator=(const VarnoMobStatController&) = delete;

  // Starts following the application notifications and the log's upload notification.
  void observeNotifications();

  const std::string& appId() const { return appId_; }
  void setAppId(std::string appId) { appId_ = std::move(appId); }
  bool started() const { return started_; }
  void setStarted() { started_ = true; }

  void startSession();
  void endSession();
  void startPageView(const std::string& name);
  void endPageView(const std::string& name, bool syncToCache);
  void logEvent(const std::string& eventId, const std::string& label);
  void logEventStart(const std::string& eventId, const std::string& label);
  void logEventEnd(const std::string& eventId, const std::string& label);
  void logEventWithDurationTime(const std::string& eventId, const std::string& label,
                                unsigned long durationMs);
  void startSendTimer();
  void sendLog();

  void enteredBackground();
  void enteredForeground();
  void successSendLong();

  const std::shared_ptr<VarnoMobStatSession>& session() const { return session_; }
  const std::optional<kit::Value>& currentPageView() const { return currentPageView_; }
  const kit::Value& eventArray() const { return eventArray_; }
  const std::shared_ptr<kit::Timer>& timerSendStats() const { return timerSendStats_.timer(); }

 private:
  std::shared_ptr<VarnoMobStatSettings> settings_;
  std::shared_ptr<VarnoMobStatLogManager> logManager_;
  std::string appId_;
  bool started_ = false;
  std::shared_ptr<VarnoMobStatSession> session_;
  // Read by the log's queue for the upload header.
  std::shared_ptr<std::atomic<double>> sessionStart_ = std::make_shared<std::atomic<double>>(0.0);
  std::optional<kit::Value> currentPageView_;
  kit::Value eventArray_ = kit::Value::array();
  kit::TimerHandle timerSendStats_;
  std::vector<kit::ObserverToken> observers_;
};

}  // namespace orbitra
