#pragma once
// Loads an image from an address into an image view, showing a package image until it arrives,
// through the image view's own loading (shared cache, one request per address). A new load
// supersedes the previous one (a reused row shows its own image), and destroying the loader drops
// whatever is still on the way.
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"

namespace kestrova {

class RemoteImageLoader {
 public:
  RemoteImageLoader() = default;
  ~RemoteImageLoader();
  RemoteImageLoader(const RemoteImageLoader&) = delete;
  RemoteImageLoader& operator=(const RemoteImageLoader&) = delete;

  // Shows `placeholder` now; the loaded image replaces it when the answer decodes. On failure the
  // placeholder stays.
  void load(const std::shared_ptr<kit::ImageView>& view, const std::string& url, kit::ImagePtr placeholder);
  void cancel();
  bool isLoading() const;

 private:
  std::weak_ptr<kit::ImageView> view_;
};

}  // namespace kestrova
