#pragma once
// Loads images from addresses for image views: from the memory cache at once, else from the disk
// cache or over HTTP in the background, answering on the main thread. Loads of one address share
// one request; a load nobody waits for any more is cancelled.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/ImageCache.h"

namespace kit {

class HttpRequest;
class ImageLoader;

// One caller's interest in a load. Dropping or cancelling it means its completion never runs.
// Main thread only.
class ImageLoadTicket {
 public:
  ImageLoadTicket() = default;
  ~ImageLoadTicket() { cancel(); }
  ImageLoadTicket(ImageLoadTicket&& other) noexcept;
  ImageLoadTicket& operator=(ImageLoadTicket&& other) noexcept;
  ImageLoadTicket(const ImageLoadTicket&) = delete;
  ImageLoadTicket& operator=(const ImageLoadTicket&) = delete;

  void cancel();
  // Waiting for an answer still.
  bool isPending() const;

 private:
  friend class ImageLoader;
  ImageLoadTicket(std::weak_ptr<ImageLoader> loader, std::string url, std::uint64_t id)
      : loader_(std::move(loader)), url_(std::move(url)), id_(id) {}

  std::weak_ptr<ImageLoader> loader_;
  std::string url_;
  std::uint64_t id_ = 0;
};

class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
  struct Token {};

 public:
  // The image, or null when it could not be loaded or decoded.
  using Completion = std::function<void(ImagePtr image)>;

  // The app's loader, caching on disk under the app's Caches folder, "images".
  static std::shared_ptr<ImageLoader> shared();
  // Replaces the app's loader (tests, a new data folder); null goes back to the default one.
  // Answers the previous one.
  static std::shared_ptr<ImageLoader> setShared(std::shared_ptr<ImageLoader> loader);

  // An empty `diskFolder` caches in memory only.
  static std::shared_ptr<ImageLoader> make(std::filesystem::path diskFolder,
                                           std::size_t memoryLimit = ImageCache::kDefaultMemoryLimit);
  ImageLoader(Token, std::filesystem::path diskFolder, std::size_t memoryLimit);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Main thread. Images are decoded at this scale (points = pixels / scale).
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
  double scale() const { return scale_; }
  void setTimeout(double seconds) { timeoutSeconds_ = seconds; }

  // Main thread. When the memory cache holds the image, `completion` runs before this returns and
  // the ticket is empty. Otherwise it runs later on the main thread, once, unless the ticket is
  // cancelled or dropped first. An empty address fails at once.
  [[nodiscard]] ImageLoadTicket load(const std::string& url, Completion completion);
  // The image in memory for the address, if any.
  ImagePtr cachedImage(const std::string& url);

  ImageCache& cache() { return *cache_; }
  // Addresses being loaded now.
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  friend class ImageLoadTicket;
  struct Pending;

  void remove(const std::string& url, std::uint64_t id);
  bool isWaiting(const std::string& url, std::uint64_t id) const;
  void startRequest(const std::shared_ptr<Pending>& pending);
  void finish(const std::shared_ptr<Pending>& pending, ImagePtr image);

  std::shared_ptr<ImageCache> cache_;
  double scale_;
  double timeoutSeconds_ = 30.0;
  std::uint64_t nextId_ = 0;
  std::unordered_map<std::string, std::shared_ptr<Pending>> pending_;
  // Loads whose waiters are being answered right now.
  std::vector<std::shared_ptr<Pending>> finishing_;
};

}  // namespace kit
