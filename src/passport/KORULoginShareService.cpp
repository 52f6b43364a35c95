/*
 * Stores this app's accounts, the current one and a local list, in the user defaults, while every
 * ticket (vruss, ptoken, stoken) is moved into one keychain item keyed by uid. readAccounts() and
 * writeAccounts() split and rejoin the tickets. They move tickets out of files written by older
 * versions and blank them in set-aside damaged copies, and they refuse to write while the keychain
 * is busy. Separate keychain items hold the accounts shared across apps, the silent-login account,
 * the login action information and the device token; all but the device token are AES-sealed.
 * syncLoginModelInfo() merges the shared list into the current account and the local list before
 * most reads. accountsMutex() serialises every read-merge-write of the defaults.
 */
#include "passport/KORULoginShareService.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string_view>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Keychain.h"
#include "passport/KORUEncryptorAES.h"
#include "passport/KORULogService.h"
#include "passport/KORUMainManager.h"
#include "passport/PassportSettings.h"

namespace koru {

namespace {

// The current account and the local list are read, merged and written back in one step; API
// requests read them on other threads, so a step must never interleave with a logout's removal
// (which it would otherwise write back).
std::recursive_mutex& accountsMutex() {
  // Recursive because the public methods that hold it call syncLoginModelInfo(), which takes it
  // again on the same thread.
  static std::recursive_mutex mutex;
  return mutex;
}

// An empty uid counts as no uid.
bool hasUid(const KORULoginModel& model) { return model.uid && !model.uid->empty(); }

// An account is kept only with its uid and its ticket: a stored account without a ticket would
// look logged in and be refused by every service.
bool isStorable(const KORULoginModel& model) { return hasUid(model) && model.vruss && !model.vruss->empty(); }

std::string uidOf(const kit::Value& entry) {
  // Gives an empty text for a non-object, a missing uid or a uid that stringFromObject cannot
  // read.
  if (!entry.is_object()) return {};
  auto it = entry.find("uid");
  if (it == entry.end()) return {};
  return KORULoginModel::stringFromObject(*it).value_or("");
}

// Drops the first entry with the uid; true when one was dropped.
bool dropFirst(kit::Value& list, const std::string& uid) {
  // Erasing invalidates the iterator, so the loop returns at once. Later entries with the same uid
  // stay.
  for (auto it = list.begin(); it != list.end(); ++it) {
    // sameUid compares the uids as integers rather than as text.
    if (it->is_object() && it->contains("uid") && KORULoginShareService::sameUid(uidOf(*it), uid)) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

// An account's tickets never stand in the user defaults (a plain file): they live in one keychain
// item of this app's, by uid, and are put back into the accounts as they are read.
constexpr const char* kTicketKeys[] = {"vruss", "ptoken", "stoken"};

std::string ticketsAccount() { return kit::AppFolders::bundleId(); }

// None while the keychain is held busy by another process: the tickets are unknown then, not absent.
std::optional<kit::Value> readTickets() {
  auto item = kit::Keychain::shared().find(KORULoginShareService::kTicketsService, ticketsAccount());
  // Busy gives none. A missing item or an unparseable one both give an empty object, meaning no
  // tickets.
  if (item.status == kit::KeychainStatus::busy) return std::nullopt;
  std::optional<kit::Value> tickets;
  if (item.found()) tickets = kit::parseJsonObject(item.data);
  return tickets ? *tickets : kit::Value::object();
}

bool writeTickets(const kit::Value& tickets) {
  auto& keychain = kit::Keychain::shared();
  // No tickets left removes the item; an item already gone counts as success.
  if (tickets.empty()) {
    const auto status = keychain.remove(KORULoginShareService::kTicketsService, ticketsAccount());
    return status == kit::KeychainStatus::ok || status == kit::KeychainStatus::notFound;
  }
  return keychain.save(KORULoginShareService::kTicketsService, ticketsAccount(),
                       kit::toBytes(tickets.dump(-1, ' ', false, kit::Value::error_handler_t::replace))) ==
         kit::KeychainStatus::ok;
}

bool holdsTickets(const kit::Value& entry) {
  if (!entry.is_object()) return false;
  for (const char* key : kTicketKeys) {
    if (entry.contains(key)) return true;
  }
  return false;
}

// Moves the entry's tickets out of it, into `tickets` under its uid.
void takeTickets(kit::Value& entry, kit::Value& tickets) {
  if (!entry.is_object()) return;
  const std::string uid = uidOf(entry);
  for (const char* key : kTicketKeys) {
    auto found = entry.find(key);
    if (found == entry.end()) continue;
    // A ticket of an entry without a uid is dropped rather than stored, and it is still erased
    // from the entry.
    if (!uid.empty()) tickets[uid][key] = std::move(*found);
    entry.erase(found);
  }
}

// Puts the entry's tickets back; one the entry still holds itself (a file of an older version) wins.
void giveTickets(kit::Value& entry, const kit::Value& tickets) {
  if (!entry.is_object()) return;
  const auto own = tickets.find(uidOf(entry));
  if (own == tickets.end() || !own->is_object()) return;
  for (const auto& [key, value] : own->items()) {
    // Keys the entry already holds are not overwritten by the keychain copy.
    if (!entry.contains(key)) entry[key] = value;
  }
}

// Empties the value of every ticket key in a preferences file's text, as far as the text goes: the
// text may be damaged anywhere, so it is scanned, not parsed. True when anything changed.
bool blankTickets(std::string& text) {
  bool changed = false;
  for (const char* key : kTicketKeys) {
    const std::string quoted = std::string("\"") + key + "\"";
    // The search resumes one byte past the match, so every occurrence of the key is visited,
    // including those after an edit.
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
      size_t i = at + quoted.size();
      auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
      };
      skipSpace();
      // A quoted key not followed by a colon, for example one that appears as a value, is left
      // untouched.
      if (i >= text.size() || text[i] != ':') continue;
      ++i;
      skipSpace();
      size_t start = i, end = i;
      if (i < text.size() && text[i] == '"') {
        start = ++i;
        while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        end = std::min(i, text.size());
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != '\n') ++i;
        end = i;
        // Example: `"ptoken": 42,` becomes `"ptoken": "",`. The quotes are written because the
        // original value had none.
        if (end > start) {  // a number or other bare value becomes an empty text
          text.replace(start, end - start, "\"\"");
          changed = true;
          continue;
        }
      }
      // Example: `"vruss": "ab\"c"` becomes `"vruss": ""`. An unterminated quoted value is erased
      // up to the end of the text.
      if (end > start) {
        text.erase(start, end - start);
        changed = true;
      }
    }
  }
  return changed;
}

// The copies of a damaged preferences file set aside beside it keep every byte of it, tickets of an
// older version included: those are blanked once the tickets live in the keychain.
void blankTicketsInSetAsideCopies() {
  const auto file = kit::UserDefaults::standard().path();
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code ec;
  // The error_code overloads make a missing folder or an unreadable entry end the loop instead of
  // throwing.
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code typeError;
    // is_regular_file follows links, so symlinks are excluded separately; only real files beside
    // the preferences file are rewritten.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    auto text = kit::readFile(it->path());
    // A copy is written back only when something was blanked.
    if (text && blankTickets(*text)) kit::writeFileAtomically(it->path(), *text);
  }
}

// Once per preferences file in this process, and after each move of tickets to the keychain.
void blankSetAsideCopiesOnce() {
  static std::mutex mutex;
  // Remembers the last preferences path handled, so a change of the preferences file triggers one
  // more pass.
  static std::filesystem::path done;
  std::lock_guard<std::mutex> guard(mutex);
  const auto file = kit::UserDefaults::standard().path();
  if (file == done) return;
  done = file;
  blankTicketsInSetAsideCopies();
}

// This app's view of its accounts: the current one and the local list, with their tickets.
struct StoredAccounts {
  std::optional<kit::Value> current;
  kit::Value local = kit::Value::array();
  bool ticketsUnread = false;  // the keychain was busy: written back, they would lose their tickets
};

bool writeAccounts(const StoredAccounts& accounts) {
  // With the keychain unread, the in-memory accounts have no tickets, and writing them would drop
  // the stored tickets.
  if (accounts.ticketsUnread) return false;
  kit::Value tickets = kit::Value::object();
  kit::Value local = accounts.local;
  // Tickets are taken from copies, so the caller's StoredAccounts keeps its tickets.
  for (auto& entry : local) takeTickets(entry, tickets);
  std::optional<kit::Value> current = accounts.current;
  if (current) takeTickets(*current, tickets);  // the current account's are the newest
  // The tickets first: accounts written without them and then not kept would be lost.
  const auto stored = readTickets();
  if (!stored) return false;
  if (tickets != *stored && !writeTickets(tickets)) return false;
  auto& defaults = kit::UserDefaults::standard();
  bool ok = true;
  if (current) {
    ok = defaults.setDictionary(KORULoginShareService::kCurrentLoginModelKey, *current);
  } else {
    defaults.removeObjectForKey(KORULoginShareService::kCurrentLoginModelKey);
  }
  // setArray is evaluated before "&& ok", so the list is written even when the current account
  // failed.
  ok = defaults.setArray(KORULoginShareService::kLocalLoginModelListKey, local) && ok;
  // synchronize runs in every case, and any failed step makes the result false.
  return defaults.synchronize() && ok;
}

StoredAccounts readAccounts() {
  auto& defaults = kit::UserDefaults::standard();
  StoredAccounts accounts;
  accounts.current = defaults.dictionaryForKey(KORULoginShareService::kCurrentLoginModelKey);
  if (auto list = defaults.arrayForKey(KORULoginShareService::kLocalLoginModelListKey))
    accounts.local = *list;
  // Must be checked before giveTickets, which adds ticket keys to every entry it matches.
  bool older = accounts.current && holdsTickets(*accounts.current);
  for (const auto& entry : accounts.local) older = older || holdsTickets(entry);
  const auto read = readTickets();
  accounts.ticketsUnread = !read;
  const kit::Value tickets = read.value_or(kit::Value::object());
  if (accounts.current) giveTickets(*accounts.current, tickets);
  for (auto& entry : accounts.local) giveTickets(entry, tickets);
  // A file written by an older version still holds tickets: they move to the keychain now.
  if (older && writeAccounts(accounts)) blankTicketsInSetAsideCopies();
  blankSetAsideCopiesOnce();
  return accounts;
}

// Each call reads the defaults and the keychain again; nothing is cached.
kit::Value localList() { return readAccounts().local; }

bool writeLocalList(const kit::Value& list) {
  StoredAccounts accounts = readAccounts();
  // The current account is read and written back with the list, so writeAccounts sees all the
  // tickets at once.
  accounts.local = list;
  return writeAccounts(accounts);
}

std::optional<kit::Bytes> seal(const kit::Value& object) {
  return KORUEncryptorAES::encryptDataFromObject(object, PassportSettings::shareKeyText(),
                                                 PassportSettings::shareIvText());
}

std::optional<kit::Bytes> sealedEmpty() {
  // The sealed empty text marks an item that exists but holds no value.
  return KORUEncryptorAES::encryptString("", PassportSettings::shareKeyText(),
                                         PassportSettings::shareIvText());
}

std::optional<kit::Value> open(const kit::Bytes& data) {
  return KORUEncryptorAES::decryptObjectFromData(data, PassportSettings::shareKeyText(),
                                                 PassportSettings::shareIvText());
}

bool save(const char* service, const char* account, const std::optional<kit::Bytes>& data) {
  // When sealing failed, nothing is written and false is returned.
  if (!data) return false;
  return kit::Keychain::shared().save(service, account, *data) == kit::KeychainStatus::ok;
}

bool createEmpty(const char* service, const char* account) { return save(service, account, sealedEmpty()); }

TransferModels modelsFrom(const kit::Value& list) {
  TransferModels models;
  for (const auto& entry : list) {
    // Entries the transfer model cannot be built from are skipped.
    if (auto model = KORUTOLoginModel::initWithDictionary(entry)) models.push_back(model);
  }
  return models;
}

}  // namespace

bool KORULoginShareService::sameUid(const std::string& a, const std::string& b) {
  return kit::integerValueOfText(a) == kit::integerValueOfText(b);
}

KORULoginShareService& KORULoginShareService::sharedInstance() {
  // Created once and never deleted, so the `this` captured by the foreground observer stays valid.
  static KORULoginShareService* instance = new KORULoginShareService();
  return *instance;
}

KORULoginShareService::KORULoginShareService() {
  // Each return to the foreground retries the silent login.
  foregroundObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kWillEnterForegroundNotification, [this](const kit::Notification&) { autoSilenceLogin(); });
}

std::shared_ptr<KORUTOLoginModel> KORULoginShareService::readCurrentLoginModel() {
  std::lock_guard lock(accountsMutex());
  // The shared accounts are merged in and written back before the current account is read.
  syncLoginModelInfo();
  auto current = readAccounts().current;
  return current ? KORUTOLoginModel::initWithDictionary(*current) : nullptr;
}

std::optional<std::shared_ptr<KORUTOLoginModel>> KORULoginShareService::readCurrentLoginModelIfKnown() {
  std::lock_guard lock(accountsMutex());
  syncLoginModelInfo();
  const StoredAccounts accounts = readAccounts();
  // No current account needs no ticket to tell: nobody is logged in, keychain held or not.
  if (accounts.ticketsUnread && accounts.current) return std::nullopt;
  return accounts.current ? KORUTOLoginModel::initWithDictionary(*accounts.current) : nullptr;
}

bool KORULoginShareService::saveCurrentLoginModel(const KORULoginModel& model) {
  std::lock_guard lock(accountsMutex());
  // Rejected before anything is read or written.
  if (!isStorable(model)) return false;
  StoredAccounts accounts = readAccounts();
  // Only the current account changes; the local list is left as stored.
  accounts.current = model.toDictionary();
  return writeAccounts(accounts);
}

bool KORULoginShareService::removeCurrentLoginModel() {
  std::lock_guard lock(accountsMutex());
  StoredAccounts accounts = readAccounts();
  accounts.current.reset();
  return writeAccounts(accounts);
}

TransferModels KORULoginShareService::readLocalLoginModelList() {
  std::lock_guard lock(accountsMutex());
  syncLoginModelInfo();
  return modelsFrom(localList());
}

bool KORULoginShareService::addLocalLoginModel(const KORULoginModel& model) {
  std::lock_guard lock(accountsMutex());
  if (!isStorable(model)) return false;
  kit::Value list = localList();
  // An earlier entry for the uid is dropped and the new one goes to the end, so the list ends with
  // the latest addition.
  dropFirst(list, *model.uid);
  list.push_back(model.toDictionary());
  return writeLocalList(list);
}

bool KORULoginShareService::removeLocalLoginModel(const KORULoginModel& model) {
  std::lock_guard lock(accountsMutex());
  // Removal needs only a uid, unlike adding, which needs a ticket too.
  if (!hasUid(model)) return false;
  kit::Value list = localList();
  dropFirst(list, *model.uid);
  return writeLocalList(list);
}

void KORULoginShareService::syncLoginModelInfo() {
  std::lock_guard lock(accountsMutex());
  auto& defaults = kit::UserDefaults::standard();
  StoredAccounts stored = readAccounts();
  kit::Value& local = stored.local;
  std::optional<kit::Value>& current = stored.current;
  // A missing, busy or unreadable shared item reads as no shared accounts.
  TransferModels shared = readAllSharedLoginModels().value_or(TransferModels{});

  if (current) {
    // The current account takes the shared copy with the same uid, but only if that copy carries a
    // ticket.
    const std::string currentUid = uidOf(*current);
    for (const auto& account : shared) {
      if (sameUid(account->uid.value_or(""), currentUid)) {
        if (isStorable(*account)) current = account->toDictionary();
        break;
      }
    }
  } else if (!shared.empty() && isStorable(*shared.front()) &&
             KORUMainManager::sharedManager().loginShareMode() == 2 &&
             !defaults.boolForKey(kSelectShareModelOnKey)) {
    // Silent mode: the newest shared account becomes this app's account without asking.
    const auto& newest = shared.front();
    current = newest->toDictionary();
    dropFirst(local, newest->uid.value_or(""));
    local.push_back(*current);
    KORULogService::sharedInstance().silentLoginLog();
  }

  if (!local.empty()) {
    // Each shared account found locally is replaced by its shared copy and moved to the end.
    // Example: local [A,B,C] with shared [C,A] becomes [A,B,C'] and then [B,C',A'].
    for (const auto& account : shared) {
      if (dropFirst(local, account->uid.value_or(""))) local.push_back(account->toDictionary());
    }
  }

  // Any write failure, including a busy keychain, goes unreported; the next sync retries.
  writeAccounts(stored);
}

std::optional<TransferModels> KORULoginShareService::readAllSharedLoginModels() {
  auto item = kit::Keychain::shared().find(kShareService, kShareAccount);
  // A missing item is created empty and reported as none, so later reads find it.
  if (item.status == kit::KeychainStatus::notFound) {
    createEmpty(kShareService, kShareAccount);
    return std::nullopt;
  }
  // Other failures, such as a busy keychain, give none without touching the item.
  if (!item.found()) return std::nullopt;
  auto list = open(item.data);
  if (!list || !list->is_array()) return std::nullopt;
  return modelsFrom(*list);
}

// Gives the shared accounts whose uid is not in this app's local list, after a sync.
TransferModels KORULoginShareService::readSharedLoginModels() {
  syncLoginModelInfo();
  kit::Value local = localList();
  TransferModels out;
  for (const auto& account : readAllSharedLoginModels().value_or(TransferModels{})) {
    bool inLocal = false;
    for (const auto& entry : local) {
      if (sameUid(uidOf(entry), account->uid.value_or(""))) {
        inLocal = true;
        break;
      }
    }
    if (!inLocal) out.push_back(account);
  }
  return out;
}

bool KORULoginShareService::addSharedLoginModel(const KORULoginModel& model) {
  if (!isStorable(model)) return false;
  auto item = kit::Keychain::shared().find(kShareService, kShareAccount);
  kit::Value list = kit::Value::array();
  if (item.found()) {
    // Unreadable stored content is replaced by a fresh list holding only this account.
    if (auto stored = open(item.data); stored && stored->is_array()) list = *stored;
    dropFirst(list, *model.uid);
  } else if (item.status != kit::KeychainStatus::notFound) {
    return false;
  }
  // Newest first, capped: with five stored, the new one goes in front and the last one is cut.
  list.insert(list.begin(), model.toDictionary());
  if (list.size() > kMaxSharedAccounts) list.erase(list.begin() + kMaxSharedAccounts, list.end());
  return save(kShareService, kShareAccount, seal(list));
}

bool KORULoginShareService::removeSharedLoginModel(const KORULoginModel& model) {
  if (!hasUid(model)) return false;
  auto item = kit::Keychain::shared().find(kShareService, kShareAccount);
  // A missing item is created empty, and that creation's result is returned.
  if (item.status == kit::KeychainStatus::notFound) return createEmpty(kShareService, kShareAccount);
  if (!item.found()) return false;
  kit::Value list = kit::Value::array();
  if (auto stored = open(item.data); stored && stored->is_array()) list = *stored;
  kit::Value kept = kit::Value::array();
  for (auto& entry : list) {
    // Every entry with the uid is dropped, not just the first as dropFirst does.
    if (!sameUid(uidOf(entry), *model.uid)) kept.push_back(entry);
  }
  return save(kShareService, kShareAccount, seal(kept));
}

bool KORULoginShareService::saveSilenceLoginModel(const KORULoginModel& model) {
  if (!isStorable(model)) return false;
  return save(kSilenceService, kSilenceAccount, seal(model.toDictionary()));
}

std::shared_ptr<KORUTOLoginModel> KORULoginShareService::readSilenceLoginModel() {
  auto item = kit::Keychain::shared().find(kSilenceService, kSilenceAccount);
  if (item.status == kit::KeychainStatus::notFound) {
    createEmpty(kSilenceService, kSilenceAccount);
    return nullptr;
  }
  if (!item.found()) return nullptr;
  auto object = open(item.data);
  return object ? KORUTOLoginModel::initWithDictionary(*object) : nullptr;
}

bool KORULoginShareService::removeSilenceLoginModel() {
  // Overwrites the item with a sealed empty text rather than deleting it.
  return createEmpty(kSilenceService, kSilenceAccount);
}

void KORULoginShareService::openSelectShareMode() {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setBool(kSelectShareModelOnKey, true);
  defaults.synchronize();
}

void KORULoginShareService::autoSilenceLogin() {
  auto& hub = KORUMainManager::sharedManager();
  // Runs only in share mode 2 with nobody logged in and the select-share mode not opened. It then
  // logs in the first shared account.
  if (hub.loginShareMode() != 2) return;
  if (hub.currentLoginModel()) return;
  if (kit::UserDefaults::standard().boolForKey(kSelectShareModelOnKey)) return;
  auto shared = hub.sharedLoginModelList();
  if (!shared || shared->empty()) return;
  KORULogService::sharedInstance().silentLoginLog();
  hub.loginWithLoginModel(shared->front());
}

bool KORULoginShareService::saveDeviceToken(const std::string& token) {
  return kit::Keychain::shared().save(kDeviceTokenService, kDeviceTokenAccount, kit::toBytes(token)) ==
         kit::KeychainStatus::ok;
}

std::optional<std::string> KORULoginShareService::readDeviceToken() {
  auto item = kit::Keychain::shared().find(kDeviceTokenService, kDeviceTokenAccount);
  if (!item.found()) return std::nullopt;
  return kit::toString(item.data);
}

bool KORULoginShareService::clearDeviceToken() {
  auto item = kit::Keychain::shared().find(kDeviceTokenService, kDeviceTokenAccount);
  // With no stored item, nothing is written and false is returned. Otherwise the token is cleared
  // by saving empty bytes over it.
  if (!item.found()) return false;
  return kit::Keychain::shared().save(kDeviceTokenService, kDeviceTokenAccount, {}) ==
         kit::KeychainStatus::ok;
}

bool KORULoginShareService::saveLoginActionInfo(const kit::Value& info) {
  if (!info.is_object()) return false;
  kit::Value record = kit::Value::object();
  for (const char* key : {"uid", "account", "accounttype", "password", "ubi"}) {
    auto it = info.find(key);
    auto text = it == info.end() ? std::nullopt : KORULoginModel::stringFromObject(*it);
    // All five keys must be present and read as non-empty text, or nothing is stored.
    if (!text || text->empty()) return false;
    record[key] = *text;
  }
  auto item = kit::Keychain::shared().find(kActionInfoService, kActionInfoAccount);
  kit::Value map = kit::Value::object();
  if (item.found()) {
    // Unreadable stored content is replaced by a map holding only this record.
    if (auto stored = open(item.data); stored && stored->is_object()) map = *stored;
  } else if (item.status != kit::KeychainStatus::notFound) {
    return false;
  }
  // Keyed by the uid text exactly as given, so uids that sameUid would match but that are written
  // differently get separate records.
  map[record["uid"].get<std::string>()] = record;
  return save(kActionInfoService, kActionInfoAccount, seal(map));
}

std::optional<kit::Value> KORULoginShareService::readLoginActionInfoByUid(const std::string& uid) {
  // An empty uid is never looked up.
  if (uid.empty()) return std::nullopt;
  auto item = kit::Keychain::shared().find(kActionInfoService, kActionInfoAccount);
  if (item.status == kit::KeychainStatus::notFound) {
    createEmpty(kActionInfoService, kActionInfoAccount);
    return std::nullopt;
  }
  if (!item.found()) return std::nullopt;
  auto map = open(item.data);
  // A map that cannot be opened or is not an object reads as no record.
  if (!map || !map->is_object()) return std::nullopt;
  auto it = map->find(uid);
  if (it == map->end()) return std::nullopt;
  return *it;
}

}  // namespace koru
