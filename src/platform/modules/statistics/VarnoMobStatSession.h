#pragma once
// One foreground period of the app and the page views finished in it. Used on the main thread.
// The session holds only the page views not yet handed to the log (takeRecord): the log keeps the
// rest, so however long the app runs the session stays small.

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
  // {"s": start, "e": end, "i": Id, "p": page views not yet handed over, "c": uploads during the
  // session}
  kit::Value dictionaryRepresentation() const;
  // The same, after which the page views are the log's alone.
  kit::Value takeRecord();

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
