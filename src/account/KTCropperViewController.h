#pragma once
// The photo cropper: one picture behind a dark overlay that leaves the crop rectangle clear. An
// album picture can be pinched, dragged and turned within limits; a camera picture stays as it was
// framed. "上传照片" hands the part under the rectangle to the delegate; the presenter dismisses the
// cropper. Also the image operations the camera and the upload screen scale and turn pictures with.

#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTCropperViewController;

class KestrovaCropperDelegate {
 public:
  virtual ~KestrovaCropperDelegate() = default;
  virtual void imageCropper(KTCropperViewController& cropper, kit::ImagePtr image) = 0;
  virtual void imageCropperDidCancel(KTCropperViewController& cropper) = 0;
};

class KTCropperViewController : public kit::ViewController {
 public:
  // Camera picture: fixed in place, left button "重拍". Album picture: movable, left button "取消".
  enum CropperState : int { kCropperCamera = 0, kCropperAlbum = 1 };

  KTCropperViewController(kit::ImagePtr image, const kit::Rect& cropFrame, int limitScaleRatio);
  std::string className() const override { return "KTCropperViewController"; }

  void setDelegate(std::weak_ptr<KestrovaCropperDelegate> delegate) { delegate_ = std::move(delegate); }
  int tag = 0;  // kept for the presenter
  // Set before the view loads.
  void setCropperState(int state) { cropperState_ = state; }
  int cropperState() const { return cropperState_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  void cancel();
  void confirm();
  // The part of the picture under the crop rectangle, at the picture's pixels, turned by the
  // accumulated angle; scale 1.
  kit::ImagePtr getSubImage() const;

  // --- Gestures (album pictures); the recognizers call these.
  void pinchView(double scale, kit::GestureState state);
  void panView(kit::Point translation, kit::GestureState state);
  void rotateView(double rotation, kit::GestureState state);

  // --- State, for tests.
  const kit::Rect& cropFrame() const { return cropFrame_; }
  const kit::Rect& oldFrame() const { return oldFrame_; }
  const kit::Rect& largeFrame() const { return largeFrame_; }
  const kit::Rect& latestFrame() const { return latestFrame_; }
  double currentAngel() const { return currentAngel_; }
  // The picture's frame without its rotation.
  kit::Rect unturnedImageFrame() const;
  const std::shared_ptr<kit::ImageView>& showImgView() const { return showImgView_; }
  const std::shared_ptr<kit::Button>& leftButton() const { return leftButton_; }
  const std::shared_ptr<kit::Button>& rightButton() const { return rightButton_; }

  // --- Image operations.
  // Pictures under 640 pixels wide as they are; else redrawn with the shorter side 640.
  static kit::ImagePtr imageByScalingToMaxSize(const kit::ImagePtr& image);
  // Exactly `size` at scale 1: scaled to fill by the larger ratio, centred, the overflow cut.
  static kit::ImagePtr imageByScalingAndCroppingForSourceImage(const kit::Image& image, kit::Size size);
  // On the bounding box of the turned picture, at scale 1; a positive angle turns clockwise.
  static kit::ImagePtr rotateImage(const kit::ImagePtr& image, double angle);
  // The box around `rect` turned by `angle` about its centre.
  static kit::Rect boundingBox(const kit::Rect& rect, double angle);

  static constexpr const char* kRetakeTitle = "重拍";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kConfirmTitle = "上传照片";
  static constexpr double kBoundceDuration = 0.3;

 private:
  void initView();
  void initControlBtn();
  void overlayClipping();
  kit::Rect handleScaleOverflow(const kit::Rect& frame) const;
  kit::Rect handleBorderOverflow(kit::Rect box, const kit::Rect& recordFrame) const;
  // Shows the picture unturned at `frame` and turned again by the current angle.
  void placeImage(const kit::Rect& frame);
  void settle(const kit::Rect& frame);

  std::weak_ptr<KestrovaCropperDelegate> delegate_;
  kit::ImagePtr originalImage_;
  kit::Rect cropFrame_;
  double limitRatio_ = 1;
  int cropperState_ = kCropperCamera;
  kit::Rect oldFrame_;
  kit::Rect largeFrame_;
  kit::Rect latestFrame_;
  double currentAngel_ = 0;
  double scale_ = 1;  // the live pinch's magnification over the picture's placed size
  std::shared_ptr<kit::ImageView> showImgView_;
  std::shared_ptr<kit::View> overlayView_;
  std::shared_ptr<kit::View> ratioView_;
  std::shared_ptr<kit::Button> leftButton_;
  std::shared_ptr<kit::Button> rightButton_;
};

}  // namespace kestrova
