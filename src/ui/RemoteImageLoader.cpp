/*
 * Keeps a weak link to the image view last passed to load. This lets a new load, cancel and
 * destruction stop that view's load without keeping the view alive.
 */
#include "ui/RemoteImageLoader.h"

namespace kestrova {

RemoteImageLoader::~RemoteImageLoader() { cancel(); }

void RemoteImageLoader::cancel() {
  if (auto view = view_.lock()) view->cancelImageLoad();
  view_.reset();
}

bool RemoteImageLoader::isLoading() const {
  auto view = view_.lock();
  return view && view->isLoadingImage();
}

void RemoteImageLoader::load(const std::shared_ptr<kit::ImageView>& view, const std::string& url,
                             kit::ImagePtr placeholder) {
  // Only a different view's load is cancelled here; for the same view, setImageURL is simply
  // called again.
  if (auto previous = view_.lock(); previous && previous != view) previous->cancelImageLoad();
  view_ = view;
  view->setImageURL(url, std::move(placeholder));
}

}  // namespace kestrova
