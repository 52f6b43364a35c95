/*
 * Answers image loads on the main thread, from the memory cache, else from disk or HTTP in the
 * background, sharing one Pending record per address among all its waiters. load adds a numbered
 * waiter to the address's Pending. When no Pending exists yet, load creates one and posts a disk
 * read; if that read yields nothing decodable, startRequest fetches the address, and the answer is
 * decoded and written to disk in the background. finish puts the image in memory, takes the
 * Pending out of pending_ and answers its waiters in id order. Tickets call remove and isWaiting
 * to drop or check their waiter. Replies reach the Pending only through weak pointers, so a load
 * whose waiters all cancelled is ignored when its answer arrives.
 */
#include "kit/ui/ImageLoader.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/AppFolders.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Serializes shared and setShared, so two concurrent first calls to shared create only one loader.
std::mutex sharedMutex;
// Null until shared creates the default loader or setShared installs one.
std::shared_ptr<ImageLoader>& installedLoader() {
  static std::shared_ptr<ImageLoader> loader;
  return loader;
}

// Null when decodeImage yields none; otherwise the image is moved into a shared immutable Image.
ImagePtr decoded(const Bytes& data, double scale) {
  auto image = decodeImage(data, scale);
  if (!image) return nullptr;
  return std::make_shared<const Image>(std::move(*image));
}

}  // namespace

// --- Ticket -------------------------------------------------------------------------------------

ImageLoadTicket::ImageLoadTicket(ImageLoadTicket&& other) noexcept
    : loader_(std::move(other.loader_)), url_(std::move(other.url_)), id_(std::exchange(other.id_, 0)) {}

// This ticket's own waiter is cancelled before it takes over the other's. The other's id becomes
// 0, so its destructor cancels nothing.
ImageLoadTicket& ImageLoadTicket::operator=(ImageLoadTicket&& other) noexcept {
  if (this != &other) {
    cancel();
    loader_ = std::move(other.loader_);
    url_ = std::move(other.url_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ImageLoadTicket::cancel() {
  // id 0 marks an empty ticket: one returned for an immediate answer, one moved from, or one
  // already cancelled.
  if (id_ == 0) return;
  if (auto loader = loader_.lock()) loader->remove(url_, id_);
  loader_.reset();
  url_.clear();
  id_ = 0;
}

bool ImageLoadTicket::isPending() const {
  if (id_ == 0) return false;
  auto loader = loader_.lock();
  // True while the waiter sits in a Pending still in pending_, or in one being finished.
  return loader && loader->isWaiting(url_, id_);
}

// --- Loader -------------------------------------------------------------------------------------

struct ImageLoader::Pending {
  std::string url;
  std::map<std::uint64_t, Completion> waiters;  // in the order they asked
  // Set while the HTTP request runs; the handlers clear it when it answers, and remove and the
  // destructor use it to cancel.
  std::shared_ptr<HttpRequest> request;
};

std::shared_ptr<ImageLoader> ImageLoader::shared() {
  std::lock_guard<std::mutex> guard(sharedMutex);
  auto& loader = installedLoader();
  // Created on the first call, which is also the only time the disk trim is posted.
  if (!loader) {
    loader = make(AppFolders::caches() / "images");
    // Keeps the folder from growing without end; nothing waits for it.
    globalQueue().async([cache = loader->cache_] { cache->trimDisk(); });
  }
  return loader;
}

std::shared_ptr<ImageLoader> ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) {
  std::lock_guard<std::mutex> guard(sharedMutex);
  // Returns the loader that was installed. After null is installed, the next shared() builds a
  // fresh default loader and trims again.
  return std::exchange(installedLoader(), std::move(loader));
}

std::shared_ptr<ImageLoader> ImageLoader::make(std::filesystem::path diskFolder, std::size_t memoryLimit) {
  return std::make_shared<ImageLoader>(Token{}, std::move(diskFolder), memoryLimit);
}

// scale_ starts at the main screen's scale. Each load captures the scale when it starts, so
// setScale affects later loads only.
ImageLoader::ImageLoader(Token, std::filesystem::path diskFolder, std::size_t memoryLimit)
    : cache_(std::make_shared<ImageCache>(std::move(diskFolder), memoryLimit)), scale_(kMainScreenScale) {}

// Calls clearDelegatesAndCancel on each running request, so no handler is left to run for a loader
// being destroyed.
ImageLoader::~ImageLoader() {
  for (auto& [url, pending] : pending_) {
    if (pending->request) pending->request->clearDelegatesAndCancel();
  }
}

ImagePtr ImageLoader::cachedImage(const std::string& url) { return cache_->memoryImage(url); }

ImageLoadTicket ImageLoader::load(const std::string& url, Completion completion) {
  // An empty address answers null at once with an empty ticket, so nothing is left pending.
  if (url.empty()) {
    if (completion) completion(nullptr);
    return {};
  }
  // A memory hit answers synchronously and also makes the image most recently used.
  if (auto image = cache_->memoryImage(url)) {
    if (completion) completion(std::move(image));
    return {};
  }
  // Ids start at 1, leaving 0 for empty tickets.
  const std::uint64_t id = ++nextId_;
  // operator[] creates a null slot for a new address. A non-null slot means a load is already
  // running, and this caller just joins it.
  auto& slot = pending_[url];
  if (!slot) {
    slot = std::make_shared<Pending>();
    slot->url = url;
    // The disk first, off the main thread; the network only when the disk has nothing usable.
    std::weak_ptr<Pending> weakPending = slot;
    postTaskAndReply(
        weak_from_this(),
        [cache = cache_, url, scale = scale_] {
          ImagePtr image;
          if (auto data = cache->diskData(url)) {
            image = decoded(*data, scale);
            // Bytes that do not decode are deleted, so this load and later ones go to the network
            // instead of the same file.
            if (!image) cache->removeFromDisk(url);
          }
          return image;
        },
        [weakPending](ImageLoader& loader, ImagePtr image) {
          auto pending = weakPending.lock();
          // The Pending is gone once every waiter has cancelled, and the disk result is dropped.
          if (!pending) return;
          if (image) {
            loader.finish(pending, std::move(image));
          } else {
            loader.startRequest(pending);
          }
        });
  }
  slot->waiters.emplace(id, std::move(completion));
  return ImageLoadTicket(weak_from_this(), url, id);
}

void ImageLoader::startRequest(const std::shared_ptr<Pending>& pending) {
  auto request = HttpRequest::make(pending->url);
  request->setTimeout(timeoutSeconds_);
  std::weak_ptr<ImageLoader> weakSelf = weak_from_this();
  std::weak_ptr<Pending> weakPending = pending;
  request->setCompletion([weakSelf, weakPending, cache = cache_, scale = scale_](HttpRequest& answer) {
    auto self = weakSelf.lock();
    auto pending = weakPending.lock();
    if (!self || !pending) return;
    pending->request.reset();
    const int status = answer.responseStatusCode();
    // Any status outside 200–299, e.g. 404 or 304, answers null without decoding or storing the
    // body.
    if (status < 200 || status > 299) {
      self->finish(pending, nullptr);
      return;
    }
    // Decoding and writing the file are blocking work.
    postTaskAndReply(
        weakSelf,
        [cache, scale, url = pending->url, data = answer.responseData()] {
          ImagePtr image = decoded(data, scale);
          // Only bytes that decode are written, so the disk never keeps an undecodable answer. A
          // failed write is ignored, and the image is still returned.
          if (image) cache->storeOnDisk(url, data);
          return image;
        },
        [weakPending, url = pending->url](ImageLoader& loader, ImagePtr image) {
          if (auto pending = weakPending.lock()) {
            loader.finish(pending, std::move(image));
          } else if (image) {
            loader.cache_->storeInMemory(url, std::move(image));  // abandoned, but worth keeping
          }
        });
  });
  // Answers every waiter with null, just as a bad status does.
  request->setFailure([weakSelf, weakPending](HttpRequest&) {
    auto self = weakSelf.lock();
    auto pending = weakPending.lock();
    if (!self || !pending) return;
    pending->request.reset();
    self->finish(pending, nullptr);
  });
  pending->request = request;
  request->startAsynchronous();
}

void ImageLoader::finish(const std::shared_ptr<Pending>& pending, ImagePtr image) {
  // Stored before the waiters run, so a completion that loads the same address again gets the
  // image at once.
  if (image) cache_->storeInMemory(pending->url, image);
  // Erases only when the entry is this very Pending, so a newer load of the address started
  // meanwhile is left alone.
  if (auto found = pending_.find(pending->url); found != pending_.end() && found->second == pending) {
    pending_.erase(found);
  }
  // A completion may cancel another waiter (a view it destroys) or start new loads; each waiter is
  // looked up afresh, and the finishing load stays findable for cancellation until it is done.
  finishing_.push_back(pending);
  // Takes the first remaining waiter each time instead of iterating, since a completion may erase
  // other entries from the map.
  while (!pending->waiters.empty()) {
    auto first = pending->waiters.begin();
    Completion completion = std::move(first->second);
    pending->waiters.erase(first);
    if (completion) completion(image);
  }
  // After this, remove and isWaiting can no longer find it.
  std::erase(finishing_, pending);
}

bool ImageLoader::isWaiting(const std::string& url, std::uint64_t id) const {
  if (auto found = pending_.find(url); found != pending_.end() && found->second->waiters.count(id))
    return true;
  // Searching finishing_ as well means a ticket whose load is mid-answer still counts as pending
  // until its completion is taken.
  for (const auto& pending : finishing_) {
    if (pending->url == url && pending->waiters.count(id)) return true;
  }
  return false;
}

void ImageLoader::remove(const std::string& url, std::uint64_t id) {
  // erase returns the number removed, so a waiter already answered or cancelled falls through to
  // the finishing search.
  if (auto found = pending_.find(url); found != pending_.end() && found->second->waiters.erase(id)) {
    if (found->second->waiters.empty()) {
      // Nobody wants it any more: its answer must never land.
      if (found->second->request) found->second->request->clearDelegatesAndCancel();
      pending_.erase(found);
    }
    return;
  }
  // A load being finished is not cancelled: its other waiters are still answered, and only this
  // one is dropped.
  for (const auto& pending : finishing_) {
    if (pending->url == url && pending->waiters.erase(id)) return;
  }
}

}  // namespace kit
