#pragma once
// The login-page cache: page modules kept as files in a folder of their own under Documents and in memory, synchronised with
// the passport's remote configuration. Pages are fetched over https only and stored only when their
// MD5 matches the version document's hash; every page entering memory gets the app's skin.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Value.h"

namespace koru {

class KORUCacheService {
 public:
  static KORUCacheService& sharedInstance();

  // Queues one synchronisation and returns at once; exactly one block runs, on the main thread.
  void syncCacheStatus(std::function<void()> completion, std::function<void()> error);
  // The page of a module (memory, then its file, then the app's packaged page); none when nothing has it.
  std::optional<std::string> loadCachePage(const std::optional<std::string>& moduleId);
  // Loads every stored module into memory.
  void syncCachePage();
  // The stored status's "cache" dictionary ("enabled", "modules"); empty when none is stored.
  static kit::Value storedCacheInfo();
  // Empties memory (files stay).
  void clearCachePage();

  // Downloads a module's page and keeps it when its MD5 equals `hash`.
  bool syncWebContentByDownloadUrl(const std::string& url, const std::string& moduleId,
                                   const std::string& hash);
  // Writes the skin into the page and keeps it in memory.
  void setPageInfoValue(const std::string& page, const std::string& moduleId);

  // The configuration's address for the hub's environment (with the current time appended).
  static std::string configurationURL();
  // The folder under Documents that holds the pages and nothing else.
  static constexpr const char* kPageFolderName = "koru-pages";
  // The largest page kept or read back; anything larger is refused.
  static constexpr std::uint64_t kMaxPageBytes = 4 * 1024 * 1024;
  // Ids are "/"-separated parts of letters, digits, "_", "-", "." and ":" (never empty, "." or ".."),
  // as a page's host and path give them; anything else (NUL, "..", a leading "/") is refused.
  static bool isSafeModuleId(const std::string& moduleId);
  // The module's file: a flat name in the page folder, so no id can name another file. None for an
  // unsafe id.
  static std::optional<std::string> filePathForModuleId(const std::string& moduleId);
  // The stored page, read only when Documents and the page folder are real folders and the file a
  // regular file with one name and at most kMaxPageBytes (no link is followed, no hard link read).
  static std::optional<std::string> readStoredPage(const std::string& moduleId);
  // Stores a page by a temporary file renamed into place inside the page folder; false when the
  // folder is not a real folder.
  static bool writeStoredPage(const std::string& moduleId, const std::string& page);
  static bool removeStoredPage(const std::string& moduleId);
  // The skin's style element; empty when the app ships no style.
  static std::string skinStyle();

  // Empties memory and waits for queued synchronisations to end (tests).
  void resetForTesting();

 private:
  KORUCacheService();
  void runSync(const std::function<void()>& completion, const std::function<void()>& error);
  std::optional<std::string> memoryPage(const std::string& moduleId) const;
  void removeMemoryPage(const std::string& moduleId);

  std::shared_ptr<kit::Queue> cacheQueue_;
  mutable std::mutex mutex_;
  kit::Value cachePageInfo_ = kit::Value::object();
};

}  // namespace koru
