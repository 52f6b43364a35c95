/*
 * Works out what an upload took out of the log, and keeps the claims of concurrent senders apart.
 * A record is matched to a sent one either exactly or by an identity built from a few fields. A
 * record that grew since it was sent keeps only its unsent remainder. Each sender holds the write
 * lock on one byte of a file beside the store, and its claim names that byte. A claim counts only
 * while some open file still holds that lock, so a dead sender's claim lapses without anyone
 * clearing it.
 */
#include "platform/modules/statistics/VarnoMobStatLogSending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kit/foundation/Json.h"

namespace orbitra {

namespace statlog {

namespace {

// Gives empty text when the member is absent or not a string, so identities of malformed records
// can still be built and compared.
std::string textIn(const kit::Value& record, const char* key) {
  const kit::Value* found = kit::memberOf(record, key);
  return found && found->is_string() ? found->get<std::string>() : std::string();
}

// A count as the store holds it: a whole number of at least 1 (none for anything else, so that no
// arithmetic is done on it).
std::optional<std::int64_t> countOf(const kit::Value* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto count = value->get<std::uint64_t>();
    // An unsigned value above the int64 maximum would turn negative when cast, so it is refused as
    // 0 is.
    if (count < 1 || count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(count);
  }
  if (value->is_number_integer()) {
    const auto count = value->get<std::int64_t>();
    if (count < 1) return std::nullopt;
    return count;
  }
  return std::nullopt;
}

const std::string* textMember(const kit::Value& record, const char* key) {
  const kit::Value* found = kit::memberOf(record, key);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// Only when the sent "p" list is a prefix of the current one does a remainder come back. For
// example, 5 pages now whose first 3 equal the 3 sent leave the last 2. Any other shape returns
// the record whole, so nothing unsent goes.
std::optional<kit::Value> leftOfSession(const kit::Value& now, const kit::Value& sent) {
  const kit::Value* pages = kit::memberOf(now, "p");
  const kit::Value* sentPages = kit::memberOf(sent, "p");
  if (!pages || !sentPages || !pages->is_array() || !sentPages->is_array() ||
      sentPages->size() > pages->size() ||
      !std::equal(sentPages->begin(), sentPages->end(), pages->begin())) {
    return now;
  }
  kit::Value left = now;
  left["p"] = kit::Value(
      kit::Value::array_t(pages->begin() + static_cast<std::ptrdiff_t>(sentPages->size()), pages->end()));
  return left;
}

// Count 5 against 3 sent, with "s" starting with the sent text, leaves "c" 2 and the text past
// that prefix: sent "1,2" of "1,2,3" leaves ",3". An equal or smaller count, or a differing
// prefix, returns the record whole.
std::optional<kit::Value> leftOfEvent(const kit::Value& now, const kit::Value& sent) {
  const auto count = countOf(kit::memberOf(now, "c"));
  const auto sentCount = countOf(kit::memberOf(sent, "c"));
  const std::string* offsets = textMember(now, "s");
  const std::string* sentOffsets = textMember(sent, "s");
  if (!count || !sentCount || !offsets || !sentOffsets || *count <= *sentCount ||
      !offsets->starts_with(*sentOffsets)) {
    return now;
  }
  kit::Value left = now;
  // Both at least 1 and the first the larger: the difference is in range.
  left["c"] = *count - *sentCount;
  left["s"] = offsets->substr(sentOffsets->size());
  return left;
}

}  // namespace

// Replaces a missing or non-array member with an empty array, so callers can walk the list and
// assign it back.
kit::Value& listIn(kit::Value& log, const char* key) {
  auto& list = log[key];
  if (!list.is_array()) list = kit::Value::array();
  return list;
}

// A non-object answers false, so it is never taken for a blank log.
bool isEmptyLog(const kit::Value& log) {
  if (!log.is_object()) return false;
  return std::all_of(std::begin(kLists), std::end(kLists), [&](const char* key) {
    const kit::Value* list = kit::memberOf(log, key);
    return !list || !list->is_array() || list->empty();
  });
}

// Leaves "c" and "s" out of an event's identity, so an event merged further after sending still
// matches its sent copy. Other lists, and non-objects, are identified by their whole JSON.
std::string identityOf(const char* list, const kit::Value& record) {
  const std::string kind = list;
  if (!record.is_object()) return kind + ":" + record.dump();
  if (kind == "pr") return "pr:" + kit::Value(textIn(record, "i")).dump();
  if (kind == "ev") {
    const kit::Value* time = kit::memberOf(record, "t");
    return "ev:" + kit::Value(textIn(record, "i")).dump() + kit::Value(textIn(record, "l")).dump() +
           (time ? time->dump() : std::string());
  }
  return kind + ":" + record.dump();
}

std::optional<kit::Value> leftOf(const char* list, const kit::Value& now, const kit::Value& sent) {
  // No value means nothing is left: an identical record was sent in full.
  if (now == sent) return std::nullopt;
  if (!now.is_object() || !sent.is_object()) return now;
  const std::string kind = list;
  if (kind == "pr") return leftOfSession(now, sent);
  if (kind == "ev") return leftOfEvent(now, sent);
  return now;
}

// Each sent record removes or trims at most one stored record across all the logs, the first that
// matches; found[i] marks it used. Two equal records stay one when only one was sent. Exact
// matching removes whole records only. In identity mode, a record also in `spared` is passed over
// untouched.
void takeOutSent(const std::vector<kit::Value*>& logs, const kit::Value& sent, Match match,
                 const kit::Value& spared) {
  for (const char* list : kLists) {
    const kit::Value* sentList = kit::memberOf(sent, list);
    if (!sentList || !sentList->is_array() || sentList->empty()) continue;
    const kit::Value* sparedList = kit::memberOf(spared, list);
    const bool sparing = match == Match::identity && sparedList && sparedList->is_array();
    std::vector<std::string> identities;
    if (match == Match::identity) {
      for (const auto& record : *sentList) identities.push_back(identityOf(list, record));
    }
    std::vector<bool> found(sentList->size(), false);
    for (kit::Value* log : logs) {
      if (!log || !log->is_object()) continue;
      kit::Value& records = listIn(*log, list);
      kit::Value left = kit::Value::array();
      for (auto& record : records) {
        const bool passedOver =
            sparing && std::find(sparedList->begin(), sparedList->end(), record) != sparedList->end();
        const std::string identity = match == Match::identity && !passedOver ? identityOf(list, record) : "";
        // The record is moved out; the list is rebuilt from `left` and assigned back below, so no
        // moved-from element survives.
        std::optional<kit::Value> kept = std::move(record);
        for (std::size_t i = 0; i < sentList->size() && !passedOver; ++i) {
          if (found[i]) continue;
          const bool same = match == Match::exact ? (*sentList)[i] == *kept : identities[i] == identity;
          if (!same) continue;
          found[i] = true;
          kept = match == Match::exact ? std::nullopt : leftOf(list, *kept, (*sentList)[i]);
          break;
        }
        if (kept) left.push_back(std::move(*kept));
      }
      records = std::move(left);
    }
  }
}

}  // namespace statlog

namespace {

// A write lock on the byte `slot` of the senders file, owned by the open file (not the process), so
// that two senders of one process keep apart as two processes do.
struct flock slotLock(short type, int slot) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = slot;
  lock.l_len = 1;
  // OFD lock requests require l_pid to be 0.
  lock.l_pid = 0;
  return lock;
}

}  // namespace

std::shared_ptr<VarnoMobStatSender> VarnoMobStatSender::make(const std::filesystem::path& store) {
  const std::string path = store.string() + ".senders";
  // O_NOFOLLOW makes the open fail on a symbolic link, and the fstat check below refuses anything
  // but a regular file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // F_OFD_SETLK does not wait. The first free slot wins; with all kMaxSenders slots held, no
    // sender is made and null comes back.
    for (int slot = 0; slot < kMaxSenders; ++slot) {
      struct flock lock = slotLock(F_WRLCK, slot);
      if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return std::shared_ptr<VarnoMobStatSender>(new VarnoMobStatSender(fd, slot));
    }
  }
  ::close(fd);
  return nullptr;
}

VarnoMobStatSender::VarnoMobStatSender(int fd, int slot) : fd_(fd), slot_(slot) {}

VarnoMobStatSender::~VarnoMobStatSender() { ::close(fd_); }  // closing lets go of the slot

// A query on this sender's own open file never reports its own lock, because OFD locks of one open
// file do not conflict. This is why keepOthersLiveClaims skips slot_ before asking.
bool VarnoMobStatSender::slotHeld(int slot) const {
  struct flock lock = slotLock(F_WRLCK, slot);
  // When it cannot be told, the claim is taken as live: its records wait rather than go twice.
  if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

// Rewrites `claims` in place, keeping only well-formed claims of other slots still locked. It
// drops this sender's earlier claim and those of dead senders. It returns every identity the kept
// claims hold, which this sender must not take.
std::set<std::string> VarnoMobStatSender::keepOthersLiveClaims(kit::Value& claims) const {
  std::set<std::string> held;
  kit::Value kept = kit::Value::array();
  if (claims.is_array()) {
    for (auto& claim : claims) {
      const kit::Value* slot = kit::memberOf(claim, "o");
      const kit::Value* identities = kit::memberOf(claim, "r");
      if (!slot || !slot->is_number_integer() || !identities || !identities->is_array()) continue;
      // Unsigned slot numbers are clamped to kMaxSenders, so a huge one fails the range test below
      // instead of wrapping.
      const std::int64_t number =
          slot->is_number_unsigned()
              ? static_cast<std::int64_t>(std::min<std::uint64_t>(slot->get<std::uint64_t>(),
                                                                  static_cast<std::uint64_t>(kMaxSenders)))
              : slot->get<std::int64_t>();
      if (number < 0 || number >= kMaxSenders || number == slot_ || !slotHeld(static_cast<int>(number)))
        continue;
      for (const auto& identity : *identities) {
        if (identity.is_string()) held.insert(identity.get<std::string>());
      }
      kept.push_back(std::move(claim));
    }
  }
  claims = std::move(kept);
  return held;
}

kit::Value VarnoMobStatSender::claimOf(const std::vector<std::string>& identities) const {
  // The claim's shape: "o" for the slot number and "r" for the identities, as keepOthersLiveClaims
  // reads them.
  return {{"o", slot_}, {"r", identities}};
}

}  // namespace orbitra
