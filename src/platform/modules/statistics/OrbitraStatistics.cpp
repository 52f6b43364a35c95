/*
 * Keeps the app's statistics module on the default engine and passes every setting straight
 * through to it. The report id and the key verification can arrive in either order. Both meet
 * under the module mutex, and whichever comes second starts the engine. `initDone_` is set only
 * after that start, and page views and events pass only while it is set.
 */
#include "platform/modules/statistics/OrbitraStatistics.h"

#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/utilities/CommonUtilitits.h"

namespace orbitra {

namespace {
std::mutex sharedMutex;
std::shared_ptr<OrbitraStatistics> sharedInstance;
}  // namespace

// The first call makes the module, and later calls return that same one until resetShared.
std::shared_ptr<OrbitraStatistics> OrbitraStatistics::newInstanceWithApiKey(const std::string&) {
  std::lock_guard<std::mutex> guard(sharedMutex);
  if (!sharedInstance) sharedInstance = std::make_shared<OrbitraStatistics>(VarnoMobStat::defaultStat());
  return sharedInstance;
}

// The next newInstanceWithApiKey builds a new module, but it asks VarnoMobStat::defaultStat for
// its engine again, which is the old engine unless that was reset as well.
void OrbitraStatistics::resetShared() {
  std::lock_guard<std::mutex> guard(sharedMutex);
  sharedInstance.reset();
}

OrbitraStatistics::OrbitraStatistics(std::shared_ptr<VarnoMobStat> engine) : engine_(std::move(engine)) {}

void OrbitraStatistics::startWithReportId(const std::string& reportId) {
  // An empty id is ignored and does not clear an id already waiting.
  if (reportId.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  reportKey_ = reportId;
  // Not yet verified: the id waits in reportKey_, and a second call before verification replaces
  // it.
  if (!verified_) return;
  // The engine start runs without the module lock held.
  lock.unlock();
  ORBITRA_DEBUG("start statistics");
  engine_->startWithAppId(reportId);
  lock.lock();
  // initDone_ is set only after the engine start returns, so events logged during the start are
  // dropped.
  initDone_ = true;
  // Cleared so that a later verification notification does not start the engine again.
  reportKey_.clear();
}

void OrbitraStatistics::observeValueForKeyPath(const std::string& keyPath) {
  // Notifications for any other key path are ignored.
  if (keyPath != kVerifyKeyPath) return;
  ORBITRA_DEBUG("verify api key success");
  std::string waiting;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    verified_ = true;
    waiting = reportKey_;
  }
  // startWithReportId is entered again with the waiting id, and now that verified_ is set it
  // starts the engine. With no id waiting, the start happens when the id arrives.
  if (!waiting.empty()) startWithReportId(waiting);
}

void OrbitraStatistics::setSessionResumeInterval(int seconds) { engine_->setSessionResumeInterval(seconds); }
int OrbitraStatistics::sessionResumeInterval() const { return engine_->sessionResumeInterval(); }
void OrbitraStatistics::setEnableExceptionLog(bool on) {
  if (on) {
    VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler();
  } else {
    VarnoMobStatExceptionHandler::unregisterUncaughtExceptionHandler();
  }
  engine_->setEnableExceptionLog(on);
}
bool OrbitraStatistics::enableExceptionLog() const { return engine_->enableExceptionLog(); }
void OrbitraStatistics::setLogStrategy(int strategy) { engine_->setLogStrategy(strategy); }
int OrbitraStatistics::logStrategy() const { return engine_->logStrategy(); }
void OrbitraStatistics::setLogSendInterval(int hours) { engine_->setLogSendInterval(hours); }
int OrbitraStatistics::logSendInterval() const { return engine_->logSendInterval(); }
void OrbitraStatistics::setLogSendWifiOnly(bool on) { engine_->setLogSendWifiOnly(on); }
bool OrbitraStatistics::logSendWifiOnly() const { return engine_->logSendWifiOnly(); }
void OrbitraStatistics::setChannelId(std::string channelId) { engine_->setChannelId(std::move(channelId)); }
std::string OrbitraStatistics::channelId() const { return engine_->channelId(); }
void OrbitraStatistics::setShortAppVersion(std::string version) {
  engine_->setShortAppVersion(std::move(version));
}
std::string OrbitraStatistics::shortAppVersion() const { return engine_->shortAppVersion(); }

void OrbitraStatistics::pageviewStartWithName(const std::string& name) {
  // Before the start, calls are dropped, not queued.
  if (initDone()) engine_->pageviewStartWithName(name);
}

void OrbitraStatistics::pageviewEndWithName(const std::string& name) {
  if (initDone()) engine_->pageviewEndWithName(name);
}

void OrbitraStatistics::logEvent(const std::string& eventId, const std::optional<std::string>& label) {
  // "A missing label" means std::nullopt, which reaches the engine as "".
  if (initDone()) engine_->logEvent(eventId, label.value_or(""));
}

void OrbitraStatistics::eventStart(const std::string& eventId, const std::optional<std::string>& label) {
  if (initDone()) engine_->eventStart(eventId, label.value_or(""));
}

void OrbitraStatistics::eventEnd(const std::string& eventId, const std::optional<std::string>& label) {
  if (initDone()) engine_->eventEnd(eventId, label.value_or(""));
}

void OrbitraStatistics::logEventWithDurationTime(const std::string& eventId,
                                                 const std::optional<std::string>& label,
                                                 unsigned long durationMs) {
  if (initDone()) engine_->logEventWithDurationTime(eventId, label.value_or(""), durationMs);
}

bool OrbitraStatistics::verified() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return verified_;
}

bool OrbitraStatistics::initDone() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return initDone_;
}

std::string OrbitraStatistics::reportKey() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return reportKey_;
}

}  // namespace orbitra
