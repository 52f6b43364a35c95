#pragma once
// Crash capture: an uncaught C++ exception (the terminate handler) and the signals SIGABRT, SIGILL,
// SIGSEGV, SIGFPE and SIGBUS. SIGPIPE is no crash (a peer closed its socket) and is left to whatever
// the process does with it; the app ignores it. The handlers do only async-signal-safe work: they
// create and write one crash record at a path chosen when they were installed (no crash, no file),
// put the default handling back and let the process die as it would have. The record joins the statistics log at the next start
// (takePendingRecords, called by the log manager when it is made).
//
// A record file holds the time in milliseconds since 1970 on its first line, then the crash text:
//   "Hi \n使用app时发生了崩溃, 详细错误信息如下:\n<reason>\n\n详细错误信息:\n ( \n<stack lines>) \n"

#include <filesystem>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace orbitra {

class VarnoMobStatExceptionHandler {
 public:
  static constexpr int kMaxCrashEntries = 10;

  // Installs both handlers (again: no change) and names this process's record file in `folder`.
  static void registerUncaughtExceptionHandler();
  static void registerUncaughtExceptionHandler(const std::filesystem::path& folder);
  // Puts the previous terminate handler and signal actions back.
  static void unregisterUncaughtExceptionHandler();
  static bool isRegistered();

  // Where record files live: Library/OrbitraCrash of the app.
  static std::filesystem::path crashFolder();
  // The crash records ({"t": ms, "c": text}) left by earlier processes, oldest first; their files
  // are removed. The running process's own file is left alone.
  static std::vector<kit::Value> takePendingRecords();
  static std::vector<kit::Value> takePendingRecords(const std::filesystem::path& folder);

  // The crash text for a reason and stack lines (each already ending in a line feed).
  static std::string crashText(const std::string& reason, const std::string& stack);
};

}  // namespace orbitra
