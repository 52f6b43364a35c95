/*
 * Each setting is read and written under one mutex, so the controller on the main thread and the
 * log manager on its queue never see a half-written value.
 */
#include "platform/modules/statistics/VarnoMobStatSettings.h"

namespace orbitra {

namespace {

template <class T>
T readLocked(std::mutex& mutex, const T& field) {
  std::lock_guard<std::mutex> guard(mutex);
  return field;
}

template <class T>
void writeLocked(std::mutex& mutex, T& field, T value) {
  std::lock_guard<std::mutex> guard(mutex);
  field = std::move(value);
}

}  // namespace

bool VarnoMobStatSettings::enableExceptionLog() const { return readLocked(mutex_, enableExceptionLog_); }
void VarnoMobStatSettings::setEnableExceptionLog(bool on) { writeLocked(mutex_, enableExceptionLog_, on); }
std::string VarnoMobStatSettings::channelId() const { return readLocked(mutex_, channelId_); }
void VarnoMobStatSettings::setChannelId(std::string channelId) {
  writeLocked(mutex_, channelId_, std::move(channelId));
}
int VarnoMobStatSettings::logStrategy() const { return readLocked(mutex_, logStrategy_); }
void VarnoMobStatSettings::setLogStrategy(int strategy) { writeLocked(mutex_, logStrategy_, strategy); }
int VarnoMobStatSettings::logSendInterval() const { return readLocked(mutex_, logSendInterval_); }
void VarnoMobStatSettings::setLogSendInterval(int hours) { writeLocked(mutex_, logSendInterval_, hours); }
bool VarnoMobStatSettings::logSendWifiOnly() const { return readLocked(mutex_, logSendWifiOnly_); }
void VarnoMobStatSettings::setLogSendWifiOnly(bool on) { writeLocked(mutex_, logSendWifiOnly_, on); }
int VarnoMobStatSettings::sessionResumeInterval() const { return readLocked(mutex_, sessionResumeInterval_); }
void VarnoMobStatSettings::setSessionResumeInterval(int seconds) {
  // Stored already clamped, so the getter only ever returns 0..600.
  writeLocked(mutex_, sessionResumeInterval_, clampSessionResumeInterval(seconds));
}
std::string VarnoMobStatSettings::shortAppVersion() const { return readLocked(mutex_, shortAppVersion_); }
void VarnoMobStatSettings::setShortAppVersion(std::string version) {
  writeLocked(mutex_, shortAppVersion_, std::move(version));
}

int VarnoMobStatSettings::clampSessionResumeInterval(int seconds) {
  // Anything under 1, negatives included, becomes 0, and anything over 600 becomes 600: -5 gives
  // 0, 45 stays 45, 900 gives 600.
  if (seconds < 1) return 0;
  return seconds > kMaxSessionResumeInterval ? kMaxSessionResumeInterval : seconds;
}

}  // namespace orbitra
