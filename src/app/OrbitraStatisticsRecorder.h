#pragma once
// The statistics recorder start-up installs: page views and events of the screens go to the cloud
// platform's statistics module, which keeps them once its engine has started.

#include "base/StatisticsRecorder.h"

namespace kestrova {

class OrbitraStatisticsRecorder : public StatisticsRecorder {
 public:
  void pageviewStartWithName(const std::string& name) override;
  void pageviewEndWithName(const std::string& name) override;
  void logEvent(const std::string& eventId, const std::optional<std::string>& label) override;
};

}  // namespace kestrova
