#pragma once
// Loaded images by address: a bounded memory cache (least recently used goes first) on the main
// thread, and the encoded bytes on disk, one file per address named by the SHA-256 of the address,
// so no part of an address ever reaches a path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "kit/foundation/Bytes.h"
#include "kit/graphics/Image.h"

namespace kit {

class ImageCache {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = 32u << 20;   // pixel bytes
  static constexpr std::uintmax_t kDefaultDiskLimit = 64u << 20;  // file bytes

  // An empty `diskFolder` keeps images in memory only.
  explicit ImageCache(std::filesystem::path diskFolder, std::size_t memoryLimit = kDefaultMemoryLimit);
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // --- Memory (main thread) -------------------------------------------------------------------
  // The image kept for the address, which becomes the most recently used; none when not kept.
  ImagePtr memoryImage(const std::string& url);
  // Keeps the image, dropping the least recently used ones beyond the limit. An image larger than
  // the whole limit is not kept.
  void storeInMemory(const std::string& url, ImagePtr image);
  void clearMemory();
  std::size_t memoryCost() const { return memoryCost_; }
  std::size_t memoryCount() const { return entries_.size(); }
  std::size_t memoryLimit() const { return memoryLimit_; }

  // --- Disk (any thread; blocking, so off the main thread) ------------------------------------
  const std::filesystem::path& diskFolder() const { return diskFolder_; }
  // The file that holds the address's bytes (whether or not it exists); empty without a folder.
  std::filesystem::path diskPath(const std::string& url) const;
  std::optional<Bytes> diskData(const std::string& url) const;
  // Writes atomically (a temporary file, then a rename); false when it could not.
  bool storeOnDisk(const std::string& url, const Bytes& data) const;
  void removeFromDisk(const std::string& url) const;
  // Removes the least recently written files until the folder holds at most `limit` bytes.
  void trimDisk(std::uintmax_t limit = kDefaultDiskLimit) const;

  // Bytes an image takes in memory.
  static std::size_t costOf(const Image& image);

 private:
  using Entry = std::pair<std::string, ImagePtr>;

  std::filesystem::path diskFolder_;
  std::size_t memoryLimit_;
  std::size_t memoryCost_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace kit
