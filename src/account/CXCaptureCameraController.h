#pragma once
// The full-screen ID-card camera: the live preview, a card-shaped shooting frame with its title,
// album, back, flash and shutter buttons, focus on touch and zoom by pinching. A picture, taken or
// picked, goes through the cropper with the card box as its frame; the cropped picture, turned a
// quarter turn counter-clockwise (the card upright in landscape), goes to the delegate. The screen
// is drawn for a phone held on its side. The camera never dismisses itself.

#include <memory>
#include <string>

#include "account/KTCropperViewController.h"
#include "kit/device/CameraSession.h"
#include "kit/dispatch/DelayedCall.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class CXCaptureCameraController;

class CXCaptureCameraDelegate {
 public:
  virtual ~CXCaptureCameraDelegate() = default;
  virtual void imageCapture(CXCaptureCameraController& camera, kit::ImagePtr image) = 0;
  virtual void imageCaptureDidCancel(CXCaptureCameraController& camera) = 0;
};

class CXCaptureCameraController : public kit::ViewController,
                                  public KestrovaCropperDelegate,
                                  public kit::ImagePickerControllerDelegate {
 public:
  explicit CXCaptureCameraController(std::string boxTitle);
  ~CXCaptureCameraController() override;
  std::string className() const override { return "CXCaptureCameraController"; }

  void setDelegate(std::weak_ptr<CXCaptureCameraDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& boxTitle() const { return boxTitle_; }
  unsigned boxType = 0;  // 1: a square box
  kit::Rect boxFrame() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  // --- Button actions and gestures.
  void albumAction();
  void backAction();
  void flashBtnPressed();
  void takePictureBtnPressed();
  void handlePinch(double scale, kit::GestureState state);
  void touchesBegan(kit::Point point);
  void setSliderAlpha(bool ended);

  // --- Cropper and picker answers.
  void imageCropper(KTCropperViewController& cropper, kit::ImagePtr image) override;
  void imageCropperDidCancel(KTCropperViewController& cropper) override;
  void imagePickerControllerDidFinishPickingMedia(kit::ImagePickerController& picker,
                                                  const kit::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;

  const std::shared_ptr<kit::CameraSession>& captureManager() const { return captureManager_; }
  const std::shared_ptr<kit::Slider>& slider() const { return slider_; }
  const std::shared_ptr<kit::ImageView>& focusImageView() const { return focusImageView_; }
  const std::shared_ptr<kit::Button>& flashButton() const { return flashButton_; }
  const std::shared_ptr<kit::Button>& shutterButton() const { return shutterButton_; }
  const std::shared_ptr<kit::Button>& albumButton() const { return albumButton_; }
  const std::shared_ptr<kit::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::ImagePickerController>& imagePicker() const { return imagePicker_; }

  static constexpr double kSliderHideDelay = 3.88;

 private:
  std::shared_ptr<kit::Button> buildButton(const kit::Rect& frame, const std::string& normal,
                                           const std::string& highlighted, void (CXCaptureCameraController::*action)(),
                                           kit::View& parent);
  void presentCropper(kit::ImagePtr picture, int state);

  std::weak_ptr<CXCaptureCameraDelegate> delegate_;
  std::string boxTitle_;
  kit::Rect previewRect_;
  std::shared_ptr<kit::CameraSession> captureManager_;
  std::shared_ptr<kit::View> bottomContainerView_;
  std::shared_ptr<kit::ImageView> focusImageView_;
  std::shared_ptr<kit::Slider> slider_;
  bool sliderMoving_ = false;
  kit::DelayedCall sliderFade_;
  std::shared_ptr<kit::ImagePickerController> imagePicker_;
  kit::Point currTouchPoint_;
  std::shared_ptr<kit::Button> backButton_;
  std::shared_ptr<kit::Button> flashButton_;
  std::shared_ptr<kit::Button> shutterButton_;
  std::shared_ptr<kit::Button> albumButton_;
  std::shared_ptr<kit::ImageView> shootView_;
  std::shared_ptr<kit::Label> titleLabel_;
};

}  // namespace kestrova
