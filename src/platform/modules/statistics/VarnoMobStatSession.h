#pragma once
// One foreground period of the app and the page views finished in it. Used on the main thread;
// the log receives snapshots (dictionaryRepresentation).

#include <string>

#include "kit/foundation/Value.h"

namespace orbitra {

// Now on the process clock, in whole milliseconds since 1970.
double statNowMs();

class VarnoMobStatSession {
 public:
  // sStart := now, Id := sStart as whole milliseconds.
  void start();
  // sEnd := now, once started.
  void end();
  void addPageView(kit::Value pageView);
  // {"s": start, "e": end, "i": Id, "p": page views, "c": uploads during the session}
  kit::Value dictionaryRepresentation() const;

  double sStart() const { return sStart_; }
  double sEnd() const { return sEnd_; }
  const std::string& Id() const { return id_; }
  const kit::Value& pageViews() const { return pageViews_; }
  int logSentCount() const { return logSentCount_; }
  void setLogSentCount(int count) { logSentCount_ = count; }

 private:
  double sStart_ = -1;
  double sEnd_ = -1;
  std::string id_;
  kit::Value pageViews_ = kit::Value::array();
  int logSentCount_ = 0;
};

}  // namespace orbitra
