/*
 * Forwards each page-view start, page-view end and event to the platform statistics module under
 * the same name, and drops the call when getStatistics returns no module.
 */
#include "app/OrbitraStatisticsRecorder.h"

#include "platform/Orbitra.h"
#include "platform/modules/statistics/OrbitraStatistics.h"

namespace kestrova {

void OrbitraStatisticsRecorder::pageviewStartWithName(const std::string& name) {
  if (auto statistics = orbitra::Orbitra::getStatistics()) statistics->pageviewStartWithName(name);
}

void OrbitraStatisticsRecorder::pageviewEndWithName(const std::string& name) {
  if (auto statistics = orbitra::Orbitra::getStatistics()) statistics->pageviewEndWithName(name);
}

void OrbitraStatisticsRecorder::logEvent(const std::string& eventId, const std::optional<std::string>& label) {
  if (auto statistics = orbitra::Orbitra::getStatistics()) statistics->logEvent(eventId, label);
}

}  // namespace kestrova
