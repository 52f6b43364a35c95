/*
 * Holds the one installed recorder in a function-local static and registers a seam that reads as
 * installed once a non-null recorder is set.
 */
#include "base/StatisticsRecorder.h"

#include "base/Seams.h"

namespace kestrova {

namespace {
std::shared_ptr<StatisticsRecorder>& installed() {
  static std::shared_ptr<StatisticsRecorder> recorder;
  return recorder;
}
const SeamRegistration kRecorderSeam("statistics recorder", [] { return installed() != nullptr; });
}  // namespace

std::shared_ptr<StatisticsRecorder> statisticsRecorder() { return installed(); }

void setStatisticsRecorder(std::shared_ptr<StatisticsRecorder> recorder) {
  // Passing nullptr uninstalls it: reports are dropped and the seam reads as not installed again.
  installed() = std::move(recorder);
}

}  // namespace kestrova
