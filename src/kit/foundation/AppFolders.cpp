/*
 * Keeps one process-wide record of the data folder and bundle id behind a mutex, and creates the
 * device and app sandbox folders whenever that record is set. configure() fills it in directly;
 * otherwise the first read through dataDir() or bundleId() picks a default folder and keeps the
 * built-in bundle id. Every other path is rebuilt from those two reads on each call, so a later
 * configure() moves them all.
 */
#include "kit/foundation/AppFolders.h"

#include <cstdlib>
#include <mutex>

namespace kit {

namespace {

std::mutex& foldersMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

struct Folders {
  std::filesystem::path dataDir;
  std::string bundleId = "com.varno.finance";
  bool configured = false;
};

// Never destroyed: workers still on their way at exit read it.
Folders& folders() {
  static auto* f = new Folders();
  return *f;
}

// HOME when it is set and non-empty, else the system temporary directory; both get the same fixed
// subfolder.
std::filesystem::path defaultDataDir() {
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "kestrova";
  }
  return std::filesystem::temp_directory_path() / "kestrova";
}

// Creation errors land in ec and are not reported; folders that already exist are left as they
// are.
void makeFolders(const Folders& f) {
  std::error_code ec;
  const auto app = f.dataDir / "apps" / f.bundleId;
  for (const auto& dir : {f.dataDir / "device", app / "Documents", app / "Library" / "Caches", app / "tmp"}) {
    std::filesystem::create_directories(dir, ec);
  }
}

// Unconfigured use (a tool, a test that forgot) falls back to the user's data folder.
const Folders& current() {
  auto& f = folders();
  // Callers hold foldersMutex; the default is chosen once, and a later configure() replaces it.
  if (!f.configured) {
    f.dataDir = defaultDataDir();
    f.configured = true;
    makeFolders(f);
  }
  return f;
}

}  // namespace

void AppFolders::configure(const std::filesystem::path& dataDir, const std::string& bundleId) {
  std::lock_guard<std::mutex> guard(foldersMutex());
  auto& f = folders();
  f.dataDir = dataDir;
  f.bundleId = bundleId;
  f.configured = true;
  makeFolders(f);
}

std::filesystem::path AppFolders::dataDir() {
  std::lock_guard<std::mutex> guard(foldersMutex());
  return current().dataDir;
}

std::string AppFolders::bundleId() {
  std::lock_guard<std::mutex> guard(foldersMutex());
  return current().bundleId;
}

std::filesystem::path AppFolders::deviceDir() { return dataDir() / "device"; }
std::filesystem::path AppFolders::appDir() { return dataDir() / "apps" / bundleId(); }
std::filesystem::path AppFolders::documents() { return appDir() / "Documents"; }
std::filesystem::path AppFolders::library() { return appDir() / "Library"; }
std::filesystem::path AppFolders::caches() { return library() / "Caches"; }
std::filesystem::path AppFolders::tmp() { return appDir() / "tmp"; }

}  // namespace kit
