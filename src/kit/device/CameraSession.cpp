/*
 * Wraps a shared camera for a screen that draws its own controls. configure() lays an
 * aspect-filling image view into a parent, and startRunning() puts the camera's viewfinder image
 * on it. Zoom, focus and flash are kept as session state, and zoom is shown by scaling the
 * preview. takePicture() applies the same zoom to the shot through finishedShot(), which crops the
 * middle of the raw picture and resizes it to twice the window size. The result is handed to the
 * completion on the main queue.
 */
#include "kit/device/CameraSession.h"

#include <algorithm>
#include <cmath>

#include "kit/dispatch/Dispatch.h"
#include "kit/graphics/ImageTransforms.h"
#include "kit/ui/Window.h"

namespace kit {

CameraSession::CameraSession(std::shared_ptr<Camera> camera) : camera_(std::move(camera)) {}

CameraSession::~CameraSession() { stopRunning(); }

void CameraSession::configure(View& parent, const Rect& previewRect, Preset preset) {
  preset_ = preset;
  preview_ = std::make_shared<ImageView>(previewRect);
  preview_->setContentMode(ContentMode::ScaleAspectFill);
  preview_->setClipsToBounds(true);
  preview_->setBackgroundColor(Color::black());
  preview_->setUserInteractionEnabled(false);
  parent.addSubview(preview_);
}

void CameraSession::startRunning() {
  running_ = true;
  // The viewfinder is set only if configure() already made the preview, so calling startRunning()
  // first leaves the preview empty.
  if (preview_ && camera_) preview_->setImage(camera_->viewfinder());
}

// The preview keeps its last frame, as a stopped session does.
void CameraSession::stopRunning() { running_ = false; }

void CameraSession::focusAtPoint(Point point) {
  if (!camera_ || !camera_->isAvailable()) return;
  focusPoint_ = point;
}

void CameraSession::pinchCameraView(double gestureScale, GestureState state) {
  // Only a Began pinch resets the base, so every scale within one gesture multiplies the zoom it
  // started with: base 1.5 and scale 2 give 3, capped at the limit.
  if (state == GestureState::Began) pinchStartZoom_ = zoom_;
  const double limit = std::min(kMaxZoom, camera_ ? camera_->maxZoomFactor() : kMaxZoom);
  // The upper bound is raised to kMinZoom when the camera reports a smaller maximum, because
  // std::clamp needs low not above high.
  zoom_ = std::clamp(pinchStartZoom_ * gestureScale, kMinZoom, std::max(kMinZoom, limit));
  showZoom();
  if (state == GestureState::Ended || state == GestureState::Cancelled) pinchStartZoom_ = zoom_;
}

void CameraSession::setZoom(double zoom) {
  const double limit = std::min(kMaxZoom, camera_ ? camera_->maxZoomFactor() : kMaxZoom);
  zoom_ = std::clamp(zoom, kMinZoom, std::max(kMinZoom, limit));
  pinchStartZoom_ = zoom_;
  showZoom();
}

void CameraSession::showZoom() {
  if (preview_) preview_->setTransform(Transform::scale(zoom_, zoom_));
}

CameraSession::FlashSwitch CameraSession::switchFlashMode(Button* button) {
  // A null button turns the flash off even on a camera without flash. With a button, a camera
  // without flash keeps its mode and gets NoFlash.
  if (!camera_ || !camera_->isAvailable()) return FlashSwitch::NoCamera;
  if (!button) {
    flash_ = FlashMode::Off;
    return FlashSwitch::Switched;
  }
  if (!camera_->hasFlash()) return FlashSwitch::NoFlash;
  const char* image = "flashing_off.png";
  switch (flash_) {
    case FlashMode::Off:
      flash_ = FlashMode::On;
      image = "flashing_on.png";
      break;
    case FlashMode::On:
      flash_ = FlashMode::Auto;
      image = "flashing_auto.png";
      break;
    case FlashMode::Auto:
      flash_ = FlashMode::Off;
      break;
  }
  button->setImage(imageNamed(image));
  return FlashSwitch::Switched;
}

ImagePtr CameraSession::finishedShot(const Image& raw, double zoom, Size windowSize) {
  if (raw.isEmpty()) return nullptr;
  const int targetWidth = static_cast<int>(std::lround(windowSize.width * 2));
  const int targetHeight = static_cast<int>(std::lround(windowSize.height * 2));
  if (targetWidth <= 0 || targetHeight <= 0) return nullptr;
  // Zoom: the middle 1/zoom of the picture.
  const double z = std::max(1.0, zoom);
  const double zoomedWidth = raw.pixelWidth() / z;
  const double zoomedHeight = raw.pixelHeight() / z;
  // Fill the target, then cut the overflow evenly.
  const double fill = std::max(targetWidth / zoomedWidth, targetHeight / zoomedHeight);
  const double cutWidth = targetWidth / fill;
  const double cutHeight = targetHeight / fill;
  const Rect part((raw.pixelWidth() - cutWidth) / 2, (raw.pixelHeight() - cutHeight) / 2, cutWidth, cutHeight);
  Image piece = cropped(raw, Rect(std::floor(part.origin.x), std::floor(part.origin.y), std::round(part.size.width),
                                  std::round(part.size.height)));
  Image shot = resized(piece, targetWidth, targetHeight, 1.0);
  return std::make_shared<const Image>(std::move(shot));
}

void CameraSession::takePicture(std::function<void(ImagePtr)> completion) {
  PictureOutcome outcome = camera_ ? camera_->takePicture() : PictureOutcome{};
  ImagePtr shot;
  if (outcome.kind == PictureOutcome::Kind::Picture && outcome.image) {
    shot = finishedShot(*outcome.image, zoom_, mainScreenSize());
  }
  std::weak_ptr<CameraSession> weak = weak_from_this();
  mainQueue().async([weak, shot, completion = std::move(completion)] {
    // The completion runs only if the session still lives when the main queue reaches it.
    // weak_from_this() is empty unless the session is owned by a shared_ptr, and then the
    // completion never runs.
    if (!weak.lock() || !completion) return;
    completion(shot);
  });
}

}  // namespace kit
