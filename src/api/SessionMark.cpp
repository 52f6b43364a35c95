#include "api/SessionMark.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "api/SessionRecord.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/CookieStorage.h"
#include "passport/KORULoginPlugin.h"
#include "passport/KORUMainManager.h"

namespace kestrova {

namespace {

std::atomic<uint64_t>& generation() {
  static std::atomic<uint64_t> value{1};
  return value;
}

thread_local const SessionMark* scopedMark = nullptr;
// Set when a session began on this thread inside the scope open now: the rest of that scope's work
// is the new session's (a login an answer reported is not put back into the session before it).
thread_local bool sessionBegunInScope = false;
// The generation work on this worker thread was handed over in (see handOverInSession).
thread_local std::optional<uint64_t> handedGeneration;

// The ticket of a mark whose session ended before the work that asks for it ran. It is never sent
// (a request of an ended session carries no ticket) and, were it ever, no cookie could hold it.
constexpr const char* kEndedSessionTicket =
    "\x01"
    "ended";

// Work handed to a worker queue stays in the session it was handed over in: requests it makes
// after that session has ended belong to the ended one (they are refused and their answers
// dropped), never to a later login. The ticket is read only when a request asks for it, as reading
// it means reading the passport's store.
kit::Task handOverInSession(kit::Task task) {
  if (scopedMark) {
    return [mark = ambientSessionMark(), task = std::move(task)] {
      SessionScope scope(mark);
      task();
    };
  }
  return [handed = handedGeneration.value_or(generation().load()), task = std::move(task)] {
    const std::optional<uint64_t> previous = handedGeneration;
    handedGeneration = handed;
    task();
    handedGeneration = previous;
  };
}

[[maybe_unused]] const bool workerTasksKeepTheirSession =
    (kit::setWorkerTaskWrapper(&handOverInSession), true);

// Work put on the main queue inside a session's scope (an answer's handling, work handed over in a
// session) runs in that scope too, however late: a follow-on never takes a later login's session.
// Outside any scope, main-queue work takes the session current when it runs, as a user's tap does.
kit::Task keepScopeOnMainQueue(kit::Task task) {
  if (!scopedMark) return task;
  return [mark = ambientSessionMark(), task = std::move(task)] {
    SessionScope scope(mark);
    task();
  };
}

[[maybe_unused]] const bool mainTasksKeepTheirScope = (kit::setMainTaskWrapper(&keepScopeOnMainQueue), true);

// Held while the generation moves and while an answer of a session stores what it set.
std::recursive_mutex& boundaryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Who is logged in, as the session owner holds it (guarded by the boundary mutex).
struct HeldLogin {
  enum class Told {
    notAsked,    // the stores were not asked yet for this app folder
    cannotTell,  // asked while another process held the keychain: neither an account nor nobody is known
    told,        // `login` is who is logged in (null: nobody)
  };
  Told told = Told::notAsked;
  std::filesystem::path folder;  // the app's folder the login was taken with
  std::shared_ptr<const koru::KORULoginModel> login;
  std::string serviceTicket;  // set by the service during this session; empty: none
  std::uint64_t recordChangesSeen = 0;  // the record's changes by other processes, as last followed
};

HeldLogin& held() {
  static HeldLogin value;
  return value;
}

// Holds `login` as who is logged in from now on (nobody unless it has a uid and a ticket), with no
// ticket of the service's yet (the boundary mutex held).
void holdLocked(std::shared_ptr<const koru::KORULoginModel> login) {
  HeldLogin& h = held();
  h.told = HeldLogin::Told::told;
  h.folder = kit::AppFolders::appDir();
  h.login = login && koru::KORULoginPlugin::isCompleteLogin(*login) ? std::move(login) : nullptr;
  h.serviceTicket.clear();
  h.recordChangesSeen = SessionRecord::changesByOthers();
}

// Whether the held login is of the app's folder now: folders configured anew are another launch.
bool heldForThisFolder(const HeldLogin& h) {
  return h.told != HeldLogin::Told::notAsked && h.folder == kit::AppFolders::appDir();
}

// Who is logged in cannot be told now (the boundary mutex held).
void holdCannotTellLocked() {
  HeldLogin& h = held();
  h.told = HeldLogin::Told::cannotTell;
  h.folder = kit::AppFolders::appDir();
  h.login.reset();
  h.serviceTicket.clear();
  h.recordChangesSeen = SessionRecord::changesByOthers();
}

std::function<void()>& endedElsewhereHandler() {
  static std::function<void()> handler;
  return handler;
}

// Another process of the app over the same folder wrote the record since it was last followed here:
// when it no longer names who is logged in here (it logged them out, or logged another account in),
// this session has ended, here as there (the boundary mutex held).
void followOtherProcessesLocked() {
  HeldLogin& h = held();
  const auto changes = SessionRecord::changesByOthers();  // reads the file when it changed
  if (changes == h.recordChangesSeen) return;
  h.recordChangesSeen = changes;
  if (!h.login) return;
  const auto record = SessionRecord::load();
  if (record && record->uid == h.login->uid) return;
  ++generation();
  deleteStoredSessionTickets();
  holdLocked(nullptr);
  if (auto handler = endedElsewhereHandler()) kit::mainQueue().async(std::move(handler));
}

bool isComplete(const std::shared_ptr<koru::KORULoginModel>& model) {
  return model && koru::KORULoginPlugin::isCompleteLogin(*model);
}

// An older version's folder has no record: the stores say who is logged in, once, and the record
// starts from them (the boundary mutex held).
bool restoreFromOlderStoresLocked() {
  auto& hub = koru::KORUMainManager::sharedManager();
  if (const auto noted = hub.olderLogoutNote()) {
    // A logout the stores had not taken when that version ended: nobody, whatever they name.
    SessionRecord record = SessionRecord::fromOlderCopies(std::nullopt);
    record.clearStoredCurrent = true;
    if (!noted->empty()) record.endedAccounts.push_back(*noted);
    SessionRecord::save(record);
    hub.removeOlderLogoutNote();
    holdLocked(nullptr);
    return true;
  }
  const auto stored = hub.storedLoginModel();
  if (!stored) {
    holdCannotTellLocked();  // asked again later; the record waits for an answer
    return false;
  }
  const auto& model = *stored;
  SessionRecord::save(SessionRecord::fromOlderCopies(isComplete(model) ? model->uid : std::nullopt));
  holdLocked(model);
  return true;
}

// Takes who is logged in as a launch does (the boundary mutex held); true when it could be told.
// The record decides: nobody is nobody whatever the stores name; an account is taken up only with
// its own ticket from the stores, and is nobody when they name another account or none.
bool restoreLocked() {
  const auto record = SessionRecord::load();
  if (!record) return restoreFromOlderStoresLocked();
  if (!record->uid) {
    holdLocked(nullptr);
    return true;
  }
  const auto stored = koru::KORUMainManager::sharedManager().storedLoginModel();
  if (!stored) {
    holdCannotTellLocked();
    return false;
  }
  const auto& model = *stored;
  if (isComplete(model) && model->uid == record->uid) {
    holdLocked(model);
    return true;
  }
  // That login never reached the stores, or they were changed since: it logs in again, its entries
  // (and ticket) leave the lists as a logout's do, and the account they name is no session of this
  // app's.
  SessionRecord::update([named = model != nullptr, ended = *record->uid](SessionRecord& r) {
    if (r.uid != ended) return;  // another process of the app decided since: that stands
    r.endAccount(ended);
    r.endSession(named);
  });
  holdLocked(nullptr);
  return true;
}

std::shared_ptr<const koru::KORULoginModel> currentLoginLocked() {
  HeldLogin& h = held();
  // The first ask of a launch reads the stores. One that could not tell is not read again here: the
  // session owner takes the stored session up once they answer (restoreSession), and announces it.
  if (!heldForThisFolder(h)) {
    restoreLocked();
  } else {
    followOtherProcessesLocked();
  }
  return h.login;
}

std::string ticketOf(const std::shared_ptr<const koru::KORULoginModel>& login) {
  return login && login->vruss ? *login->vruss : std::string();
}

SessionMark currentSessionMarkLocked() { return SessionMark{generation().load(), ticketOf(currentLoginLocked())}; }

}  // namespace

void setSessionEndedElsewhereHandler(std::function<void()> handler) {
  std::lock_guard lock(boundaryMutex());
  endedElsewhereHandler() = std::move(handler);
}

void deleteStoredSessionTickets() {
  // Whatever host it was stored for (a redirect hop, a plain fetch, a page elsewhere): a ticket
  // cookie would go to that host with every later request, whoever is logged in by then.
  kit::CookieStorage::shared().deleteCookies(kSessionCookieName);
}

std::shared_ptr<const koru::KORULoginModel> currentLogin() {
  std::lock_guard lock(boundaryMutex());
  return currentLoginLocked();
}

std::shared_ptr<const koru::KORULoginModel> heldLogin() {
  std::lock_guard lock(boundaryMutex());
  const HeldLogin& h = held();
  return heldForThisFolder(h) ? h.login : nullptr;
}

bool cannotTellWhoIsLoggedIn() {
  std::lock_guard lock(boundaryMutex());
  const HeldLogin& h = held();
  return heldForThisFolder(h) && h.told == HeldLogin::Told::cannotTell;
}

bool restoreSession() {
  std::lock_guard lock(boundaryMutex());
  return restoreLocked();
}

SessionMark currentSessionMark() {
  std::lock_guard lock(boundaryMutex());
  return currentSessionMarkLocked();
}

std::string sessionTicketFor(const SessionMark& mark) {
  std::lock_guard lock(boundaryMutex());
  if (mark != currentSessionMarkLocked()) return {};
  return held().serviceTicket.empty() ? mark.ticket : held().serviceTicket;
}

void noteServiceTicket(std::string ticket) {
  // Called inside whileSessionIsCurrent, which holds the boundary mutex.
  held().serviceTicket = std::move(ticket);
}

SessionMark ambientSessionMark() {
  if (scopedMark && !sessionBegunInScope) return *scopedMark;
  SessionMark now = currentSessionMark();
  if (handedGeneration && now.generation != *handedGeneration)
    return SessionMark{*handedGeneration, kEndedSessionTicket};
  return now;
}

bool isCurrentSession(const SessionMark& mark) { return mark == currentSessionMark(); }

void beginSession(std::shared_ptr<const koru::KORULoginModel> login) {
  std::lock_guard lock(boundaryMutex());
  ++generation();
  deleteStoredSessionTickets();
  holdLocked(std::move(login));
  if (scopedMark) sessionBegunInScope = true;
}

void beginSession() {
  std::lock_guard lock(boundaryMutex());
  beginSession(koru::KORUMainManager::sharedManager().currentLoginModel());
}

void endSession(bool announce) {
  {
    std::lock_guard lock(boundaryMutex());
    ++generation();
    deleteStoredSessionTickets();
    holdLocked(nullptr);
  }
  if (announce) kit::NotificationCenter::defaultCenter().post(SessionDidEnd_Notification);
}

bool whileSessionIsCurrent(const SessionMark& mark, const std::function<void()>& work) {
  std::lock_guard lock(boundaryMutex());
  if (mark != currentSessionMarkLocked()) return false;
  work();
  return true;
}

SessionScope::SessionScope(SessionMark mark)
    : previous_(scopedMark), previousBegun_(sessionBegunInScope), mark_(std::move(mark)) {
  scopedMark = &mark_;
  sessionBegunInScope = false;
}

SessionScope::~SessionScope() {
  scopedMark = previous_;
  sessionBegunInScope = previousBegun_;
}

}  // namespace kestrova
