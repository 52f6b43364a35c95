#pragma once
// Which login the app is in. Each login begins a session and each logout ends it; the generation
// counts those changes, so a mark taken in one session never matches another, even the same user's
// next login. A request takes the mark of the session it was made in (KestrovaRequest): once that
// session has ended it is not sent, and its answer is dropped, whoever is logged in by then.
//
// The session owner moves the generation (beginSession / endSession); everything else only reads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "passport/KORULoginModel.h"

namespace kestrova {

// Posted on the main thread when a session has ended (a logout, or a new login over an old one).
// Screens that show the account's data or act for it leave on it (base/).
inline constexpr const char* SessionDidEnd_Notification = "SessionDidEnd_Notification";

struct SessionMark {
  uint64_t generation = 0;
  std::string ticket;  // the passport's session ticket then; empty when nobody was logged in
  bool operator==(const SessionMark&) const = default;
};

// Who is logged in now: the account the session began with, held in memory from its first moment
// (null when nobody is). The app's session record and the stores keep copies for the next launch;
// what the stores answer later (busy, failing, changed by another process) never changes who this
// is. Safe on any thread.
std::shared_ptr<const koru::KORULoginModel> currentLogin();
// Who is held as logged in, without asking the stores: none before the first ask of this launch.
std::shared_ptr<const koru::KORULoginModel> heldLogin();
// Takes who is logged in as a launch does: the app's session record decides (api/SessionRecord).
// Nobody there is nobody; its account is taken up only with that account's own ticket from the
// stores, and is nobody when they name another account or none. True when it could be told. While
// another process holds the keychain it cannot: who is logged in is then unknown
// (cannotTellWhoIsLoggedIn), which is not "nobody", until a login, a logout or a later call that the
// stores answer. Runs by itself at the first ask of a launch (and for app folders configured anew).
bool restoreSession();
// Whether the last read of the stores could not tell who is logged in, and no login or logout has
// decided it since. currentLogin() is then null, but the stores may hold a session: a logout must
// end it, a login must end it first, and the pattern lock must guard it.
bool cannotTellWhoIsLoggedIn();

// Who is logged in follows the session record, which another process of the app over the same folder
// may write: once it names someone else (or nobody), the session held here has ended, at the first
// ask that reads it, and `handler` runs on the main queue (it ends what the session put on screen and
// offers the login, as a session the service ended). Nothing of the ended session is written back.
void setSessionEndedElsewhereHandler(std::function<void()> handler);

// The session now: the generation and the ticket of who is logged in. Safe on any thread.
SessionMark currentSessionMark();
// The mark requests made on this thread take now: the one of an enclosing SessionScope, else the
// current one.
SessionMark ambientSessionMark();
// Whether `mark` is of the session the app is in now.
bool isCurrentSession(const SessionMark& mark);

// A new session begins (a login succeeded) with `login` as who is logged in; whatever was made
// before belongs to an ended one. The session ticket stored from answers goes with the old session.
void beginSession(std::shared_ptr<const koru::KORULoginModel> login);
// A new session of the account the passport's stores keep as current (it logged in again).
void beginSession();
// The session ends (a logout), at once and whatever the stores answer: nobody is logged in,
// requests of it are no longer sent and their answers are dropped, and the session ticket stored
// from answers goes. `announce` posts SessionDidEnd_Notification (on the calling thread, which is
// the main one).
void endSession(bool announce);

// The ticket a request of `mark` sends: the one the service set during that session if it set one
// (see noteServiceTicket), else the session's own; empty for an ended session.
std::string sessionTicketFor(const SessionMark& mark);
// Keeps `ticket` as the one the service set for the current session; call only inside
// whileSessionIsCurrent for an answer of that session. A cookie of the ticket's name that anything
// else stored is never sent for a session.
void noteServiceTicket(std::string ticket);

// Runs `work` only while `mark` is the current session, and no session begins or ends meanwhile:
// what an answer of a session stores (its cookies) is never kept once that session is over.
// Answers whether it ran.
bool whileSessionIsCurrent(const SessionMark& mark, const std::function<void()>& work);

// Deletes the stored session-ticket cookies of the API's hosts.
void deleteStoredSessionTickets();

// While it lives, requests made on this thread belong to `mark`: work posted to another queue, or
// put on the main queue, for a session stays that session's even when it runs after a logout or
// another login. A session that begins on this thread while it lives (a login reported here) is the
// one the rest of its work belongs to.
class SessionScope {
 public:
  explicit SessionScope(SessionMark mark);
  ~SessionScope();
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

 private:
  const SessionMark* previous_;
  bool previousBegun_;
  SessionMark mark_;
};

// `work` wrapped to run in the session current now (see SessionScope), wherever it runs later.
template <class Work>
auto inCurrentSession(Work work) {
  return [mark = ambientSessionMark(), work = std::move(work)]() mutable {
    SessionScope scope(mark);
    return work();
  };
}

}  // namespace kestrova
