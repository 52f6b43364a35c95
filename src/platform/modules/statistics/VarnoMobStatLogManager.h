#pragma once
// The statistics log: sessions, events and crash records kept in a store of their own between
// uploads (the app's is a file beside its preferences, not the preferences file every setting
// rewrites), bounded in size (a full log moves to the old-log list, which keeps the newest
// kMaxOldLogs), and uploaded as gzip JSON with a header of device and app facts to the collector's
// "/app.gif".
//
// Puts and uploads run one at a time, in call order, on the manager's own serial queue; crash
// records are put synchronously. Every change is written through to the defaults file, as a
// read-modify-write under the file's lock: several processes adding to one log lose nothing, and an
// upload takes out only what it sent. While another process holds the file, changes wait in the
// store's memory and are written once it frees.
//
// Several processes may upload one log at once: each sends only what no other is sending, by claims
// kept in the store (see VarnoMobStatLogSending.h). What an upload could not claim or send stays for a
// later one; so does what a sender that died had claimed.
//
// Crash records reach the log from the files the crash capture writes (no lock stands in the way of
// a dying process): they are taken up when the app's manager is made and before each upload, and a
// file goes only once its record is in the store's file. The names of the files taken are kept in the
// store until the files are gone, and a record is taken only while its file is still there, both seen
// under the store's lock: a record is never taken twice, however many processes take up at once.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Value.h"

namespace orbitra {

class VarnoMobStatSender;
class VarnoMobStatSettings;

class VarnoMobStatLogManager : public std::enable_shared_from_this<VarnoMobStatLogManager> {
 public:
  static constexpr const char* kLogKey = "VarnoMobStatLogKey";
  static constexpr const char* kOldLogKey = "VarnoMobStatLogOldKey";
  static constexpr const char* kInprogressSessionKey = "VarnoMobStatLogInprogressSession";
  static constexpr const char* kLastSendKey = "VarnoMobStatLogLastTS";
  static constexpr const char* kIndexPerSessionKey = "VarnoMobStatLogIndexPerSession";
  // The uploads under way: the claims of their senders.
  static constexpr const char* kSendingKey = "VarnoMobStatLogSendingKey";
  // The crash record files taken into the log and not yet removed.
  static constexpr const char* kTakenCrashesKey = "VarnoMobStatLogTakenCrashes";
  static constexpr const char* kSuccessSendNotification = "VaroMobStatSuccessSendLong";
  static constexpr std::size_t kLogSizeCap = 204800;
  static constexpr std::size_t kExceptionListCap = 5120;
  // Full logs kept for upload: off Wi-Fi with the Wi-Fi-only switch on, none is ever sent, so the
  // oldest go.
  static constexpr std::size_t kMaxOldLogs = 4;
  // The longest list of time offsets one merged event keeps; later ones start an entry of their own.
  static constexpr std::size_t kMaxEventOffsetsLength = 2048;
  static constexpr double kUploadTimeoutSeconds = 10;

  // `settings` gives the Wi-Fi-only switch, channel and app version at the moment of use.
  // `logSizeCap`: the bytes of JSON text one log may hold (kLogSizeCap unless a test asks for less).
  VarnoMobStatLogManager(kit::UserDefaults& defaults, std::shared_ptr<VarnoMobStatSettings> settings,
                         std::string deviceId, std::size_t logSizeCap = kLogSizeCap);

  // The app's manager on its own store (statisticsStorePath()), made on first use; what an older
  // version kept in the standard defaults moves there, and crash records left by an earlier
  // process join its log then.
  static std::shared_ptr<VarnoMobStatLogManager> sharedManager(
      std::shared_ptr<VarnoMobStatSettings> settings);
  static void resetShared();
  static std::filesystem::path statisticsStorePath();

  std::string appId() const;
  void setAppId(std::string appId);
  // The current session's start in ms (0 without a session), for the header's "ss".
  void setSessionStartSource(std::function<double()> source);

  // Queued: the session record (a snapshot) replaces the entry with its id, at the end of "pr".
  void putSession(kit::Value sessionRecord);
  // Queued: the session record's page views ("p") are added to those of the entry with its id,
  // whose other fields it replaces, at the end of "pr"; with no such entry (uploaded, or in a full
  // log) it starts one.
  void addToSession(kit::Value sessionRecord);
  void putInprogressSession(const std::string& sessionId);
  // The "pr" record of the current log whose "i" is the stored in-progress id.
  std::optional<kit::Value> getInprogressSession() const;
  // Queued: a simple event, merged with an earlier one of the same id, label and hour.
  void putEvent(kit::Value record);
  // Queued: a timed event, appended.
  void putEventWithDurationTime(kit::Value record);
  // Synchronous: a crash record, appended; the oldest goes when the list grows past its cap.
  void putException(const kit::Value& record);
  // Synchronous: takes the crash record files of `folder` into the log, now and before each upload.
  void takeUpCrashRecordsFrom(std::filesystem::path folder);
  // Queued: uploads the old logs and the current one.
  void sendLog();

  double lastSendTimestamp() const;
  void setLastSendTimestamp(double ms);
  // Queued: the count of this session's uploads back to 0 (no write when it is 0 already).
  void resetLogSentIndexPerSession();

  static kit::Value createBlankLog();
  kit::Value createLogHeader() const;
  // Bytes of the current log's JSON text.
  std::size_t logSize() const;
  kit::Value currentLog() const;
  kit::Value oldLogs() const;

  // The synchronous work behind the queued operations (each holds the manager's lock).
  void syncPutSession(const kit::Value& sessionRecord);
  void syncAddToSession(const kit::Value& sessionRecord);
  void syncPutEvent(const kit::Value& record);
  void syncPutEventWithDurationTime(const kit::Value& record);
  void syncSendAllLog();
  bool syncSendLog(const kit::Value& log);

  // Returns once every queued put and upload has run.
  void flush();

 private:
  // One log an upload pass sends: an old log, or the current one; with the identities of its records.
  struct Upload {
    kit::Value log;
    bool current = false;
    std::vector<std::string> identities;
  };

  // The current log among the store's values (a blank one when there is none).
  static kit::Value logIn(const kit::Value& values);
  // Runs `change` on the store's values as the file holds them now, and writes what it leaves. The
  // store may keep it and run it again later (the file busy), so it owns what it uses.
  void changeLog(const std::function<void(kit::Value& values)>& change);
  // `cap`: the bytes of JSON text one log may hold.
  static void putSessionIn(kit::Value& values, const kit::Value& sessionRecord, std::size_t cap);
  static void addToSessionIn(kit::Value& values, const kit::Value& sessionRecord, std::size_t cap);
  static void putEventIn(kit::Value& values, const kit::Value& record, std::size_t cap);
  // Appends a crash record to the log's list, dropping the oldest when the list grows past its cap.
  static void appendException(kit::Value& log, const kit::Value& record);
  // Takes up the crash record files of crashFolder_ (under the manager's lock).
  void takeUpCrashRecords();
  // Under the store's lock: claims for `sender` what no other live claim holds, and answers the logs to
  // send (the old ones that hold anything unclaimed, then the current one, even empty).
  static std::vector<Upload> claimIn(kit::Value& values, const VarnoMobStatSender& sender);
  // Under the store's lock, once `upload` went (`sent`) or failed: what it sent is taken out, and the
  // sender's claim holds only `rest`. `spared`: the old logs of the same upload pass.
  static void settleIn(kit::Value& values, const VarnoMobStatSender& sender, const Upload& upload, bool sent,
                       const std::vector<std::string>& rest, const kit::Value& spared);
  // Moves `log` to the old-log list, dropping the oldest past kMaxOldLogs.
  static void retireLog(kit::Value& values, kit::Value log);
  // Adds the record to the log's list when the log stays under its cap; else the log retires and a
  // new one starts with the record.
  static void appendWithinCap(kit::Value& values, kit::Value log, const char* list, const kit::Value& record,
                              std::size_t cap);

  kit::UserDefaults& defaults_;
  std::shared_ptr<VarnoMobStatSettings> settings_;
  const std::string deviceId_;
  const std::size_t logSizeCap_;
  std::shared_ptr<kit::Queue> queue_;
  mutable std::mutex mutex_;
  mutable std::mutex propertiesMutex_;
  std::string appId_;
  std::function<double()> sessionStartSource_;
  // Made at the first upload, under mutex_.
  std::shared_ptr<VarnoMobStatSender> sender_;
  std::filesystem::path crashFolder_;
};

}  // namespace orbitra
