/*
 * Keeps decoded images in a memory cache bounded by pixel bytes, and their encoded bytes in one
 * disk file per address. On the memory side, a list ordered most recently used first is paired
 * with a map from address to list node. Lookups, moves to the front and evictions from the back
 * therefore need no search. memoryCost_ is the sum of costOf over the list, and every insert and
 * removal keeps it in step. On the disk side, every path comes from diskPath, writes go through a
 * temporary file and a rename, and trimming removes the oldest written files first.
 */
#include "kit/ui/ImageCache.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "kit/security/Digest.h"

namespace kit {

namespace fs = std::filesystem;

ImageCache::ImageCache(fs::path diskFolder, std::size_t memoryLimit)
    : diskFolder_(std::move(diskFolder)), memoryLimit_(memoryLimit) {}

// Width × height × 4 bytes, so a 100×50 image costs 20,000. The floor of 1 still gives an empty
// image a cost of its own.
std::size_t ImageCache::costOf(const Image& image) {
  return std::max<std::size_t>(
      1, static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4);
}

ImagePtr ImageCache::memoryImage(const std::string& url) {
  auto found = index_.find(url);
  if (found == index_.end()) return nullptr;
  // splice moves the node to the front without copying it or invalidating the iterator stored in
  // index_, so the map stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void ImageCache::storeInMemory(const std::string& url, ImagePtr image) {
  // A replaced entry is removed first, so its cost is not counted twice and the map never points
  // at a destroyed node.
  if (auto found = index_.find(url); found != index_.end()) {
    memoryCost_ -= costOf(*found->second->second);
    entries_.erase(found->second);
    index_.erase(found);
  }
  // A null image therefore only removes the address.
  if (!image) return;
  const std::size_t cost = costOf(*image);
  // Such an image would evict everything and then itself. For example, 3000×3000 costs 36,000,000
  // bytes, which is over the default limit of 33,554,432.
  if (cost > memoryLimit_) return;
  entries_.emplace_front(url, std::move(image));
  index_[url] = entries_.begin();
  memoryCost_ += cost;
  // Evicts from the back until the total fits. The new entry's own cost is within the limit, so
  // the loop stops before reaching it at the front.
  while (memoryCost_ > memoryLimit_ && !entries_.empty()) {
    // last refers into the list, so its key is used to erase from index_ before pop_back destroys
    // it.
    const auto& last = entries_.back();
    memoryCost_ -= costOf(*last.second);
    index_.erase(last.first);
    entries_.pop_back();
  }
}

void ImageCache::clearMemory() {
  entries_.clear();
  index_.clear();
  memoryCost_ = 0;
}

fs::path ImageCache::diskPath(const std::string& url) const {
  // Without a folder, every disk operation sees an empty path and does nothing.
  if (diskFolder_.empty()) return {};
  return diskFolder_ / sha256Hex(url);
}

std::optional<Bytes> ImageCache::diskData(const std::string& url) const {
  const fs::path path = diskPath(url);
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  // An address never stored has no file and reads as no data.
  if (!in) return std::nullopt;
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // An empty file gives empty bytes, not none.
  return data;
}

bool ImageCache::storeOnDisk(const std::string& url, const Bytes& data) const {
  const fs::path path = diskPath(url);
  if (path.empty()) return false;
  std::error_code ec;
  // A failure here is ignored; if the folder is missing, opening the temporary file fails below
  // and false is returned.
  fs::create_directories(diskFolder_, ec);
  // A name of its own per writer, so two loads of one address never share a temporary file.
  static std::atomic<unsigned long> writes{0};
  const fs::path temp = diskFolder_ / ("." + path.filename().string() + "." + std::to_string(::getpid()) +
                                       "." + std::to_string(++writes));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // close() flushes, so a failed write shows in the stream state tested next, and the partial
    // temporary file is then deleted.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return false;
    }
  }
  // rename replaces any file already there in one step, so a reader sees the old bytes or the new,
  // never a partly written file.
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void ImageCache::removeFromDisk(const std::string& url) const {
  const fs::path path = diskPath(url);
  if (path.empty()) return;
  std::error_code ec;
  // A file that is already gone is not reported; the error code absorbs it.
  fs::remove(path, ec);
}

// Example: files of 40, 30 and 20 MiB against 64 MiB total 90 MiB; removing the oldest, 40 MiB,
// leaves 50 and stops.
void ImageCache::trimDisk(std::uintmax_t limit) const {
  if (diskFolder_.empty()) return;
  struct File {
    fs::path path;
    fs::file_time_type written;
    std::uintmax_t size;
  };
  std::vector<File> files;
  std::uintmax_t total = 0;
  std::error_code ec;
  // A listing error ends the scan; files not yet seen are neither counted nor removed.
  for (fs::directory_iterator it(diskFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // An entry whose type, size or time cannot be read is skipped instead of stopping the scan.
    if (!it->is_regular_file(entryError)) continue;
    const auto size = it->file_size(entryError);
    if (entryError) continue;
    const auto written = it->last_write_time(entryError);
    if (entryError) continue;
    files.push_back({it->path(), written, size});
    total += size;
  }
  if (total <= limit) return;
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.written < b.written; });
  for (const auto& file : files) {
    if (total <= limit) break;
    std::error_code removeError;
    // Only a successful removal lowers the total; if one fails, the loop goes on to the next newer
    // file.
    if (fs::remove(file.path, removeError)) total -= file.size;
  }
}

}  // namespace kit
