#pragma once
// The trading statistics events ("f_…") the screens log, as "event:label", in order.
#include <optional>
#include <string>
#include <vector>

#include "base/StatisticsRecorder.h"

namespace tradingtest {

class TradingEvents : public kestrova::StatisticsRecorder {
 public:
  void pageviewStartWithName(const std::string&) override {}
  void pageviewEndWithName(const std::string&) override {}
  void logEvent(const std::string& eventId, const std::optional<std::string>& label) override {
    if (eventId.rfind("f_", 0) == 0) logged.push_back(eventId + (label ? ":" + *label : ""));
  }
  std::vector<std::string> logged;
};

}  // namespace tradingtest
