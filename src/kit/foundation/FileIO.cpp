#include "kit/foundation/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace kit {

namespace {

// A temporary file is "<target>.tmp-<pid>-<counter>-<random>": no two writers, in one process or
// in several, ever share one, and a cleaner can tell whose it is.
constexpr std::string_view kTemporaryMarker = ".tmp-";
// Older than this, a temporary file is left over whatever its writer's id says (ids are reused).
constexpr auto kAbandonedAfter = std::chrono::hours(1);

std::atomic<unsigned long> temporaryCounter{0};

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the folder's entries (a rename into it) durable.
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems cannot sync a folder at all; that is no failure of this write.
  const bool ok = rc == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

bool processIsGone(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The six characters mkstemp puts in place of "XXXXXX".
bool isUniqueSuffix(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

bool isNumber(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Whether `suffix` (what follows the marker) is a temporary file of ours nobody is still writing:
// "<pid>-<counter>-XXXXXX" written by a process that has ended or abandoned for long, or the older
// "XXXXXX" form that carried no writer at all. Any other name is not ours and is left alone.
bool isStale(std::string_view suffix, const std::filesystem::path& path) {
  if (isUniqueSuffix(suffix)) return true;
  const std::size_t first = suffix.find('-');
  const std::size_t second = first == std::string_view::npos ? first : suffix.find('-', first + 1);
  if (second == std::string_view::npos || !isNumber(suffix.substr(0, first)) ||
      !isNumber(suffix.substr(first + 1, second - first - 1)) || !isUniqueSuffix(suffix.substr(second + 1))) {
    return false;
  }
  long pid = 0;
  const auto parsed = std::from_chars(suffix.data(), suffix.data() + first, pid);
  if (parsed.ec != std::errc() || processIsGone(pid)) return true;
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  return !ec && std::filesystem::file_time_type::clock::now() - written > kAbandonedAfter;
}

}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           LinkRule links) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkRule::refuse ? O_NOFOLLOW : 0));
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= maxBytes) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    ssize_t n;
    bool tooLarge = false;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
        tooLarge = true;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (n == 0 && !tooLarge) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         const AtomicWriteOptions& options) {
  std::error_code ec;
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(folder, ec);
  // A writer killed between writing and renaming left its file for good: nothing else comes for it.
  removeStaleTemporaries(path);

  std::string pattern =
      (folder / (path.filename().string() + std::string(kTemporaryMarker) + std::to_string(::getpid()) + "-" +
                 std::to_string(++temporaryCounter) + "-XXXXXX"))
          .string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  const std::filesystem::path temporary(name.data());

  bool ok = ::fchmod(fd, static_cast<mode_t>(options.mode)) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && options.beforeCommit) ok = options.beforeCommit(temporary);
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return syncFolder(folder);
}

void removeStaleTemporariesIn(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view target)>& isTarget) {
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto marker = name.find(kTemporaryMarker);
    if (marker == std::string::npos || marker == 0 || !isTarget(std::string_view(name).substr(0, marker)))
      continue;
    if (isStale(std::string_view(name).substr(marker + kTemporaryMarker.size()), it->path()))
      stale.push_back(it->path());
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
}

void removeStaleTemporaries(const std::filesystem::path& path) {
  std::error_code ec;
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string prefix = path.filename().string() + std::string(kTemporaryMarker);
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        isStale(std::string_view(name).substr(prefix.size()), it->path())) {
      stale.push_back(it->path());
    }
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
}

}  // namespace kit
