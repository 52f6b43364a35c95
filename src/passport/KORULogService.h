#pragma once
// The operation log: one query-form line per event appended to Documents/op; once the file has
// grown past 200 bytes it is uploaded gzip-compressed to the collector, and deleted when the
// collector confirms. Past 4096 bytes the file is dropped instead. A separate one-shot report tells
// the click-log collector about a silent account takeover.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace koru {

class KORULogService {
 public:
  static KORULogService& sharedInstance();

  static constexpr std::size_t kUploadThreshold = 200;
  static constexpr std::size_t kDropThreshold = 4096;
  static constexpr const char* kBoundary = "1HBLsZjnOf";

  void opLogByKey(const std::optional<std::string>& key, const std::optional<std::string>& value, bool net,
                  long cost, long result, const std::optional<std::string>& module);
  void opLogByKey(const std::string& key);
  void opLogByKey(const std::string& key, bool net);
  void opLogByKey(const std::string& key, const std::string& value);
  void opLogByKey(const std::string& key, const std::string& value, bool net);
  void cacheLogByCacheModule(const std::string& module, const std::string& oldVersion,
                             const std::string& newVersion, long cost, long result);
  // Queues the record; it is dropped while an upload waits for its confirmation.
  void writeLog(const kit::Value& record);
  // Uploads the file (called on the main thread).
  void sendLog();
  // The collector's upload address for an environment.
  static std::string uploadURL(long environmentType);
  void silentLoginLog();

  kit::Value getCommonInfo() const;
  std::string getNetType() const;
  int dataNetworkTypeFromStatusBar() const { return 0; }
  std::string filePath() const;
  std::size_t fileSize() const;
  std::optional<std::string> readFile() const;
  void writeFileAppend(const std::string& line);
  void deleteFile();
  static std::string queryFromDictionary(const kit::Value& dictionary);

  bool locking() const { return locking_.load(); }
  // Lets the next process's state be simulated (tests): unlocked, fresh queues.
  void resetForTesting();

 private:
  KORULogService();
  std::shared_ptr<kit::Queue> logQueue_;
  std::shared_ptr<kit::Queue> requestQueue_;
  std::atomic<bool> locking_{false};
  bool logCompressed_ = true;
};

// gzip (window bits 31) of the whole input; none for empty input or a zlib error.
std::optional<kit::Bytes> compressGZip(const kit::Bytes& data);
// The reverse for a gzip stream; other input is read as a big-endian length and a zlib stream.
std::optional<kit::Bytes> decompressGZip(const kit::Bytes& data);

}  // namespace koru
