#include "platform/modules/statistics/VarnoMobStatLogManager.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <map>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/HttpRequest.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/modules/statistics/VarnoMobStatSession.h"
#include "platform/modules/statistics/VarnoMobStatSettings.h"
#include "platform/modules/statistics/VarnoUDID.h"
#include "platform/utilities/DeviceInfo.h"
#include "platform/utilities/Gzip.h"
#include "platform/utilities/OrbitraDomainManager.h"

namespace orbitra {

namespace {

std::mutex sharedMutex;
std::shared_ptr<VarnoMobStatLogManager> sharedInstance;

kit::Value& listIn(kit::Value& log, const char* key) {
  auto& list = log[key];
  if (!list.is_array()) list = kit::Value::array();
  return list;
}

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

// The items of `list`, in their order, once each item of `removed` has taken out one item equal to it.
kit::Value without(const kit::Value& list, const kit::Value& removed) {
  std::vector<bool> used(removed.size(), false);
  kit::Value left = kit::Value::array();
  for (const auto& item : list) {
    bool taken = false;
    for (std::size_t i = 0; i < removed.size() && !taken; ++i) {
      if (!used[i] && removed[i] == item) used[i] = taken = true;
    }
    if (!taken) left.push_back(item);
  }
  return left;
}

// What a record of one of the log's lists is, whatever is added to it later: a session by its id, an
// event by its id, label and first time (later events of its hour merge into it), anything else
// (crash records, which never change, and records of no known shape) by its whole content.
std::string identityOf(const char* list, const kit::Value& record) {
  if (!record.is_object()) return record.dump();
  const std::string kind = list;
  if (kind == "pr") return "pr:" + kit::Value(textIn(record, "i")).dump();
  if (kind == "ev") {
    const kit::Value* time = kit::memberOf(record, "t");
    return "ev:" + kit::Value(textIn(record, "i")).dump() + kit::Value(textIn(record, "l")).dump() +
           (time ? time->dump() : std::string());
  }
  return record.dump();
}

// What is left of `now`, the present state of a record that was sent as `sent`, once what was sent
// is taken out: nothing when it has not changed; the page views added since, when another writer
// added some to a sent session; the events merged since (their count and offsets), when another
// writer merged some into a sent event; else (replaced by something else) the whole record.
std::optional<kit::Value> leftOf(const char* list, const kit::Value& now, const kit::Value& sent) {
  if (now == sent) return std::nullopt;
  if (!now.is_object() || !sent.is_object()) return now;
  const std::string kind = list;
  if (kind == "pr") {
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
  if (kind == "ev") {
    const kit::Value* count = kit::memberOf(now, "c");
    const kit::Value* sentCount = kit::memberOf(sent, "c");
    const kit::Value* offsets = kit::memberOf(now, "s");
    const kit::Value* sentOffsets = kit::memberOf(sent, "s");
    if (!count || !sentCount || !count->is_number_integer() || !sentCount->is_number_integer() || !offsets ||
        !sentOffsets || !offsets->is_string() || !sentOffsets->is_string() ||
        count->get<std::int64_t>() <= sentCount->get<std::int64_t>() ||
        !offsets->get_ref<const std::string&>().starts_with(sentOffsets->get_ref<const std::string&>())) {
      return now;
    }
    kit::Value left = now;
    left["c"] = count->get<std::int64_t>() - sentCount->get<std::int64_t>();
    left["s"] = offsets->get<std::string>().substr(sentOffsets->get_ref<const std::string&>().size());
    return left;
  }
  return now;
}

// Takes what was sent out of one list of a log: each record of `sent` not found yet (`found` says
// which were, in this log or an earlier one) out of the first record of `records` with its identity,
// leaving what was added to it since.
kit::Value takeOutSent(const char* list, const kit::Value& records, const kit::Value& sent,
                       std::vector<bool>& found) {
  kit::Value left = kit::Value::array();
  for (const auto& record : records) {
    const std::string identity = identityOf(list, record);
    std::optional<kit::Value> kept = record;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (found[i] || identityOf(list, sent[i]) != identity) continue;
      found[i] = true;
      kept = leftOf(list, record, sent[i]);
      break;
    }
    if (kept) left.push_back(std::move(*kept));
  }
  return left;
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
    for (const auto& record : VarnoMobStatExceptionHandler::takePendingRecords())
      sharedInstance->putException(record);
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

void VarnoMobStatLogManager::putException(const kit::Value& record) {
  std::lock_guard<std::mutex> guard(mutex_);
  changeLog([record](kit::Value& values) {
    kit::Value log = logIn(values);
    auto& exceptions = listIn(log, "ex");
    exceptions.push_back(record);
    if (exceptions.size() > 1 && exceptions.dump().size() > kExceptionListCap)
      exceptions.erase(exceptions.begin());
    values[kLogKey] = std::move(log);
  });
}

void VarnoMobStatLogManager::sendLog() {
  auto self = shared_from_this();
  queue_->async([self] { self->syncSendAllLog(); });
}

void VarnoMobStatLogManager::syncSendAllLog() {
  std::lock_guard<std::mutex> guard(mutex_);
  setLastSendTimestamp(statNowMs());
  if (settings_->logSendWifiOnly() && DeviceInfo::getInternetConnection() != "wifi") return;
  const kit::Value old = defaults_.arrayForKey(kOldLogKey).value_or(kit::Value::array());
  // Sent, or dropped: a stored log that is not a dictionary cannot be sent.
  kit::Value gone = kit::Value::array();
  for (const auto& log : old) {
    if (!log.is_object() || syncSendLog(log)) gone.push_back(log);
  }
  // Only what was sent (or dropped) leaves: another process may have retired a log meanwhile. A
  // retired log never changes, so its content says which it is.
  changeLog([gone](kit::Value& values) {
    if (!values.contains(kOldLogKey) || !values[kOldLogKey].is_array()) return;
    kit::Value kept = without(values[kOldLogKey], gone);
    if (kept.empty()) {
      values.erase(kOldLogKey);
    } else {
      values[kOldLogKey] = std::move(kept);
    }
  });
  const kit::Value current = logIn(defaults_.dictionaryRepresentation());
  if (!syncSendLog(current)) return;
  // The records sent leave, each found by what it is rather than by its content: another process
  // may have added to one meanwhile (events merged into a sent event, page views to a sent session),
  // and what it added stays for the next upload, as do records it added of its own. Had it retired
  // the log meanwhile (a full log), the records sent are taken out of the retired log.
  changeLog([before = without(old, gone), current](kit::Value& values) {
    std::map<std::string, std::vector<bool>> found;
    for (const char* key : {"ev", "ex", "pr"}) found[key].assign(current[key].size(), false);
    auto takeOut = [&](kit::Value log) {
      for (const char* key : {"ev", "ex", "pr"})
        log[key] = takeOutSent(key, listIn(log, key), current[key], found[key]);
      return log;
    };
    if (values.contains(kOldLogKey) && values[kOldLogKey].is_array()) {
      // The old logs this pass did not read were retired since.
      const kit::Value retired = without(values[kOldLogKey], before);
      if (!retired.empty()) {
        kit::Value logs = without(values[kOldLogKey], retired);
        for (const auto& log : retired) {
          if (!log.is_object()) {
            logs.push_back(log);
            continue;
          }
          kit::Value left = takeOut(log);
          if (!left["ev"].empty() || !left["ex"].empty() || !left["pr"].empty())
            logs.push_back(std::move(left));
        }
        if (logs.empty()) {
          values.erase(kOldLogKey);
        } else {
          values[kOldLogKey] = std::move(logs);
        }
      }
    }
    values[kLogKey] = takeOut(logIn(values));
  });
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
  defaults_.setInteger(kIndexPerSessionKey, defaults_.integerForKey(kIndexPerSessionKey) + 1);
  return true;
}

double VarnoMobStatLogManager::lastSendTimestamp() const {
  if (!defaults_.objectForKey(kLastSendKey)) return -1;
  return defaults_.doubleForKey(kLastSendKey);
}

void VarnoMobStatLogManager::setLastSendTimestamp(double ms) { defaults_.setDouble(kLastSendKey, ms); }

void VarnoMobStatLogManager::resetLogSentIndexPerSession() { defaults_.setInteger(kIndexPerSessionKey, 0); }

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
