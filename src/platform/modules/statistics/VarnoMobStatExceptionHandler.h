#pragma once
// Crash capture: an uncaught C++ exception (the terminate handler) and the signals SIGABRT, SIGILL,
// SIGSEGV, SIGFPE and SIGBUS. SIGPIPE is no crash (a peer closed its socket) and is left to whatever
// the process does with it; the app ignores it. The handlers do only async-signal-safe work: they
// write one crash record to a file of its own, at a path chosen when they were installed (no crash,
// no file), put the default handling back and let the process die as it would have. No lock stands in
// the way: another process holding the statistics store cannot keep the record from the disk. The
// record is written beside its file and renamed into place once complete, so a file of that name is
// always whole. The log manager takes the records into the statistics log at the next start
// (pendingRecords), and removes a file only once its record is in the store's file.
//
// A record file holds the time in milliseconds since 1970 on its first line, then the crash text:
//   "Hi \n使用app时发生了崩溃, 详细错误信息如下:\n<reason>\n\n详细错误信息:\n ( \n<stack lines>) \n"
// Files are read back as outside bytes: one that is not a regular file, larger than
// kMaxRecordFileBytes, without its time line or cut short is refused (and removed).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace orbitra {

class VarnoMobStatExceptionHandler {
 public:
  static constexpr int kMaxCrashEntries = 10;
  // The most of an exception's reason a record keeps, and the largest record file read back.
  static constexpr std::size_t kMaxReasonBytes = 16 * 1024;
  static constexpr std::size_t kMaxRecordFileBytes = 256 * 1024;
  // The most record files one take-up reads; the rest wait for the next.
  static constexpr std::size_t kMaxRecordsTaken = 32;

  // A record file and the record it holds ({"t": ms, "c": text}).
  struct PendingRecord {
    std::filesystem::path file;
    kit::Value record;
  };

  // Installs both handlers (again: no change) and names this process's record file in `folder`.
  static void registerUncaughtExceptionHandler();
  static void registerUncaughtExceptionHandler(const std::filesystem::path& folder);
  // Puts the previous terminate handler and signal actions back.
  static void unregisterUncaughtExceptionHandler();
  static bool isRegistered();

  // Where record files live: Library/OrbitraCrash of the app.
  static std::filesystem::path crashFolder();
  // The crash records left by earlier processes in `folder`, oldest first (at most kMaxRecordsTaken);
  // their files stay until the caller removes them. Files that are refused are removed, and so are
  // the temporary files of writers that no longer run (killed while they wrote). The running
  // process's own file is left alone.
  static std::vector<PendingRecord> pendingRecords(const std::filesystem::path& folder);
  // The same records; their files are removed.
  static std::vector<kit::Value> takePendingRecords();
  static std::vector<kit::Value> takePendingRecords(const std::filesystem::path& folder);
  // Whether `name` is one a record file is given.
  static bool isRecordFileName(std::string_view name);
  // The record a record file's content holds; none when it is not one.
  static std::optional<kit::Value> readRecordFile(std::string_view content);

  // The crash text for a reason and stack lines (each already ending in a line feed).
  static std::string crashText(const std::string& reason, const std::string& stack);
};

}  // namespace orbitra
