#include "api/SessionMark.h"

#include <atomic>

#include "api/KestrovaRequest.h"
#include "kit/foundation/NotificationCenter.h"

namespace kestrova {

namespace {

std::atomic<uint64_t>& generation() {
  static std::atomic<uint64_t> value{1};
  return value;
}

thread_local const SessionMark* scopedMark = nullptr;

}  // namespace

SessionMark currentSessionMark() { return SessionMark{generation().load(), currentVruss()}; }

SessionMark ambientSessionMark() { return scopedMark ? *scopedMark : currentSessionMark(); }

bool isCurrentSession(const SessionMark& mark) { return mark == currentSessionMark(); }

void beginSession() { ++generation(); }

void endSession(bool announce) {
  ++generation();
  if (announce) kit::NotificationCenter::defaultCenter().post(SessionDidEnd_Notification);
}

SessionScope::SessionScope(SessionMark mark) : previous_(scopedMark), mark_(std::move(mark)) { scopedMark = &mark_; }

SessionScope::~SessionScope() { scopedMark = previous_; }

}  // namespace kestrova
