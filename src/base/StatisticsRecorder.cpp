#include "base/StatisticsRecorder.h"

namespace kestrova {

namespace {
std::shared_ptr<StatisticsRecorder>& installed() {
  static std::shared_ptr<StatisticsRecorder> recorder;
  return recorder;
}
}  // namespace

std::shared_ptr<StatisticsRecorder> statisticsRecorder() { return installed(); }

void setStatisticsRecorder(std::shared_ptr<StatisticsRecorder> recorder) {
  installed() = std::move(recorder);
}

}  // namespace kestrova
