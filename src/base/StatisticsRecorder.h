#pragma once
// Where the screens report page views and events. The launch sequence installs the cloud platform's
// statistics behind it; until then (and in tests) reports go to whatever recorder is installed, by
// default none.

#include <memory>
#include <optional>
#include <string>

namespace kestrova {

class StatisticsRecorder {
 public:
  virtual ~StatisticsRecorder() = default;
  virtual void pageviewStartWithName(const std::string& name) = 0;
  virtual void pageviewEndWithName(const std::string& name) = 0;
  virtual void logEvent(const std::string& eventId, const std::optional<std::string>& label) = 0;
};

// The installed recorder; nullptr when reports are dropped. Main thread only.
std::shared_ptr<StatisticsRecorder> statisticsRecorder();
void setStatisticsRecorder(std::shared_ptr<StatisticsRecorder> recorder);

}  // namespace kestrova
