#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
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
constexpr char kRecordPrefix[] = "crash-";
constexpr char kRecordSuffix[] = ".crash";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kTokenLength = 8;
constexpr char kTokenAlphabet[] = "0123456789abcdef";
// The time line: milliseconds since 1970, in decimal digits.
constexpr std::size_t kMaxTimeDigits = 20;

// Touched by the handlers: plain values and atomics only.
std::atomic<int> crashCount{0};
std::atomic<bool> recordWritten{false};
std::atomic<bool> installed{false};
// The record file's path and the path it is written at first, made at installation; the files
// themselves are created only by a crash, so a normal run leaves nothing behind.
char recordPath[4096] = {};
char recordTemporaryPath[4096] = {};
std::atomic<bool> recordPathSet{false};

// Touched only outside the handlers, under the mutex.
std::mutex registrationMutex;
std::terminate_handler previousTerminate = nullptr;
struct sigaction previousActions[std::size(kSignals)];
std::filesystem::path ownRecordFile;
std::filesystem::path ownTemporaryFile;

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void writeText(int fd, const char* text, size_t maxBytes = SIZE_MAX) {
  writeAll(fd, text, strnlen(text, maxBytes));
}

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
  const int fd = ::open(recordTemporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  writeTimeMs(fd);
  writeText(fd, kHead);
  writeText(fd, reason, VarnoMobStatExceptionHandler::kMaxReasonBytes);
  writeText(fd, kMiddle);
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count > skip) backtrace_symbols_fd(frames + skip, count - skip, fd);
  writeText(fd, kTail);
  const bool written = fsync(fd) == 0;
  ::close(fd);
  // Complete: only now does it take the name the next start looks for.
  if (written) rename(recordTemporaryPath, recordPath);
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
  const auto token = kit::randomString(kTokenLength, kTokenAlphabet).value_or(std::string(kTokenLength, '0'));
  return kRecordPrefix + std::to_string(::getpid()) + "-" + token + kRecordSuffix;
}

bool allOf(std::string_view text, std::string_view alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string_view::npos;
}

// The text with each byte that does not start a well-formed UTF-8 sequence made '?': the log keeps
// only valid UTF-8, and a reason in another encoding keeps what can be read of it.
std::string validUtf8(std::string_view text) {
  if (kit::isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length <= text.size() && kit::isValidUtf8(text.substr(i, length))) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

// Whether `name` is a record's temporary file whose writer no longer runs: it was killed before the
// record was whole, and nothing will complete it. A running writer's is left alone, as is any name no
// writer of ours gives.
bool abandonedTemporary(std::string_view name) {
  if (!name.ends_with(kTemporarySuffix)) return false;
  name.remove_suffix(std::strlen(kTemporarySuffix));
  if (!VarnoMobStatExceptionHandler::isRecordFileName(name)) return false;
  name.remove_prefix(std::strlen(kRecordPrefix));
  const std::string_view digits = name.substr(0, name.find('-'));
  pid_t writer = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), writer);
  if (ec != std::errc() || end != digits.data() + digits.size() || writer <= 0) return false;
  return ::kill(writer, 0) != 0 && errno == ESRCH;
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
  ownTemporaryFile = ownRecordFile.string() + kTemporarySuffix;
  const std::string path = ownRecordFile.string();
  const std::string temporary = ownTemporaryFile.string();
  recordPathSet.store(false);
  if (temporary.size() < sizeof(recordTemporaryPath)) {
    std::memcpy(recordPath, path.c_str(), path.size() + 1);
    std::memcpy(recordTemporaryPath, temporary.c_str(), temporary.size() + 1);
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
    std::filesystem::remove(ownTemporaryFile, ec);
    ownRecordFile.clear();
    ownTemporaryFile.clear();
  }
}

bool VarnoMobStatExceptionHandler::isRegistered() { return installed.load(); }

std::vector<kit::Value> VarnoMobStatExceptionHandler::takePendingRecords() {
  return takePendingRecords(crashFolder());
}

std::vector<kit::Value> VarnoMobStatExceptionHandler::takePendingRecords(
    const std::filesystem::path& folder) {
  std::vector<kit::Value> records;
  for (auto& pending : pendingRecords(folder)) {
    std::error_code ec;
    std::filesystem::remove(pending.file, ec);
    records.push_back(std::move(pending.record));
  }
  return records;
}

std::vector<VarnoMobStatExceptionHandler::PendingRecord> VarnoMobStatExceptionHandler::pendingRecords(
    const std::filesystem::path& folder) {
  std::filesystem::path own;
  {
    std::lock_guard<std::mutex> guard(registrationMutex);
    own = ownRecordFile;
  }
  std::vector<PendingRecord> records;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (records.size() >= kMaxRecordsTaken) break;
    const auto& path = entry.path();
    if (abandonedTemporary(path.filename().string())) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      continue;
    }
    if (!isRecordFileName(path.filename().string()) || path == own) continue;
    const auto content = kit::readRegularFile(path, kMaxRecordFileBytes);
    auto record = content ? readRecordFile(*content) : std::nullopt;
    if (!record) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      continue;
    }
    records.push_back({path, std::move(*record)});
  }
  std::stable_sort(records.begin(), records.end(), [](const PendingRecord& a, const PendingRecord& b) {
    return a.record["t"].get<double>() < b.record["t"].get<double>();
  });
  return records;
}

bool VarnoMobStatExceptionHandler::isRecordFileName(std::string_view name) {
  if (!name.starts_with(kRecordPrefix) || !name.ends_with(kRecordSuffix)) return false;
  name.remove_prefix(std::strlen(kRecordPrefix));
  name.remove_suffix(std::strlen(kRecordSuffix));
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view token = name.substr(dash + 1);
  return allOf(name.substr(0, dash), "0123456789") && token.size() == kTokenLength &&
         allOf(token, kTokenAlphabet);
}

std::optional<kit::Value> VarnoMobStatExceptionHandler::readRecordFile(std::string_view content) {
  const auto newline = content.find('\n');
  if (newline == std::string_view::npos || newline > kMaxTimeDigits) return std::nullopt;
  const std::string_view timeLine = content.substr(0, newline);
  std::uint64_t ms = 0;
  if (!allOf(timeLine, "0123456789") ||
      std::from_chars(timeLine.data(), timeLine.data() + timeLine.size(), ms).ec != std::errc())
    return std::nullopt;
  const std::string_view text = content.substr(newline + 1);
  // A record cut short lacks its end.
  if (text.size() < std::strlen(kHead) + std::strlen(kTail) || !text.starts_with(kHead) ||
      !text.ends_with(kTail))
    return std::nullopt;
  return kit::Value{{"t", static_cast<double>(ms)}, {"c", validUtf8(text)}};
}

std::string VarnoMobStatExceptionHandler::crashText(const std::string& reason, const std::string& stack) {
  return std::string(kHead) + reason + kMiddle + stack + kTail;
}

}  // namespace orbitra
