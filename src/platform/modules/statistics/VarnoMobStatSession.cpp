/*
 * Keeps one session's times, id and pending page views, and turns them into the log's record.
 */
#include "platform/modules/statistics/VarnoMobStatSession.h"

#include <cmath>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/Format.h"

namespace orbitra {

double statNowMs() { return std::round(kit::clock().timeIntervalSince1970() * 1000.0); }

void VarnoMobStatSession::start() {
  sStart_ = statNowMs();
  id_ = kit::stringWithFormat("%.0f", sStart_);
}

void VarnoMobStatSession::end() {
  // Before start() the start time is still -1, so end() leaves the end at -1 too.
  if (sStart_ != -1) sEnd_ = statNowMs();
}

void VarnoMobStatSession::addPageView(kit::Value pageView) { pageViews_.push_back(std::move(pageView)); }

kit::Value VarnoMobStatSession::dictionaryRepresentation() const {
  return {{"s", sStart_}, {"e", sEnd_}, {"i", id_}, {"p", pageViews_}, {"c", logSentCount_}};
}

kit::Value VarnoMobStatSession::takeRecord() {
  kit::Value record = {
      {"s", sStart_}, {"e", sEnd_}, {"i", id_}, {"p", std::move(pageViews_)}, {"c", logSentCount_}};
  // The moved-from list is reset, so later page views go into a fresh, empty list.
  pageViews_ = kit::Value::array();
  return record;
}

}  // namespace orbitra
