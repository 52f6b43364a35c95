#pragma once
// What an upload of the statistics log takes out once it is sent, and how several senders of one
// store keep out of each other's way.
//
// A record of the log's lists is known by what it is, whatever is added to it later: a session by
// its id, an event by its id, label and first time, anything else by its whole content. An upload
// takes out what it sent by that identity and leaves what another writer added to a record meanwhile
// (page views added to a session, occurrences merged into an event).
//
// Several processes may upload one store at once. Before sending, a sender claims in the store, under
// the store's lock, the records it is about to send, and it sends only records that no live claim of
// another sender holds. Its claim goes once its upload is done, whether that succeeded or not, and
// what it did not take out is sent by a later upload. A claim lives exactly as long as its sender:
// each sender holds a lock on one byte (its slot) of the file "<store>.senders", which the system
// lets go when the process ends however it ends, so the claim of a sender that died is taken up again
// by the next upload.
//
// Everything here comes from the store and is checked before use: a record, count or claim of no
// known shape is left as it is (to be sent again rather than lost) or, for a claim, dropped.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace orbitra {

namespace statlog {

// The log's lists: events, crash records, sessions.
inline constexpr const char* kLists[] = {"ev", "ex", "pr"};

// The log's list `key`, made an empty list when it is anything else.
kit::Value& listIn(kit::Value& log, const char* key);
// Whether `log` is a dictionary none of whose lists holds anything.
bool isEmptyLog(const kit::Value& log);

// What a record of the list `list` is.
std::string identityOf(const char* list, const kit::Value& record);

// What is left of `now`, the present state of a record sent as `sent`, once what was sent is taken
// out: nothing when it has not changed; the page views added since to a session whose page views
// began with the sent ones; the occurrences merged since into an event whose count grew and whose
// offsets began with the sent ones; else (replaced by something else, or of no known shape) the whole
// record. Counts are whole numbers of at least 1: any other count leaves the whole record.
std::optional<kit::Value> leftOf(const char* list, const kit::Value& now, const kit::Value& sent);

enum class Match {
  // A record sent leaves only a stored record equal to it (a retired log's records never change).
  exact,
  // A record sent leaves the first stored record of its identity, keeping what was added since.
  identity,
};

// Takes the records of `sent` (a log: its lists) out of `logs`, searched in their order, each out of
// the first stored record it matches and that no earlier record of `sent` took. Under Match::identity
// the stored records equal to a record of `spared` (a log) are passed over: they are another of this
// upload's logs, which this one must not take.
void takeOutSent(const std::vector<kit::Value*>& logs, const kit::Value& sent, Match match,
                 const kit::Value& spared = kit::Value());

}  // namespace statlog

// One sender of a statistics store.
class VarnoMobStatSender {
 public:
  static constexpr int kMaxSenders = 64;

  // A sender of the store at `store`, holding a free slot of "<store>.senders" for as long as it
  // lives. None when no slot can be had.
  static std::shared_ptr<VarnoMobStatSender> make(const std::filesystem::path& store);
  ~VarnoMobStatSender();
  VarnoMobStatSender(const VarnoMobStatSender&) = delete;
  VarnoMobStatSender& operator=(const VarnoMobStatSender&) = delete;

  // Keeps of the store's claims (`claims`, whatever it holds, made a list) the live claims of other
  // senders: a claim of a sender that is gone, any claim in this sender's slot (made earlier, by it
  // or by a sender that died) and one of no known shape go. Answers the identities the claims kept
  // hold.
  std::set<std::string> keepOthersLiveClaims(kit::Value& claims) const;
  // This sender's claim of the records of those identities.
  kit::Value claimOf(const std::vector<std::string>& identities) const;

 private:
  VarnoMobStatSender(int fd, int slot);
  // Whether a sender holds the slot now.
  bool slotHeld(int slot) const;

  const int fd_;
  const int slot_;
};

}  // namespace orbitra
