/*
 * Fronts the statistics engine: one settings object and one log manager shared with a controller
 * that does the recording. Calls with an empty name or id are dropped, and the rest go to the
 * controller. Settings are read and written on the settings object. The constructor subscribes the
 * controller to app and send notifications, and startWithAppId begins the one session and the send
 * timer.
 */
#include "platform/modules/statistics/VarnoMobStat.h"

#include <mutex>

#include "platform/modules/statistics/VarnoMobStatController.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"

namespace orbitra {

namespace {
std::mutex sharedMutex;
std::shared_ptr<VarnoMobStat> sharedInstance;
}  // namespace

// The first call makes new settings and the log manager for them. Later calls return the same
// engine until resetShared.
std::shared_ptr<VarnoMobStat> VarnoMobStat::defaultStat() {
  std::lock_guard<std::mutex> guard(sharedMutex);
  if (!sharedInstance) {
    auto settings = std::make_shared<VarnoMobStatSettings>();
    sharedInstance =
        std::make_shared<VarnoMobStat>(settings, VarnoMobStatLogManager::sharedManager(settings));
  }
  return sharedInstance;
}

// Both the engine and the shared log manager are dropped, so the next defaultStat builds fresh
// settings and a fresh log manager. Holders of the old engine keep it.
void VarnoMobStat::resetShared() {
  std::lock_guard<std::mutex> guard(sharedMutex);
  sharedInstance.reset();
  VarnoMobStatLogManager::resetShared();
}

// The controller is built from settings_ and logManager_ after they are moved in. This depends on
// the members being declared in that order.
VarnoMobStat::VarnoMobStat(std::shared_ptr<VarnoMobStatSettings> settings,
                           std::shared_ptr<VarnoMobStatLogManager> logManager)
    : settings_(std::move(settings)),
      logManager_(std::move(logManager)),
      controller_(std::make_shared<VarnoMobStatController>(settings_, logManager_)) {
  // The subscription takes a weak pointer through shared_from_this, which works because the
  // controller is owned by a shared_ptr made just above.
  controller_->observeNotifications();
}

void VarnoMobStat::startWithAppId(const std::string& appId) {
  // The app id is set first because startSendTimer hands the controller's app id to the log
  // manager.
  if (appId.empty() || controller_->started()) return;
  controller_->setAppId(appId);
  controller_->setStarted();
  controller_->startSession();
  controller_->startSendTimer();
}

void VarnoMobStat::pageviewStartWithName(const std::string& name) {
  if (!name.empty()) controller_->startPageView(name);
}

void VarnoMobStat::pageviewEndWithName(const std::string& name) {
  // true adds the session record to the log manager as soon as the page view ends.
  if (!name.empty()) controller_->endPageView(name, true);
}

void VarnoMobStat::logEvent(const std::string& eventId, const std::string& label) {
  if (!eventId.empty()) controller_->logEvent(eventId, label);
}

void VarnoMobStat::eventStart(const std::string& eventId, const std::string& label) {
  if (!eventId.empty()) controller_->logEventStart(eventId, label);
}

void VarnoMobStat::eventEnd(const std::string& eventId, const std::string& label) {
  if (!eventId.empty()) controller_->logEventEnd(eventId, label);
}

void VarnoMobStat::logEventWithDurationTime(const std::string& eventId, const std::string& label,
                                            unsigned long durationMs) {
  if (!eventId.empty()) controller_->logEventWithDurationTime(eventId, label, durationMs);
}

bool VarnoMobStat::enableExceptionLog() const { return settings_->enableExceptionLog(); }

// The crash handlers are installed or removed before the flag is stored.
void VarnoMobStat::setEnableExceptionLog(bool on) {
  if (on) {
    VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler();
  } else {
    VarnoMobStatExceptionHandler::unregisterUncaughtExceptionHandler();
  }
  settings_->setEnableExceptionLog(on);
}

std::string VarnoMobStat::channelId() const { return settings_->channelId(); }
void VarnoMobStat::setChannelId(std::string channelId) { settings_->setChannelId(std::move(channelId)); }
int VarnoMobStat::logStrategy() const { return settings_->logStrategy(); }
void VarnoMobStat::setLogStrategy(int strategy) { settings_->setLogStrategy(strategy); }
int VarnoMobStat::logSendInterval() const { return settings_->logSendInterval(); }
void VarnoMobStat::setLogSendInterval(int hours) { settings_->setLogSendInterval(hours); }
bool VarnoMobStat::logSendWifiOnly() const { return settings_->logSendWifiOnly(); }
void VarnoMobStat::setLogSendWifiOnly(bool on) { settings_->setLogSendWifiOnly(on); }
int VarnoMobStat::sessionResumeInterval() const { return settings_->sessionResumeInterval(); }
void VarnoMobStat::setSessionResumeInterval(int seconds) { settings_->setSessionResumeInterval(seconds); }
std::string VarnoMobStat::shortAppVersion() const { return settings_->shortAppVersion(); }
void VarnoMobStat::setShortAppVersion(std::string version) {
  settings_->setShortAppVersion(std::move(version));
}

}  // namespace orbitra
