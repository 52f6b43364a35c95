#pragma once
// The device's camera and photo album. There is no lens here: each yields pictures that a test or
// the simulator chooses (queued one by one), and by default the packaged sample photos under
// "photos/" in turn. Either can be made inaccessible (the user refused access) and the camera can
// be missing or without a flash.
//
// Main thread only.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/ImagePickerController.h"

namespace kit {

enum class CaptureAccess { NotDetermined, Restricted, Denied, Authorized };

class Camera : public PictureSource {
 public:
  static const std::shared_ptr<Camera>& shared();

  Kind sourceKind() const override { return Kind::Camera; }
  bool isAccessible() const override { return available_ && access_ != CaptureAccess::Denied && access_ != CaptureAccess::Restricted; }
  ImagePtr viewfinder() override;
  // The next queued outcome, else the next sample photo; no access while access is refused.
  PictureOutcome takePicture() override;

  CaptureAccess authorizationStatus() const { return access_; }
  void setAuthorizationStatus(CaptureAccess access) { access_ = access; }
  // Whether the device has a camera at all.
  bool isAvailable() const { return available_; }
  void setAvailable(bool available) { available_ = available; }
  bool hasFlash() const { return hasFlash_; }
  void setHasFlash(bool hasFlash) { hasFlash_ = hasFlash; }
  double maxZoomFactor() const { return maxZoom_; }
  void setMaxZoomFactor(double zoom) { maxZoom_ = zoom < 1 ? 1 : zoom; }

  // What the next shots give, in order.
  void queuePicture(ImagePtr picture);
  void queueNoAccess();
  void queueCancel();
  size_t queuedCount() const { return queue_.size(); }
  // The photos taken in turn when nothing is queued (the packaged samples by default).
  void setSamplePhotos(std::vector<std::filesystem::path> files);
  // Back to the defaults: accessible, with a flash, nothing queued, the packaged samples.
  void reset();

  static std::vector<std::filesystem::path> defaultSamplePhotos();

 private:
  ImagePtr sample(size_t index);

  CaptureAccess access_ = CaptureAccess::Authorized;
  bool available_ = true;
  bool hasFlash_ = true;
  double maxZoom_ = 4;
  std::deque<PictureOutcome> queue_;
  std::vector<std::filesystem::path> sampleFiles_ = defaultSamplePhotos();
  std::vector<ImagePtr> samples_;
  size_t nextSample_ = 0;
};

class PhotoAlbum : public PictureSource {
 public:
  static const std::shared_ptr<PhotoAlbum>& shared();

  Kind sourceKind() const override { return Kind::PhotoLibrary; }
  bool isAccessible() const override { return access_ != CaptureAccess::Denied && access_ != CaptureAccess::Restricted; }
  std::vector<ImagePtr> photos() override;

  CaptureAccess authorizationStatus() const { return access_; }
  void setAuthorizationStatus(CaptureAccess access) { access_ = access; }
  // The album's photos (the packaged samples until set).
  void setPhotos(std::vector<ImagePtr> photos);
  void addPhoto(ImagePtr photo);
  void reset();

  static std::vector<std::filesystem::path> defaultPhotoFiles();

 private:
  CaptureAccess access_ = CaptureAccess::Authorized;
  bool loaded_ = false;
  std::vector<ImagePtr> photos_;
};

// Reads an image file as a picture at scale 1; none when it cannot be read.
ImagePtr loadPicture(const std::filesystem::path& file);

}  // namespace kit
