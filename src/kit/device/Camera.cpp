/*
 * Backs the simulated camera and photo album with image files. loadPicture decodes a file at scale
 * 1. The camera serves queued outcomes first; otherwise it cycles through sample photos that it
 * loads lazily and caches. The album loads its default photos once, on first access. Both are
 * process-wide singletons that tests override or reset.
 */
#include "kit/device/Camera.h"

#include "kit/foundation/Resources.h"
#include "kit/graphics/ImageCodec.h"

namespace kit {

ImagePtr loadPicture(const std::filesystem::path& file) {
  auto image = loadImageFile(file, 1.0);
  // A decoded but empty image counts as unreadable.
  if (!image || image->isEmpty()) return nullptr;
  return std::make_shared<const Image>(std::move(*image));
}

// --- Camera ------------------------------------------------------------------------------------------

const std::shared_ptr<Camera>& Camera::shared() {
  // Built on the first call; every later call returns the same instance.
  static const std::shared_ptr<Camera> camera = std::make_shared<Camera>();
  return camera;
}

std::vector<std::filesystem::path> Camera::defaultSamplePhotos() {
  return {resourcePath("photos/camera-idcard-front.jpg"), resourcePath("photos/camera-idcard-back.jpg")};
}

ImagePtr Camera::sample(size_t index) {
  if (sampleFiles_.empty()) return nullptr;
  // The cache is refilled with empty slots whenever its size no longer matches the file list, for
  // example after setSamplePhotos clears it.
  if (samples_.size() != sampleFiles_.size()) samples_.assign(sampleFiles_.size(), nullptr);
  // The index wraps around: with two files, a nextSample_ of 5 takes file 1.
  const size_t at = index % sampleFiles_.size();
  // A file that fails to load leaves its slot empty, so it is tried again on the next call.
  if (!samples_[at]) samples_[at] = loadPicture(sampleFiles_[at]);
  return samples_[at];
}

ImagePtr Camera::viewfinder() {
  if (!isAccessible()) return nullptr;
  // Only peeks at the queue; a queued no-access or cancel outcome shows no image.
  if (!queue_.empty()) return queue_.front().image;
  return sample(nextSample_);
}

PictureOutcome Camera::takePicture() {
  // Refused access takes precedence over the queue, and the queued entries stay in place.
  if (!isAccessible()) return PictureOutcome{PictureOutcome::Kind::NoAccess, nullptr};
  if (!queue_.empty()) {
    PictureOutcome outcome = queue_.front();
    queue_.pop_front();
    return outcome;
  }
  ImagePtr picture = sample(nextSample_);
  // The position advances even when the sample failed, so the next shot tries the next file.
  ++nextSample_;
  if (!picture) return PictureOutcome{PictureOutcome::Kind::Cancelled, nullptr};
  return PictureOutcome{PictureOutcome::Kind::Picture, picture};
}

void Camera::queuePicture(ImagePtr picture) {
  if (picture) queue_.push_back(PictureOutcome{PictureOutcome::Kind::Picture, std::move(picture)});
}

void Camera::queueNoAccess() { queue_.push_back(PictureOutcome{PictureOutcome::Kind::NoAccess, nullptr}); }

void Camera::queueCancel() { queue_.push_back(PictureOutcome{PictureOutcome::Kind::Cancelled, nullptr}); }

void Camera::setSamplePhotos(std::vector<std::filesystem::path> files) {
  sampleFiles_ = std::move(files);
  samples_.clear();
  nextSample_ = 0;
}

void Camera::reset() {
  access_ = CaptureAccess::Authorized;
  available_ = true;
  hasFlash_ = true;
  maxZoom_ = 4;
  queue_.clear();
  // Also clears the sample cache and restarts the cycle at the first photo.
  setSamplePhotos(defaultSamplePhotos());
}

// --- Photo album -------------------------------------------------------------------------------------

const std::shared_ptr<PhotoAlbum>& PhotoAlbum::shared() {
  static const std::shared_ptr<PhotoAlbum> album = std::make_shared<PhotoAlbum>();
  return album;
}

std::vector<std::filesystem::path> PhotoAlbum::defaultPhotoFiles() {
  return {resourcePath("photos/idcard-front.jpg"), resourcePath("photos/idcard-back.jpg")};
}

std::vector<ImagePtr> PhotoAlbum::photos() {
  if (!isAccessible()) return {};
  if (!loaded_) {
    // Marked as loaded before reading, so unreadable files are skipped once and never retried.
    loaded_ = true;
    for (const auto& file : defaultPhotoFiles()) {
      if (auto photo = loadPicture(file)) photos_.push_back(std::move(photo));
    }
  }
  return photos_;
}

void PhotoAlbum::setPhotos(std::vector<ImagePtr> photos) {
  photos_ = std::move(photos);
  // Once photos are set, the default files are never loaded.
  loaded_ = true;
}

void PhotoAlbum::addPhoto(ImagePtr photo) {
  // While access is refused nothing loads, so this photo goes first and the defaults are appended
  // after it once access returns.
  photos();  // the samples first, when nothing was set
  if (photo) photos_.push_back(std::move(photo));
}

void PhotoAlbum::reset() {
  access_ = CaptureAccess::Authorized;
  // The defaults load again on the next read.
  loaded_ = false;
  photos_.clear();
}

}  // namespace kit
