#pragma once
// A running camera with a live preview, focus, zoom and flash, for screens that draw their own
// camera controls. The preview is a view laid into the screen (what the camera sees, filling the
// preview rectangle); a shot comes back as a picture that fills twice the window's size in pixels.
//
// Main thread only; the completion of a shot is posted to the main queue.

#include <functional>
#include <memory>

#include "kit/device/Camera.h"
#include "kit/foundation/Geometry.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"

namespace kit {

enum class FlashMode { Off, On, Auto };

class CameraSession : public std::enable_shared_from_this<CameraSession> {
 public:
  enum class Preset { Photo, High };
  enum class FlashSwitch { Switched, NoFlash, NoCamera };

  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 3.0;

  explicit CameraSession(std::shared_ptr<Camera> camera = Camera::shared());
  ~CameraSession();

  // A preview of exactly `previewRect` (aspect fill) added to `parent`.
  void configure(View& parent, const Rect& previewRect, Preset preset);
  const std::shared_ptr<ImageView>& previewLayer() const { return preview_; }
  Preset preset() const { return preset_; }

  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }

  // Focus and exposure at a point of the preview's parent.
  void focusAtPoint(Point point);
  const std::optional<Point>& focusPoint() const { return focusPoint_; }

  // Zoom by a pinch: the zoom at the pinch's start times its scale, within 1 to 3 and the camera's
  // maximum; the zoom when it ends starts the next pinch.
  void pinchCameraView(double gestureScale, GestureState state);
  void setZoom(double zoom);
  double zoom() const { return zoom_; }

  // Steps the flash off → on → auto → off and shows the new mode on the button; without a button
  // the flash goes off.
  FlashSwitch switchFlashMode(Button* button);
  FlashMode flashMode() const { return flash_; }

  // Takes a picture: the camera's shot with the zoom applied, scaled to fill twice the window's
  // width and height in pixels and cut to that size from its middle, scale 1. The completion gets
  // none when the camera gave nothing.
  void takePicture(std::function<void(ImagePtr)> completion);

  // The picture a shot gives from a raw camera picture (exposed for tests).
  static ImagePtr finishedShot(const Image& raw, double zoom, Size windowSize);

 private:
  void showZoom();

  std::shared_ptr<Camera> camera_;
  std::shared_ptr<ImageView> preview_;
  Preset preset_ = Preset::High;
  bool running_ = false;
  std::optional<Point> focusPoint_;
  double zoom_ = 1.0;
  double pinchStartZoom_ = 1.0;
  FlashMode flash_ = FlashMode::Off;
};

}  // namespace kit
