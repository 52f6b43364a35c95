#include "ui/RemoteImageLoader.h"

#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Window.h"

namespace kestrova {

RemoteImageLoader::~RemoteImageLoader() { cancel(); }

void RemoteImageLoader::cancel() {
  if (request_) request_->clearDelegatesAndCancel();
  request_.reset();
}

void RemoteImageLoader::load(const std::shared_ptr<kit::ImageView>& view, const std::string& url,
                             kit::ImagePtr placeholder) {
  cancel();
  view->setImage(std::move(placeholder));
  if (url.empty()) return;
  request_ = kit::HttpRequest::make(url);
  std::weak_ptr<kit::ImageView> weak = view;
  request_->setCompletion([weak](kit::HttpRequest& request) {
    auto target = weak.lock();
    if (!target || request.responseStatusCode() != 200) return;
    if (auto image = kit::decodeImage(request.responseData(), kit::kMainScreenScale)) {
      target->setImage(std::make_shared<kit::Image>(std::move(*image)));
    }
  });
  request_->startAsynchronous();
}

}  // namespace kestrova
