#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Text.h"
#include "kit/security/Random.h"

namespace orbitra {

namespace {

// SIGPIPE is left out: a peer closing its socket is no crash, and the app ignores that signal.
constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS};
constexpr int kMaxFrames = 128;
constexpr char kHead[] = "Hi \n使用app时发生了崩溃, 详细错误信息如下:\n";
constexpr char kMiddle[] = "\n\n详细错误信息:\n ( \n";
constexpr char kTail[] = ") \n";
constexpr char kRecordSuffix[] = ".crash";

// Touched by the handlers: plain values and atomics only.
std::atomic<int> crashCount{0};
std::atomic<bool> recordWritten{false};
std::atomic<bool> installed{false};
// The record file's path, made at installation; the file itself is created only by a crash, so a
// normal run leaves nothing behind.
char recordPath[4096] = {};
std::atomic<bool> recordPathSet{false};

// Touched only outside the handlers, under the mutex.
std::mutex registrationMutex;
std::terminate_handler previousTerminate = nullptr;
struct sigaction previousActions[std::size(kSignals)];
std::filesystem::path ownRecordFile;

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Milliseconds since 1970 as decimal digits, without allocating.
void writeTimeMs(int fd) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
                          static_cast<unsigned long long>(now.tv_nsec / 1000000);
  char digits[32];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + ms % 10);
    ms /= 10;
  } while (ms > 0 && n < static_cast<int>(sizeof(digits)));
  char line[33];
  for (int i = 0; i < n; ++i) line[i] = digits[n - 1 - i];
  line[n] = '\n';
  writeAll(fd, line, static_cast<size_t>(n) + 1);
}

// Writes the record once per process; `skip` leading frames (the handler's own) are left out.
void writeRecord(const char* reason, int skip) {
  if (recordWritten.exchange(true)) return;
  if (!recordPathSet.load()) return;
  const int fd = ::open(recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  writeTimeMs(fd);
  writeText(fd, kHead);
  writeText(fd, reason);
  writeText(fd, kMiddle);
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count > skip) backtrace_symbols_fd(frames + skip, count - skip, fd);
  writeText(fd, kTail);
  fsync(fd);
  ::close(fd);
}

// Default actions back for the crash path, async-signal-safe.
void restoreDefaultSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  installed.store(false);
}

void handleStatSignal(int signal) {
  if (crashCount.fetch_add(1) + 1 > VarnoMobStatExceptionHandler::kMaxCrashEntries) return;
  writeRecord("", 3);
  restoreDefaultSignals();
  // Blocked while this handler runs; delivered with the default action as soon as it returns.
  raise(signal);
}

void handleUncaughtStatException() {
  std::terminate_handler next = previousTerminate;
  if (crashCount.fetch_add(1) + 1 <= VarnoMobStatExceptionHandler::kMaxCrashEntries) {
    std::string reason;
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        reason = e.what();
      } catch (...) {
        reason = "unknown exception";
      }
    }
    writeRecord(reason.c_str(), 4);
    restoreDefaultSignals();
    std::set_terminate(next);
  }
  // Ends the process the way it would have ended without this handler.
  if (next) next();
  std::abort();
}

std::string uniqueRecordName() {
  const auto token = kit::randomString(8, "0123456789abcdef").value_or("00000000");
  return "crash-" + std::to_string(::getpid()) + "-" + token + kRecordSuffix;
}

}  // namespace

std::filesystem::path VarnoMobStatExceptionHandler::crashFolder() {
  return kit::AppFolders::library() / "OrbitraCrash";
}

void VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler() {
  registerUncaughtExceptionHandler(crashFolder());
}

void VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> guard(registrationMutex);
  if (installed.load()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  ownRecordFile = folder / uniqueRecordName();
  const std::string path = ownRecordFile.string();
  recordPathSet.store(false);
  if (path.size() < sizeof(recordPath)) {
    std::memcpy(recordPath, path.c_str(), path.size() + 1);
    recordPathSet.store(true);
  }
  recordWritten.store(false);
  // The first stack walk loads the unwinder; do it now, not inside a handler.
  void* frames[4];
  backtrace(frames, 4);

  const std::terminate_handler current = std::set_terminate(handleUncaughtStatException);
  if (current != handleUncaughtStatException) previousTerminate = current;
  struct sigaction action {};
  action.sa_handler = handleStatSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previousActions[i]);
  installed.store(true);
}

void VarnoMobStatExceptionHandler::unregisterUncaughtExceptionHandler() {
  std::lock_guard<std::mutex> guard(registrationMutex);
  if (std::get_terminate() == handleUncaughtStatException) std::set_terminate(previousTerminate);
  // Switched off without a crash: whatever handled these signals before comes back.
  if (installed.exchange(false)) {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
  }
  recordPathSet.store(false);
  if (!ownRecordFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(ownRecordFile, ec);
    ownRecordFile.clear();
  }
}

bool VarnoMobStatExceptionHandler::isRegistered() { return installed.load(); }

std::vector<kit::Value> VarnoMobStatExceptionHandler::takePendingRecords() {
  return takePendingRecords(crashFolder());
}

std::vector<kit::Value> VarnoMobStatExceptionHandler::takePendingRecords(
    const std::filesystem::path& folder) {
  std::filesystem::path own;
  {
    std::lock_guard<std::mutex> guard(registrationMutex);
    own = ownRecordFile;
  }
  std::vector<kit::Value> records;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto& path = entry.path();
    if (path.extension() != kRecordSuffix || path == own) continue;
    const auto content = kit::readFile(path);
    std::filesystem::remove(path, ec);
    if (!content) continue;
    const auto newline = content->find('\n');
    if (newline == std::string::npos) continue;
    std::string text = content->substr(newline + 1);
    if (text.empty()) continue;
    // The log keeps only valid UTF-8; a reason in another encoding keeps its ASCII part.
    if (!kit::isValidUtf8(text)) {
      for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
    }
    const double time = kit::doubleValueOfText(content->substr(0, newline));
    records.push_back(kit::Value{{"t", time}, {"c", text}});
  }
  std::stable_sort(records.begin(), records.end(), [](const kit::Value& a, const kit::Value& b) {
    return a["t"].get<double>() < b["t"].get<double>();
  });
  return records;
}

std::string VarnoMobStatExceptionHandler::crashText(const std::string& reason, const std::string& stack) {
  return std::string(kHead) + reason + kMiddle + stack + kTail;
}

}  // namespace orbitra
