#include "platform/modules/statistics/VarnoMobStatLogManager.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/HttpRequest.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/modules/statistics/VarnoMobStatLogSending.h"
#include "platform/modules/statistics/VarnoMobStatSession.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"
#include "platform/modules/statistics/VarnoUDID.h"
#include "platform/utilities/DeviceInfo.h"
#include "platform/utilities/Gzip.h"
#include "platform/utilities/OrbitraDomainManager.h"

namespace orbitra {

namespace {

using statlog::listIn;

std::mutex sharedMutex;
std::shared_ptr<VarnoMobStatLogManager> sharedInstance;

// Stored records are read back type-checked: whatever an older build or a damaged store left
// there reads as 0 or empty text, never as an exception.
double numberIn(const kit::Value& record, const char* key) {
  const kit::Value* found = kit::memberOf(record, key);
  return found && found->is_number() ? found->get<double>() : 0;
}

std::string textIn(const kit::Value& record, const char* key) {
  const kit::Value* found = kit::memberOf(record, key);
  return found && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t plusOne(std::int64_t count) {
  return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

}  // namespace

VarnoMobStatLogManager::VarnoMobStatLogManager(kit::UserDefaults& defaults,
                                               std::shared_ptr<VarnoMobStatSettings> settings,
                                               std::string deviceId, std::size_t logSizeCap)
    : defaults_(defaults),
      settings_(settings ? std::move(settings) : std::make_shared<VarnoMobStatSettings>()),
      deviceId_(std::move(deviceId)),
      logSizeCap_(logSizeCap),
      queue_(kit::makeSerialQueue("orbitra.statistics.log")) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Only a store without its log has anything to write: a launch with the log in place never waits
  // for another process holding the store.
  if (defaults_.dictionaryForKey(kLogKey)) return;
  defaults_.update([](kit::Value& values) {
    if (!values.contains(kLogKey) || !values[kLogKey].is_object()) values[kLogKey] = createBlankLog();
  });
}

std::filesystem::path VarnoMobStatLogManager::statisticsStorePath() {
  return kit::AppFolders::library() / "Preferences" / (kit::AppFolders::bundleId() + ".statistics.json");
}

namespace {

// One store per file for the life of the process: a manager made earlier (and its queue, up to the
// process's very end) may still refer to it.
kit::UserDefaults& statisticsStore(const std::filesystem::path& path) {
  static auto* stores = new std::map<std::filesystem::path, std::unique_ptr<kit::UserDefaults>>();
  auto& store = (*stores)[path];
  if (!store) store = std::make_unique<kit::UserDefaults>(path);
  return *store;
}

// Older versions kept the log in the standard defaults, where each page view rewrote the
// preferences file: moved once to the statistics store.
void moveFromStandardDefaults(kit::UserDefaults& store) {
  auto& standard = kit::UserDefaults::standard();
  for (const char* key : {VarnoMobStatLogManager::kLogKey, VarnoMobStatLogManager::kOldLogKey,
                          VarnoMobStatLogManager::kInprogressSessionKey, VarnoMobStatLogManager::kLastSendKey,
                          VarnoMobStatLogManager::kIndexPerSessionKey}) {
    const auto value = standard.objectForKey(key);
    if (!value) continue;
    if (!store.objectForKey(key)) store.setObject(key, *value);
    standard.removeObjectForKey(key);
  }
}

}  // namespace

std::shared_ptr<VarnoMobStatLogManager> VarnoMobStatLogManager::sharedManager(
    std::shared_ptr<VarnoMobStatSettings> settings) {
  std::lock_guard<std::mutex> guard(sharedMutex);
  if (!sharedInstance) {
    auto& store = statisticsStore(statisticsStorePath());
    moveFromStandardDefaults(store);
    sharedInstance = std::make_shared<VarnoMobStatLogManager>(store, std::move(settings), VarnoUDID::value());
    sharedInstance->takeUpCrashRecordsFrom(VarnoMobStatExceptionHandler::crashFolder());
  }
  return sharedInstance;
}

void VarnoMobStatLogManager::resetShared() {
  std::lock_guard<std::mutex> guard(sharedMutex);
  if (sharedInstance) sharedInstance->flush();
  sharedInstance.reset();
}

std::string VarnoMobStatLogManager::appId() const {
  std::lock_guard<std::mutex> guard(propertiesMutex_);
  return appId_;
}

void VarnoMobStatLogManager::setAppId(std::string appId) {
  std::lock_guard<std::mutex> guard(propertiesMutex_);
  appId_ = std::move(appId);
}

void VarnoMobStatLogManager::setSessionStartSource(std::function<double()> source) {
  std::lock_guard<std::mutex> guard(propertiesMutex_);
  sessionStartSource_ = std::move(source);
}

kit::Value VarnoMobStatLogManager::createBlankLog() {
  return {{"ev", kit::Value::array()}, {"ex", kit::Value::array()}, {"pr", kit::Value::array()}};
}

kit::Value VarnoMobStatLogManager::logIn(const kit::Value& values) {
  const kit::Value* stored = kit::memberOf(values, kLogKey);
  kit::Value log = stored && stored->is_object() ? *stored : createBlankLog();
  for (const char* key : {"ev", "ex", "pr"}) listIn(log, key);
  return log;
}

void VarnoMobStatLogManager::changeLog(const std::function<void(kit::Value& values)>& change) {
  // The log is read and written back under the store's lock: another process adding to the same
  // log between the two would otherwise lose what it added. While another process holds the store,
  // the store keeps the change and makes it once the store frees: a record made meanwhile is not lost.
  defaults_.update(change);
}

kit::Value VarnoMobStatLogManager::currentLog() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return logIn(defaults_.dictionaryRepresentation());
}

kit::Value VarnoMobStatLogManager::oldLogs() const {
  return defaults_.arrayForKey(kOldLogKey).value_or(kit::Value::array());
}

std::size_t VarnoMobStatLogManager::logSize() const { return currentLog().dump().size(); }

void VarnoMobStatLogManager::putSession(kit::Value sessionRecord) {
  auto self = shared_from_this();
  queue_->async([self, record = std::move(sessionRecord)] { self->syncPutSession(record); });
}

void VarnoMobStatLogManager::syncPutSession(const kit::Value& sessionRecord) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog(
      [record = sessionRecord, cap = logSizeCap_](kit::Value& values) { putSessionIn(values, record, cap); });
}

void VarnoMobStatLogManager::putSessionIn(kit::Value& values, const kit::Value& sessionRecord,
                                          std::size_t cap) {
  kit::Value log = logIn(values);
  const std::size_t size = log.dump().size() + sessionRecord.dump().size();
  const std::string id = textIn(sessionRecord, "i");
  auto& sessions = listIn(log, "pr");
  for (auto it = sessions.begin(); it != sessions.end(); ++it) {
    if (it->is_object() && textIn(*it, "i") == id) {
      sessions.erase(it);
      break;
    }
  }
  if (size < cap) {
    sessions.push_back(sessionRecord);
    values[kLogKey] = std::move(log);
    return;
  }
  // Full: the log waits in the old-log list and a new one starts with this session.
  retireLog(values, std::move(log));
  kit::Value fresh = createBlankLog();
  fresh["pr"].push_back(sessionRecord);
  values[kLogKey] = std::move(fresh);
}

void VarnoMobStatLogManager::retireLog(kit::Value& values, kit::Value log) {
  // A log with nothing in it is not worth a place.
  bool empty = true;
  for (const char* key : {"ev", "ex", "pr"}) empty = empty && listIn(log, key).empty();
  if (empty) return;
  kit::Value& old = values[kOldLogKey];
  if (!old.is_array()) old = kit::Value::array();
  old.push_back(std::move(log));
  while (old.size() > kMaxOldLogs) old.erase(old.begin());
}

void VarnoMobStatLogManager::addToSession(kit::Value sessionRecord) {
  auto self = shared_from_this();
  queue_->async([self, record = std::move(sessionRecord)] { self->syncAddToSession(record); });
}

void VarnoMobStatLogManager::syncAddToSession(const kit::Value& sessionRecord) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog([record = sessionRecord, cap = logSizeCap_](kit::Value& values) {
    addToSessionIn(values, record, cap);
  });
}

void VarnoMobStatLogManager::addToSessionIn(kit::Value& values, const kit::Value& sessionRecord,
                                            std::size_t cap) {
  kit::Value log = logIn(values);
  const std::string id = textIn(sessionRecord, "i");
  kit::Value merged = sessionRecord;
  auto& added = listIn(merged, "p");
  auto& sessions = listIn(log, "pr");
  kit::Value earlier = kit::Value::array();
  for (auto it = sessions.begin(); it != sessions.end(); ++it) {
    if (it->is_object() && textIn(*it, "i") == id) {
      if (const kit::Value* pages = kit::memberOf(*it, "p"); pages && pages->is_array()) earlier = *pages;
      sessions.erase(it);
      break;
    }
  }
  kit::Value pages = std::move(earlier);
  for (auto& page : added) pages.push_back(std::move(page));
  merged["p"] = std::move(pages);
  if (log.dump().size() + merged.dump().size() < cap) {
    sessions.push_back(std::move(merged));
    values[kLogKey] = std::move(log);
    return;
  }
  // Full: the log, with what it held of this session, waits in the old-log list; a new one starts
  // with this session's new page views only.
  retireLog(values, logIn(values));
  kit::Value fresh = createBlankLog();
  fresh["pr"].push_back(sessionRecord);
  values[kLogKey] = std::move(fresh);
}

void VarnoMobStatLogManager::putInprogressSession(const std::string& sessionId) {
  defaults_.setString(kInprogressSessionKey, sessionId);
}

std::optional<kit::Value> VarnoMobStatLogManager::getInprogressSession() const {
  const auto id = defaults_.stringForKey(kInprogressSessionKey);
  if (!id) return std::nullopt;
  const auto log = defaults_.dictionaryForKey(kLogKey);
  if (!log) return std::nullopt;
  auto sessions = log->find("pr");
  if (sessions == log->end() || !sessions->is_array()) return std::nullopt;
  for (const auto& record : *sessions) {
    if (record.is_object() && textIn(record, "i") == *id) return record;
  }
  return std::nullopt;
}

void VarnoMobStatLogManager::putEvent(kit::Value record) {
  auto self = shared_from_this();
  queue_->async([self, record = std::move(record)] { self->syncPutEvent(record); });
}

void VarnoMobStatLogManager::syncPutEvent(const kit::Value& record) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog([record, cap = logSizeCap_](kit::Value& values) { putEventIn(values, record, cap); });
}

void VarnoMobStatLogManager::putEventIn(kit::Value& values, const kit::Value& record, std::size_t cap) {
  kit::Value log = logIn(values);
  auto& events = listIn(log, "ev");
  const double time = numberIn(record, "t");
  // Hours are counted from half past one to half past the next (rounded, halves away from zero).
  const double bucket = std::round(time / 3600000.0);
  bool merged = false;
  for (auto& entry : events) {
    if (!entry.is_object() || textIn(entry, "i") != textIn(record, "i") ||
        textIn(entry, "l") != textIn(record, "l")) {
      continue;
    }
    const double entryTime = numberIn(entry, "t");
    if (std::round(entryTime / 3600000.0) != bucket) continue;
    const std::int64_t offset = kit::saturatedInt64(std::round(std::fabs(time - entryTime)));
    auto sequence = entry.find("s");
    std::string offsets = "0|";
    if (sequence != entry.end() && sequence->is_string())
      offsets = sequence->get<std::string>() + std::to_string(offset) + "|";
    // An entry's list of offsets stops growing at its limit: later events of the hour start
    // another entry, which the log's cap then bounds.
    if (offsets.size() > kMaxEventOffsetsLength) continue;
    entry["c"] = plusOne(kit::saturatedInt64(numberIn(entry, "c")));
    entry["s"] = std::move(offsets);
    merged = true;
    break;
  }
  if (merged) {
    values[kLogKey] = std::move(log);
    return;
  }
  appendWithinCap(values, std::move(log), "ev", record, cap);
}

void VarnoMobStatLogManager::appendWithinCap(kit::Value& values, kit::Value log, const char* list,
                                             const kit::Value& record, std::size_t cap) {
  if (log.dump().size() + record.dump().size() < cap) {
    listIn(log, list).push_back(record);
    values[kLogKey] = std::move(log);
    return;
  }
  retireLog(values, std::move(log));
  kit::Value fresh = createBlankLog();
  fresh[list].push_back(record);
  values[kLogKey] = std::move(fresh);
}

void VarnoMobStatLogManager::putEventWithDurationTime(kit::Value record) {
  auto self = shared_from_this();
  queue_->async([self, record = std::move(record)] { self->syncPutEventWithDurationTime(record); });
}

void VarnoMobStatLogManager::syncPutEventWithDurationTime(const kit::Value& record) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog([record, cap = logSizeCap_](kit::Value& values) {
    appendWithinCap(values, logIn(values), "ev", record, cap);
  });
}

void VarnoMobStatLogManager::appendException(kit::Value& log, const kit::Value& record) {
  auto& exceptions = listIn(log, "ex");
  exceptions.push_back(record);
  if (exceptions.size() > 1 && exceptions.dump().size() > kExceptionListCap)
    exceptions.erase(exceptions.begin());
}

void VarnoMobStatLogManager::putException(const kit::Value& record) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog([record](kit::Value& values) {
    kit::Value log = logIn(values);
    appendException(log, record);
    values[kLogKey] = std::move(log);
  });
}

void VarnoMobStatLogManager::takeUpCrashRecordsFrom(std::filesystem::path folder) {
  std::lock_guard<std::mutex> guard(mutex_);
  crashFolder_ = std::move(folder);
  takeUpCrashRecords();
}

namespace {

// A change of the store that must reach its file now or not at all: when the file is busy the store
// keeps the change to run later, and once abandoned those later runs do nothing. `result` is what
// its last run found.
template <class Result>
struct ChangeNowOrNever {
  std::mutex mutex;
  bool abandoned = false;
  Result result{};

  void abandon() {
    std::lock_guard<std::mutex> guard(mutex);
    abandoned = true;
  }
};

}  // namespace

void VarnoMobStatLogManager::takeUpCrashRecords() {
  if (crashFolder_.empty()) return;
  const auto pending = VarnoMobStatExceptionHandler::pendingRecords(crashFolder_);
  if (pending.empty()) return;
  auto change = std::make_shared<ChangeNowOrNever<bool>>();
  const bool landed = defaults_.update([change, pending, folder = crashFolder_](kit::Value& values) {
    std::lock_guard<std::mutex> guard(change->mutex);
    if (change->abandoned) return;
    auto present = [&folder](const std::string& name) {
      std::error_code ec;
      return std::filesystem::exists(folder / name, ec) || ec;
    };
    // The names taken earlier whose files are still there (their removal did not happen).
    kit::Value taken = kit::Value::array();
    if (const kit::Value* earlier = kit::memberOf(values, kTakenCrashesKey); earlier && earlier->is_array()) {
      for (const auto& name : *earlier) {
        if (name.is_string() && VarnoMobStatExceptionHandler::isRecordFileName(name.get<std::string>()) &&
            present(name.get<std::string>()))
          taken.push_back(name);
      }
    }
    kit::Value log = logIn(values);
    for (const auto& record : pending) {
      const std::string name = record.file.filename().string();
      if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
      // Read before the store's lock was ours: another process may have taken it since, and removed
      // its file, which also drops its name above. A file goes only after its record is in the store,
      // so one that is gone now was taken.
      if (!present(name)) continue;
      appendException(log, record.record);
      taken.push_back(name);
    }
    values[kLogKey] = std::move(log);
    values[kTakenCrashesKey] = std::move(taken);
  });
  if (!landed) {
    // The files stay for a later take-up.
    change->abandon();
    return;
  }
  for (const auto& record : pending) {
    std::error_code ec;
    std::filesystem::remove(record.file, ec);
  }
}

void VarnoMobStatLogManager::sendLog() {
  auto self = shared_from_this();
  queue_->async([self] { self->syncSendAllLog(); });
}

std::vector<VarnoMobStatLogManager::Upload> VarnoMobStatLogManager::claimIn(
    kit::Value& values, const VarnoMobStatSender& sender) {
  kit::Value claims = values.contains(kSendingKey) ? values[kSendingKey] : kit::Value::array();
  const std::set<std::string> held = sender.keepOthersLiveClaims(claims);
  // The part of `log` no other sender holds; none for an old log all of whose records another holds.
  auto unclaimed = [&held](const kit::Value& log, bool current) -> std::optional<Upload> {
    Upload upload{log, current, {}};
    bool withheld = false;
    for (const char* list : statlog::kLists) {
      auto& records = listIn(upload.log, list);
      kit::Value mine = kit::Value::array();
      for (auto& record : records) {
        std::string identity = statlog::identityOf(list, record);
        if (held.count(identity)) {
          withheld = true;
          continue;
        }
        upload.identities.push_back(std::move(identity));
        mine.push_back(std::move(record));
      }
      records = std::move(mine);
    }
    if (!current && withheld && statlog::isEmptyLog(upload.log)) return std::nullopt;
    return upload;
  };
  std::vector<Upload> uploads;
  if (values.contains(kOldLogKey) && values[kOldLogKey].is_array()) {
    // A stored log that is not a dictionary cannot be sent: it goes.
    kit::Value kept = kit::Value::array();
    for (const auto& log : values[kOldLogKey]) {
      if (!log.is_object()) continue;
      kept.push_back(log);
      if (auto upload = unclaimed(log, false)) uploads.push_back(std::move(*upload));
    }
    if (kept.empty()) {
      values.erase(kOldLogKey);
    } else {
      values[kOldLogKey] = std::move(kept);
    }
  }
  uploads.push_back(*unclaimed(logIn(values), true));
  std::vector<std::string> claimed;
  for (const auto& upload : uploads)
    claimed.insert(claimed.end(), upload.identities.begin(), upload.identities.end());
  claims.push_back(sender.claimOf(claimed));
  values[kSendingKey] = std::move(claims);
  return uploads;
}

void VarnoMobStatLogManager::settleIn(kit::Value& values, const VarnoMobStatSender& sender,
                                      const Upload& upload, bool sent, const std::vector<std::string>& rest,
                                      const kit::Value& spared) {
  if (sent) {
    kit::Value current = logIn(values);
    std::vector<kit::Value*> logs;
    kit::Value* old =
        values.contains(kOldLogKey) && values[kOldLogKey].is_array() ? &values[kOldLogKey] : nullptr;
    if (old) {
      for (auto& log : *old) logs.push_back(&log);
    }
    if (upload.current) {
      // Searched in the order the records were made: a log retired since the claim may hold them,
      // with what was added to them before it retired.
      logs.push_back(&current);
      statlog::takeOutSent(logs, upload.log, statlog::Match::identity, spared);
    } else {
      statlog::takeOutSent(logs, upload.log, statlog::Match::exact);
    }
    if (old) {
      std::erase_if(old->get_ref<kit::Value::array_t&>(),
                    [](const kit::Value& log) { return statlog::isEmptyLog(log); });
      if (old->empty()) values.erase(kOldLogKey);
    }
    values[kLogKey] = std::move(current);
  }
  kit::Value claims = values.contains(kSendingKey) ? values[kSendingKey] : kit::Value::array();
  sender.keepOthersLiveClaims(claims);
  if (!rest.empty()) claims.push_back(sender.claimOf(rest));
  if (claims.empty()) {
    values.erase(kSendingKey);
  } else {
    values[kSendingKey] = std::move(claims);
  }
}

void VarnoMobStatLogManager::syncSendAllLog() {
  std::lock_guard<std::mutex> guard(mutex_);
  setLastSendTimestamp(statNowMs());
  if (settings_->logSendWifiOnly() && DeviceInfo::getInternetConnection() != "wifi") return;
  takeUpCrashRecords();
  if (!sender_) sender_ = VarnoMobStatSender::make(defaults_.path());
  // Without a slot no claim can be made: the log waits for a later upload.
  if (!sender_) return;
  auto claim = std::make_shared<ChangeNowOrNever<std::vector<Upload>>>();
  const bool claimed = defaults_.update([claim, sender = sender_](kit::Value& values) {
    std::lock_guard<std::mutex> guard(claim->mutex);
    if (claim->abandoned) return;
    claim->result = claimIn(values, *sender);
  });
  // A claim that is not in the file keeps no other sender away: nothing is sent.
  if (!claimed) {
    claim->abandon();
    return;
  }
  std::vector<Upload> uploads;
  {
    std::lock_guard<std::mutex> guard(claim->mutex);
    uploads = std::move(claim->result);
  }
  kit::Value spared = createBlankLog();
  for (const auto& upload : uploads) {
    if (upload.current) continue;
    for (const char* list : statlog::kLists) {
      for (const auto& record : upload.log[list]) spared[list].push_back(record);
    }
  }
  for (std::size_t i = 0; i < uploads.size(); ++i) {
    const bool sent = syncSendLog(uploads[i].log);
    std::vector<std::string> rest;
    for (std::size_t j = i + 1; j < uploads.size(); ++j)
      rest.insert(rest.end(), uploads[j].identities.begin(), uploads[j].identities.end());
    changeLog([sender = sender_, upload = uploads[i], sent, rest = std::move(rest),
               spared](kit::Value& values) { settleIn(values, *sender, upload, sent, rest, spared); });
  }
}

bool VarnoMobStatLogManager::syncSendLog(const kit::Value& log) {
  if (!log.is_object()) return false;
  kit::Value body = log;
  body["he"] = createLogHeader();
  const auto compressed = gzipDeflate(body.dump());
  if (!compressed) return false;
  auto request = kit::HttpRequest::make(OrbitraDomainManager::getStatisticsDomain() + "/app.gif");
  request->setMethod("POST");
  request->setTimeout(kUploadTimeoutSeconds);
  request->setBody(*compressed);
  request->startSynchronous();
  if (request->responseStatusCode() != 200) return false;
  kit::NotificationCenter::defaultCenter().post(kSuccessSendNotification);
  defaults_.setInteger(kIndexPerSessionKey, plusOne(defaults_.integerForKey(kIndexPerSessionKey)));
  return true;
}

double VarnoMobStatLogManager::lastSendTimestamp() const {
  if (!defaults_.objectForKey(kLastSendKey)) return -1;
  return defaults_.doubleForKey(kLastSendKey);
}

void VarnoMobStatLogManager::setLastSendTimestamp(double ms) { defaults_.setDouble(kLastSendKey, ms); }

void VarnoMobStatLogManager::resetLogSentIndexPerSession() {
  // A session starts on the main thread, at every launch among others: the count is reset on the
  // log's queue, in order with the uploads that raise it, so another process holding the store keeps
  // no launch waiting; and a count at 0 already (most launches) is not written at all.
  auto self = shared_from_this();
  queue_->async([self] {
    if (self->defaults_.integerForKey(kIndexPerSessionKey) != 0)
      self->defaults_.setInteger(kIndexPerSessionKey, 0);
  });
}

kit::Value VarnoMobStatLogManager::createLogHeader() const {
  const auto [width, height] = DeviceInfo::getScreenResolution();
  const std::string mac = DeviceInfo::getMacAddress();
  const std::string channel = settings_->channelId();
  std::string version = settings_->shortAppVersion();
  if (version.empty()) version = DeviceInfo::getBundleVersion();
  std::function<double()> sessionStart;
  {
    std::lock_guard<std::mutex> guard(propertiesMutex_);
    sessionStart = sessionStartSource_;
  }
  return {
      {"t", statNowMs()},
      {"op", DeviceInfo::getNOP()},
      {"d", mac},
      {"wl", mac},
      {"c", channel.empty() ? std::string("AppStore") : channel},
      {"a", 0},
      {"n", version},
      {"o", "iOS"},
      {"l", DeviceInfo::getInternetConnection()},
      {"m", DeviceInfo::platform()},
      {"k", appId()},
      {"i", deviceId_},
      {"h", height},
      {"w", width},
      {"v", "3.1"},
      {"gl", ""},
      {"s", DeviceInfo::systemVersion()},
      {"cl", ""},
      {"sq", defaults_.integerForKey(kIndexPerSessionKey)},
      {"ss", sessionStart ? sessionStart() : 0.0},
  };
}

void VarnoMobStatLogManager::flush() {
  queue_->sync([] {});
}

}  // namespace orbitra
