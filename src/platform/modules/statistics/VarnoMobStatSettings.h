#pragma once
// The statistics engine's settings, read by the controller on the main thread and by the log
// manager on its queue at the moment of use.

#include <mutex>
#include <string>

namespace orbitra {

class VarnoMobStatSettings {
 public:
  static constexpr int kMaxSessionResumeInterval = 600;

  bool enableExceptionLog() const;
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
  // Clamped to 0..600 seconds.
  void setSessionResumeInterval(int seconds);
  std::string shortAppVersion() const;
  void setShortAppVersion(std::string version);

  static int clampSessionResumeInterval(int seconds);

 private:
  mutable std::mutex mutex_;
  bool enableExceptionLog_ = false;
  std::string channelId_;
  int logStrategy_ = 0;
  int logSendInterval_ = 1;
  bool logSendWifiOnly_ = false;
  int sessionResumeInterval_ = 30;
  std::string shortAppVersion_;
};

}  // namespace orbitra
