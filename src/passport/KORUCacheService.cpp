/*
 * Keeps HTML pages for modules in three places: an in-memory JSON map of skinned pages, files in a
 * page folder under Documents, and pages bundled as resources. loadCachePage looks in that order,
 * and a page found on disk or in the bundle is skinned and stored in memory. syncCacheStatus runs
 * on a private serial queue. It fetches the configuration, applies its share mode, fetches each
 * module's version document, downloads changed pages checked against their MD5, and saves the
 * resulting module list to user defaults on the main queue before calling back. Module ids are
 * checked before any of them becomes a file name.
 */
#include "passport/KORUCacheService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpRequest.h"
#include "kit/security/Base64.h"
#include "kit/security/Digest.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULogService.h"
#include "passport/KORULogger.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUUtils.h"
#include "passport/PassportHosts.h"

namespace koru {

namespace {

// The placeholder tag that setPageInfoValue replaces with the inline skin style. It must match
// character for character.
constexpr const char* kSkinMarker = "<link href=\"\" type=text/css rel=stylesheet id=product-skin>";

// A case-sensitive prefix test; rfind at position 0 matches only at the start.
bool isHttps(const std::string& url) { return url.rfind("https://", 0) == 0; }

// A blocking GET; the body when the exchange worked and answered 200.
std::optional<std::string> fetch(const std::string& url, double timeout = 0) {
  // Configuration, version documents and pages come only over validated https.
  if (!isHttps(url)) return std::nullopt;
  auto request = kit::HttpRequest::make(url);
  // A timeout of 0 or less keeps the request's default.
  if (timeout > 0) request->setTimeout(timeout);
  request->startSynchronous();
  // A transport error, a status other than 200, or an empty 200 body all count as no body.
  if (request->error() || request->responseStatusCode() != 200) return std::nullopt;
  std::string body = request->responseString();
  if (body.empty()) return std::nullopt;
  return body;
}

// Strings come back as they are, and other values as their JSON text, so a version of 3 reads "3".
// A missing key, a null value or a non-object gives an empty string.
std::string text(const kit::Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

std::int64_t integer(const kit::Value& object, const char* key) {
  return kit::integerOf(kit::memberOf(object, key));
}

// The page folder, opened once per use and then worked on only through its descriptor: a check
// by path followed by a use by path could be turned to another folder between the two (another
// process swapping the folder for a link), and O_NOFOLLOW guards only a path's last component.
class PageFolder {
 public:
  // Opens Documents' page folder, making it when asked. Invalid when Documents or the page folder is
  // not a real folder: the chain is opened from the app's own folder one name at a time, none of
  // them followed when it is a link.
  explicit PageFolder(bool create) {
    // The app folder is created only when creating, and errors are ignored; the open below decides
    // the outcome.
    const auto& app = kit::AppFolders::appDir();
    const auto documentsName = kit::AppFolders::documents().filename();
    if (create) {
      std::error_code ec;
      std::filesystem::create_directories(app, ec);
    }
    // Each descriptor is closed as soon as the next level is open, so only fd_ stays open: the
    // page folder, or -1.
    const int appFd = ::open(app.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (appFd < 0) return;
    const int documents = openFolderAt(appFd, documentsName.c_str(), create);
    ::close(appFd);
    if (documents < 0) return;
    fd_ = openFolderAt(documents, KORUCacheService::kPageFolderName, create);
    ::close(documents);
  }
  ~PageFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  bool valid() const { return fd_ >= 0; }

  // The file's bytes, when it is a regular file with no other name (a hard link planted under a
  // page's name would have two) and no larger than a page may be; a link is never followed.
  std::optional<std::string> read(const std::string& name) const {
    if (fd_ < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting when a FIFO sits under the name; fstat then turns it
    // away as not a regular file.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> page;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        static_cast<std::uint64_t>(info.st_size) <= KORUCacheService::kMaxPageBytes) {
      std::string bytes;
      char buffer[16384];
      ssize_t n;
      // The file may grow while it is read: the cap holds for what is read, not only for its size.
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0 &&
             bytes.size() + static_cast<size_t>(n) <= KORUCacheService::kMaxPageBytes) {
        bytes.append(buffer, static_cast<size_t>(n));
      }
      // The loop also stops when one more chunk would pass the cap. In that case n is positive,
      // and no page is returned, just as after a read error. Only a clean end of file gives a
      // page.
      if (n == 0) page = std::move(bytes);
    }
    ::close(fd);
    return page;
  }

  // Writes a new temporary file in the folder and renames it over the name, so whatever was planted
  // under the name (a link, a hard link) is replaced, never followed or written through.
  bool write(const std::string& name, const std::string& bytes) const {
    if (fd_ < 0 || bytes.size() > KORUCacheService::kMaxPageBytes) return false;
    // The process id and counter keep temporary names apart across processes and threads. O_EXCL
    // makes the open fail rather than reuse a file that is already there.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd =
        ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t written = 0; ok && written < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      // An interrupted write is retried. A write of 0 bytes counts as failure, so the loop cannot
      // spin.
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) written += static_cast<size_t>(n);
    }
    // The data is synced before the rename, and the result of close counts toward success as well.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
    if (!ok) {
      ::unlinkat(fd_, temporary.c_str(), 0);
      return false;
    }
    ::fsync(fd_);
    return true;
  }

  // Fails when the folder could not be opened or when no file has that name.
  bool remove(const std::string& name) const { return fd_ >= 0 && ::unlinkat(fd_, name.c_str(), 0) == 0; }

 private:
  // The folder `name` inside `parent`, made first when asked; -1 when it is a link or no folder.
  static int openFolderAt(int parent, const char* name, bool create) {
    // mkdirat errors, such as the folder already existing, are ignored; the openat that follows
    // decides. A newly made folder is private to the owner (0700).
    if (create) ::mkdirat(parent, name, 0700);
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  int fd_ = -1;
};

// A module's file name: flat hex digits, whatever the id holds.
std::string pageFileName(const std::string& moduleId) { return kit::sha256Hex(moduleId) + ".html"; }

// Returns the first record whose "id" text matches. A record that is not an object reads as an
// empty id.
const kit::Value* findById(const kit::Value& list, const std::string& id) {
  for (const auto& record : list) {
    if (text(record, "id") == id) return &record;
  }
  return nullptr;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. An empty `from` does nothing.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The words map to share-mode numbers: silent is 2, choice is 3 and disabled is 0. Any other word,
// or a value that is not a string, leaves the mode unchanged.
std::optional<long> shareModeForWord(const kit::Value& word) {
  if (!word.is_string()) return std::nullopt;
  const auto& w = word.get_ref<const std::string&>();
  if (w == "silent") return 2;
  if (w == "choice") return 3;
  if (w == "disabled") return 0;
  return std::nullopt;
}

}  // namespace

KORUCacheService& KORUCacheService::sharedInstance() {
  // Allocated once and never deleted, so it outlives the queued sync blocks that call back into
  // it.
  static auto* instance = new KORUCacheService();
  return *instance;
}

// A serial queue, so syncs run one at a time in the order they were asked.
KORUCacheService::KORUCacheService() : cacheQueue_(kit::makeSerialQueue("com.varno.cache.net")) {}

std::string KORUCacheService::configurationURL() {
  const long environment = KORUMainManager::sharedManager().environmentType();
  // Environment 2 uses its own path. The current wall-clock seconds, used as cdnversion, make the
  // URL differ from one second to the next.
  const char* path = environment == 2 ? "/export/koru/koru-config.txt?cdnversion="
                                      : "/static/appkoru/conf/config.txt?cdnversion=";
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(kit::clock().wallNow().time_since_epoch()).count();
  return passportBaseURL(PassportHostKind::passportSsl, environment) + path + std::to_string(seconds);
}

bool KORUCacheService::isSafeModuleId(const std::string& moduleId) {
  // At most 512 characters, split on '/'; every part must be non-empty, not "." or "..", and made
  // only of letters, digits, '_', '-', '.' and ':'. So "login/v2.page" passes, while "a//b", "/a",
  // "a/" and "../x" fail on an empty or dot part.
  if (moduleId.empty() || moduleId.size() > 512) return false;
  size_t start = 0;
  // The test uses <=, so a trailing slash yields one last empty part, which is refused.
  while (start <= moduleId.size()) {
    const size_t slash = std::min(moduleId.find('/', start), moduleId.size());
    const std::string part = moduleId.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (unsigned char c : part) {
      if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != ':') return false;
    }
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> KORUCacheService::filePathForModuleId(const std::string& moduleId) {
  if (!isSafeModuleId(moduleId)) return std::nullopt;
  // A flat name of hex digits: whatever the id holds, the page stays one file in the page folder.
  return (kit::AppFolders::documents() / kPageFolderName / pageFileName(moduleId)).string();
}

std::optional<std::string> KORUCacheService::readStoredPage(const std::string& moduleId) {
  if (!isSafeModuleId(moduleId)) return std::nullopt;
  // Reading does not create the folder; only writeStoredPage does.
  return PageFolder(false).read(pageFileName(moduleId));
}

bool KORUCacheService::writeStoredPage(const std::string& moduleId, const std::string& page) {
  if (!isSafeModuleId(moduleId)) return false;
  return PageFolder(true).write(pageFileName(moduleId), page);
}

bool KORUCacheService::removeStoredPage(const std::string& moduleId) {
  if (!isSafeModuleId(moduleId)) return false;
  return PageFolder(false).remove(pageFileName(moduleId));
}

// Returns empty when the stylesheet resource is missing or empty, and pages are then stored
// unchanged. The two image placeholders become PNG data URLs; a missing image leaves only the data
// URL prefix.
std::string KORUCacheService::skinStyle() {
  const auto css = kit::readFile(kit::resourcePath("koru-custom-style.css"));
  if (!css || css->empty()) return {};
  std::string style = "<style type=\"text/css\">" + *css + "</style>";
  auto image = [](const char* name) {
    const auto png = kit::readFile(kit::resourcePath(std::string(name) + ".png"));
    return "data:image/png;base64," + (png ? kit::base64Encode(std::string_view(*png)) : std::string());
  };
  replaceAll(style, "[pass_header_logo_img]", image("koru-nav-top-logo"));
  replaceAll(style, "[pass_header_back_btn_bg_img]", image("koru-nav-back-btn-bg"));
  return style;
}

void KORUCacheService::setPageInfoValue(const std::string& page, const std::string& moduleId) {
  // Skinning happens when a page is stored, so memoryPage always returns the skinned page. The
  // lock covers only the map write.
  std::string skinned = page;
  const std::string style = skinStyle();
  if (!style.empty()) replaceAll(skinned, kSkinMarker, style);
  std::lock_guard lock(mutex_);
  cachePageInfo_[moduleId] = std::move(skinned);
}

std::optional<std::string> KORUCacheService::memoryPage(const std::string& moduleId) const {
  std::lock_guard lock(mutex_);
  auto found = cachePageInfo_.find(moduleId);
  if (found == cachePageInfo_.end()) return std::nullopt;
  return found->get<std::string>();
}

void KORUCacheService::removeMemoryPage(const std::string& moduleId) {
  std::lock_guard lock(mutex_);
  cachePageInfo_.erase(moduleId);
}

// Looks in memory first, then the stored file, then the bundled resource whose name KORUUtils
// derives from the id. A bundled page is cached under the module id, not under its bundle name. An
// empty stored file falls through to the bundle, and none is returned when all three lookups miss.
std::optional<std::string> KORUCacheService::loadCachePage(const std::optional<std::string>& moduleId) {
  if (!moduleId) return std::nullopt;
  if (auto page = memoryPage(*moduleId)) return page;
  if (auto page = readStoredPage(*moduleId); page && !page->empty()) {
    setPageInfoValue(*page, *moduleId);
    return memoryPage(*moduleId);
  }
  const std::string bundled = KORUUtils::bundleModuleNameForModuleId(*moduleId);
  if (isSafeModuleId(bundled)) {
    if (auto page = kit::readFile(kit::resourcePath(bundled + ".html")); page && !page->empty()) {
      setPageInfoValue(*page, *moduleId);
    }
  }
  return memoryPage(*moduleId);
}

kit::Value KORUCacheService::storedCacheInfo() {
  const auto status = kit::UserDefaults::standard().objectForKey(KORUMainManager::kCacheStatusKey);
  // Returns an empty object unless the status is an object holding a "cache" object.
  if (!status || !status->is_object()) return kit::Value::object();
  auto cache = status->find("cache");
  if (cache == status->end() || !cache->is_object()) return kit::Value::object();
  return *cache;
}

void KORUCacheService::syncCachePage() {
  const kit::Value cache = storedCacheInfo();
  if (!cache.contains("modules")) return;
  // Warms the memory map with every stored module that can be found on disk or in the bundle.
  for (const auto& record : cache["modules"]) loadCachePage(text(record, "id"));
}

void KORUCacheService::clearCachePage() {
  std::lock_guard lock(mutex_);
  cachePageInfo_ = kit::Value::object();
}

bool KORUCacheService::syncWebContentByDownloadUrl(const std::string& url, const std::string& moduleId,
                                                   const std::string& hash) {
  // The page is written to disk and memory only when the body's MD5 hex equals `hash`. A fetch
  // failure, a mismatch or a write failure returns false and leaves both the file and the memory
  // page untouched.
  if (!isSafeModuleId(moduleId)) return false;
  const auto body = fetch(url);
  if (!body || kit::md5Hex(*body) != hash) return false;
  if (!writeStoredPage(moduleId, *body)) return false;
  setPageInfoValue(*body, moduleId);
  KORULogger::writeLog("Cache Module Id: " + moduleId + ", Hash: " + hash);
  return true;
}

void KORUCacheService::syncCacheStatus(std::function<void()> completion, std::function<void()> error) {
  // The service lives for the process (see sharedInstance()): no owner to hold weakly.
  cacheQueue_->async([completion = std::move(completion), error = std::move(error)] {
    // The completion or error callback runs later, on the main queue, from runSync.
    sharedInstance().runSync(completion, error);
  });
}

// Runs on the cache queue and waits on the main queue both to read and write user defaults and to
// run the callbacks.
void KORUCacheService::runSync(const std::function<void()>& completion, const std::function<void()>& error) {
  const auto body = fetch(configurationURL(), 60);
  if (!body) {
    // When the configuration cannot be fetched, only `error` is called, and the stored status is
    // left as it was.
    kit::mainQueue().sync([&] {
      if (error) error();
    });
    return;
  }
  kit::Value local;
  kit::mainQueue().sync([&] {
    local = kit::UserDefaults::standard()
                .objectForKey(KORUMainManager::kCacheStatusKey)
                .value_or(kit::Value::object());
  });
  // A body that is not a JSON object becomes an empty object. Then no module is listed, and every
  // stored module is removed below.
  kit::Value config = KORUJSONUtility::objectFromJSONString(*body).value_or(kit::Value::object());
  if (!config.is_object()) config = kit::Value::object();

  auto& hub = KORUMainManager::sharedManager();
  // The global strategy applies first, and then the strategy for this tpl, when present, overrides
  // it.
  if (auto mode = shareModeForWord(config.value("global_share_strategy", kit::Value())))
    hub.setLoginShareMode(*mode);
  if (auto specific = config.find("specific_share_strategy");
      specific != config.end() && specific->is_object()) {
    if (auto tpl = hub.tpl(); tpl && specific->contains(*tpl)) {
      if (auto mode = shareModeForWord((*specific)[*tpl])) hub.setLoginShareMode(*mode);
    }
  }

  const kit::Value cacheConfig = config.value("cache", kit::Value::object());
  kit::Value newModules = kit::Value::array();
  if (cacheConfig.is_object() && cacheConfig.contains("modules") && cacheConfig["modules"].is_array()) {
    // A module whose id could leave the cache folder is ignored.
    for (const auto& module : cacheConfig["modules"]) {
      // A module whose id fails the check is treated as absent, so its stored page is removed
      // below.
      if (isSafeModuleId(text(module, "id"))) newModules.push_back(module);
    }
  }
  kit::Value storedModules = kit::Value::array();
  if (local.is_object() && local.contains("cache") && local["cache"].is_object() &&
      local["cache"].contains("modules") && local["cache"]["modules"].is_array()) {
    storedModules = local["cache"]["modules"];
  }

  // Stored modules still in the configuration are kept. The others lose their file, and they lose
  // their memory page only when that file was actually removed.
  kit::Value kept = kit::Value::array();
  for (const auto& record : storedModules) {
    const std::string id = text(record, "id");
    if (findById(newModules, id)) {
      kept.push_back(record);
      continue;
    }
    if (removeStoredPage(id)) removeMemoryPage(id);
  }

  kit::Value latest = kit::Value::array();
  // Each module's ref document supplies the record's fields, with nulls becoming empty strings and
  // the document's own id ignored. When the document cannot be fetched or parsed, the kept record
  // stands in; a new module without a document is dropped.
  for (const auto& module : newModules) {
    const std::string id = text(module, "id");
    kit::Value record = {{"id", id}};
    auto document = fetch(text(module, "ref"));
    auto parsed = document ? KORUJSONUtility::objectFromJSONString(*document) : std::nullopt;
    if (parsed && parsed->is_object()) {
      for (const auto& [key, value] : parsed->items()) {
        if (key != "id") record[key] = value.is_null() ? kit::Value("") : value;
      }
      latest.push_back(record);
    } else if (const auto* keptRecord = findById(kept, id)) {
      latest.push_back(*keptRecord);
    }
  }

  // When latest is shorter than kept, the download pass is skipped and latest is saved as it is.
  if (latest.size() >= kept.size()) {
    kit::Value result = kit::Value::array();
    for (const auto& record : latest) {
      const std::string id = text(record, "id");
      const kit::Value* keptRecord = findById(kept, id);
      // A record counts as unchanged when both its version and its number of fields match the kept
      // one; the kept record is then reused and nothing is downloaded. For example, a kept record
      // at version 3 and a new one at version 4 trigger a download.
      if (keptRecord && integer(*keptRecord, "version") == integer(record, "version") &&
          keptRecord->size() == record.size()) {
        result.push_back(*keptRecord);
        continue;
      }
      const auto started = kit::clock().now();
      const bool ok = syncWebContentByDownloadUrl(text(record, "download_url"), id, text(record, "hash"));
      // For a module already cached, a failed download keeps the old record and page. Either way
      // an op log keyed cache_<id>_<old>_<new> records the seconds spent and 0 or 1 for the
      // outcome. A new module whose download fails is left out.
      if (keptRecord) {
        result.push_back(ok ? record : *keptRecord);
        const long cost = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(kit::clock().now() - started).count());
        KORULogService::sharedInstance().opLogByKey(
            "cache_" + id + "_" + text(*keptRecord, "version") + "_" + text(record, "version"), std::nullopt,
            true, cost, ok ? 0 : 1, std::nullopt);
      } else if (ok) {
        result.push_back(record);
      }
    }
    latest = std::move(result);
  }

  // The whole status key is replaced. "enabled" is copied only when the configuration has it.
  kit::Value cache = {{"modules", latest}};
  if (cacheConfig.is_object() && cacheConfig.contains("enabled")) cache["enabled"] = cacheConfig["enabled"];
  const kit::Value status = {{"cache", cache}};
  // Saving happens before the completion runs on the main queue, so the completion sees the new
  // status.
  kit::mainQueue().sync([&] {
    kit::UserDefaults::standard().setObject(KORUMainManager::kCacheStatusKey, status);
    kit::UserDefaults::standard().synchronize();
    if (completion) completion();
  });
}

void KORUCacheService::resetForTesting() {
  // Waits for queued syncs by running an empty block through the serial queue, then empties
  // memory. Stored files and user defaults stay as they are.
  cacheQueue_->sync([] {});
  clearCachePage();
}

}  // namespace koru
