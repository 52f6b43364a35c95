#pragma once
// The statistics engine: its settings with their defaults, the checks on arguments, and the start.

#include <memory>
#include <string>

namespace orbitra {

class VarnoMobStatController;
class VarnoMobStatLogManager;
class VarnoMobStatSettings;

class VarnoMobStat {
 public:
  // The app's engine, on the shared log manager, made on first use (on the main thread).
  static std::shared_ptr<VarnoMobStat> defaultStat();
  static void resetShared();

  VarnoMobStat(std::shared_ptr<VarnoMobStatSettings> settings,
               std::shared_ptr<VarnoMobStatLogManager> logManager);

  // Once per process: an empty id, or an engine already started, does nothing.
  void startWithAppId(const std::string& appId);
  void pageviewStartWithName(const std::string& name);
  void pageviewEndWithName(const std::string& name);
  // An empty id drops the call; an empty label is recorded as an empty label.
  void logEvent(const std::string& eventId, const std::string& label);
  void eventStart(const std::string& eventId, const std::string& label);
  void eventEnd(const std::string& eventId, const std::string& label);
  void logEventWithDurationTime(const std::string& eventId, const std::string& label,
                                unsigned long durationMs);

  bool enableExceptionLog() const;
  // Installs (true) or removes (false) the crash handlers.
  void setEnableExceptionLog(bool on);
  std::string channelId() const;
  void setChannelId(std::string channelId);
  int logStrategy() const;
  void setLogStrategy(int strategy);
  int logSendInterval() const;
  void setLogSendInterval(int hours);
  bool logSendWifiOnly() const;
  void setLogSendWifiOnly(bool on);
  int sessionResumeInterval() const;
  void setSessionResumeInterval(int seconds);
  std::string shortAppVersion() const;
  void setShortAppVersion(std::string version);

  const std::shared_ptr<VarnoMobStatController>& controller() const { return controller_; }
  const std::shared_ptr<VarnoMobStatLogManager>& logManager() const { return logManager_; }
  const std::shared_ptr<VarnoMobStatSettings>& settings() const { return settings_; }

 private:
  std::shared_ptr<VarnoMobStatSettings> settings_;
  std::shared_ptr<VarnoMobStatLogManager> logManager_;
  std::shared_ptr<VarnoMobStatController> controller_;
};

}  // namespace orbitra
