#pragma once
// The behaviour log: every platform call made on the app's behalf leaves a record, kept in
// Documents/"orbitra_statistics_log.plist" (a list of record dictionaries in arrival order) and
// uploaded gzip-compressed, marked and Base64-encoded as "stats=" to the collector's "/pushlog": the
// very first record at once, later ones whenever 20 are pending.
//
// The list and the file are guarded together by one lock; at most one upload runs at a time, built
// from a snapshot on the global queue. After it, on the main queue, the records it carried leave
// the list and the file when the collector took them; a failed upload keeps them for the next one.
// At most kMaxRecords of the newest records are kept: a collector that stays down for long drops
// the oldest ones rather than growing the file and every upload without limit.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "platform/behavior/Behavior.h"

namespace orbitra {

struct NetworkInfoData {
  std::string providerName;
  std::string mcc;
  std::string mnc;
};

class VPushStatisticsManager : public std::enable_shared_from_this<VPushStatisticsManager> {
 public:
  static constexpr std::size_t kBatchSize = 20;
  static constexpr std::size_t kMaxRecords = 1000;
  static constexpr const char* kLogFileName = "orbitra_statistics_log.plist";
  static constexpr const char* kFirstTriggerKey = "orbitra_statictics_first_trigger";

  // The shared manager; its list is loaded from the file when it is made.
  static std::shared_ptr<VPushStatisticsManager> sharedInstance();
  // Forgets the shared manager (between tests). An upload it has in flight is not applied afterwards:
  // the file stays as the next manager found it, so that manager's records are never written over.
  static void resetShared();
  // The one entry point of the callers: hands the record to the shared manager.
  static void addAction(const Behavior& record);

  VPushStatisticsManager();

  // Appends the record to the list and the file, then checks whether an upload is due.
  void addActionRecord(const Behavior& record);
  // Starts an upload when the first one was never triggered or 20 records or more are pending.
  void checkStatSend();
  // YES once: when the user-defaults mark is absent (it is then set to "trigger").
  bool checkFirstTimeUpload();

  // The records not yet sent, as dictionaries.
  std::vector<kit::Value> actions() const;
  bool isUploading() const;

  // The file's list, or none when there is no readable file.
  std::optional<kit::Value> readVPLogData() const;
  bool writeVPLogData(const kit::Value& array) const;
  void clearVPLogData() const;

  // The upload payload for these records, and its encodings.
  kit::Value generateWholeJsonData(const std::vector<kit::Value>& records) const;
  static kit::Value generateProtocolVersionData() { return "1.0"; }
  kit::Value generateCommonData() const;
  kit::Value generateUserDevice() const;
  kit::Value generateUserNetwork() const;
  kit::Value generateAppinfoData(const std::vector<kit::Value>& records) const;
  // gzip of the JSON text with the collector's marker in place of the gzip signature.
  static std::optional<kit::Bytes> generateZipData(const std::string& json);
  // The whole body: "stats=" and the escaped Base64 of the marked gzip bytes.
  std::optional<kit::Bytes> generateEneryptData(const std::vector<kit::Value>& records) const;
  // Percent-escapes the characters that may not stand in a form value, '+', '/' and '=' included.
  static std::string encodeURL(const std::string& text);

  // Device facts.
  static bool isWIFIEnabled();
  static bool is3GEnabled();
  static NetworkInfoData getCellularProviderName();
  // The address of "en0", else of "pdp_ip0", else "0.0.0.0".
  static std::string getIPAddress();
  static std::string platformType();
  // The model name of a hardware machine id.
  static std::string platformString(const std::string& machine);
  static std::string platformString();

 private:
  void finishUpload(std::size_t carried, bool stored);
  bool writeLocked(const std::vector<kit::Value>& records) const;
  // Drops the oldest records beyond kMaxRecords (the lock held).
  void trimLocked();

  mutable std::mutex mutex_;
  std::vector<kit::Value> actions_;
  bool uploading_ = false;
  // Records dropped from the front while an upload was in flight: they were part of its snapshot.
  std::size_t droppedDuringUpload_ = 0;
};

}  // namespace orbitra
