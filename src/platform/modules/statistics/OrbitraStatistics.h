#pragma once
// The statistics module the app holds: settings go to the engine at once, but the engine starts
// only once the platform has accepted the API key, and page views and events reach it only after
// that start (earlier ones are dropped).

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/utilities/IModule.h"

namespace orbitra {

class VarnoMobStat;

class OrbitraStatistics : public IModule, public std::enable_shared_from_this<OrbitraStatistics> {
 public:
  static constexpr const char* kVerifyKeyPath = "verifyApiKey";

  // The shared module, made on first use; the key is not used.
  static std::shared_ptr<OrbitraStatistics> newInstanceWithApiKey(const std::string& apiKey);
  static void resetShared();

  explicit OrbitraStatistics(std::shared_ptr<VarnoMobStat> engine);

  void setApiKey(const std::string&) override {}

  // Keeps the id; starts the engine with it now if the key is verified, else on verification.
  void startWithReportId(const std::string& reportId);
  // The hub's verification notification.
  void observeValueForKeyPath(const std::string& keyPath);

  void setSessionResumeInterval(int seconds);
  int sessionResumeInterval() const;
  void setEnableExceptionLog(bool on);
  bool enableExceptionLog() const;
  void setLogStrategy(int strategy);
  int logStrategy() const;
  void setLogSendInterval(int hours);
  int logSendInterval() const;
  void setLogSendWifiOnly(bool on);
  bool logSendWifiOnly() const;
  void setChannelId(std::string channelId);
  std::string channelId() const;
  void setShortAppVersion(std::string version);
  std::string shortAppVersion() const;

  void pageviewStartWithName(const std::string& name);
  void pageviewEndWithName(const std::string& name);
  // A missing label is an empty one.
  void logEvent(const std::string& eventId, const std::optional<std::string>& label = std::nullopt);
  void eventStart(const std::string& eventId, const std::optional<std::string>& label = std::nullopt);
  void eventEnd(const std::string& eventId, const std::optional<std::string>& label = std::nullopt);
  void logEventWithDurationTime(const std::string& eventId, const std::optional<std::string>& label,
                                unsigned long durationMs);

  bool verified() const;
  bool initDone() const;
  std::string reportKey() const;
  const std::shared_ptr<VarnoMobStat>& engine() const { return engine_; }

 private:
  std::shared_ptr<VarnoMobStat> engine_;
  mutable std::mutex mutex_;
  bool verified_ = false;
  bool initDone_ = false;
  std::string reportKey_;
};

}  // namespace orbitra
