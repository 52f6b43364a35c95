/*
 * Runs a camera screen that frames a picture inside a box and hands back a cropped image.
 * viewDidLoad creates the CameraSession, which drives preview, flash, zoom, focus and capture, and
 * builds the buttons, zoom slider and box overlay around its preview layer. A picture from the
 * shutter or the album is scaled, turned a quarter turn and shown in a cropper that uses boxFrame;
 * the cropped result is turned back and passed to the delegate. Closures hold the controller only
 * through weak pointers. captureManager_ exists only after viewDidLoad, and flashBtnPressed,
 * takePictureBtnPressed and handlePinch use it unchecked.
 */
#include "account/CXCaptureCameraController.h"

#include <numbers>

#include "kit/foundation/Localized.h"
#include "kit/ui/Application.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

constexpr double kPi = std::numbers::pi;

// Casts shared_from_this back to this type, so the controller must already be owned by a
// shared_ptr when any caller runs; that rules out calling it from the constructor.
std::shared_ptr<CXCaptureCameraController> selfOf(kit::ViewController& controller) {
  return std::static_pointer_cast<CXCaptureCameraController>(controller.shared_from_this());
}

// The camera's root view hands its touches to the screen (focus on touch).
class CameraRootView : public kit::View {
 public:
  using kit::View::View;
  std::function<void(kit::Point)> onTouch;
  // Passes on only the first touch of the set, located in the root view's coordinates; with no
  // handler set, the touches are dropped.
  void touchesBegan(const kit::Touches& touches) override {
    if (!touches.empty() && onTouch) onTouch(touches.front().locationIn(this));
  }
};

// Sets, rather than composes, a quarter-turn rotation of pi/2 radians, replacing any earlier
// transform of the view.
void turn(kit::View& view) { view.setTransform(kit::Transform::rotate(kPi / 2)); }

}  // namespace

CXCaptureCameraController::CXCaptureCameraController(std::string boxTitle) : boxTitle_(std::move(boxTitle)) {}

// The session exists only if viewDidLoad ran, hence the check.
CXCaptureCameraController::~CXCaptureCameraController() {
  if (captureManager_) captureManager_->stopRunning();
}

// boxType 1 gives a centred square, 210 points on screens shorter than 568 and 240 otherwise: a
// 320 x 568 screen gives (40, 164, 240, 240). Any other type gives an inset rectangle, e.g. (40,
// 94.5, 240, 379) on 320 x 568 and (55, 74.5, 210, 331) on 320 x 480.
kit::Rect CXCaptureCameraController::boxFrame() const {
  const kit::Size screen = kit::mainScreenSize();
  const double w = screen.width, h = screen.height;
  if (boxType == 1) {
    const double side = h < 568 ? 210 : 240;
    return kit::Rect((w - side) / 2, (h - side) / 2, side, side);
  }
  if (h < 568) return kit::Rect(55, 74.5, w - 110, h - 149);
  return kit::Rect(40, 94.5, w - 80, h - 189);
}

// Touches on the root view reach touchesBegan(Point) through a weak pointer, so the view's closure
// does not keep the controller alive.
void CXCaptureCameraController::loadView() {
  auto root = std::make_shared<CameraRootView>(kit::mainScreenBounds());
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  root->onTouch = [weak](kit::Point point) {
    if (auto self = weak.lock()) self->touchesBegan(point);
  };
  root->setBackgroundColor(kit::Color::black());
  setView(root);
}

// An empty image name leaves that state without an image. The member-function action runs on the
// controller only while it still lives, and the button is added to parent before it is returned.
std::shared_ptr<kit::Button> CXCaptureCameraController::buildButton(const kit::Rect& frame, const std::string& normal,
                                                                    const std::string& highlighted,
                                                                    void (CXCaptureCameraController::*action)(),
                                                                    kit::View& parent) {
  auto button = std::make_shared<kit::Button>(frame);
  if (!normal.empty()) button->setImage(kit::imageNamed(normal));
  if (!highlighted.empty()) button->setImage(kit::imageNamed(highlighted), kit::controlstate::Highlighted);
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  button->addAction(kit::ControlEvent::TouchUpInside, [weak, action](kit::Control&) {
    if (auto self = weak.lock()) ((*self).*action)();
  });
  parent.addSubview(button);
  return button;
}

void CXCaptureCameraController::viewDidLoad() {
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
  kit::Application::shared().setStatusBarHidden(true, true);

  const kit::Size screen = kit::mainScreenSize();
  const double w = screen.width, h = screen.height;
  captureManager_ = std::make_shared<kit::CameraSession>(kit::Camera::shared());
  if (previewRect_.size.width == 0 && previewRect_.size.height == 0) previewRect_ = kit::mainScreenBounds();
  // Uses the Photo preset on screens shorter than 568 points and High otherwise.
  captureManager_->configure(*view(), previewRect_, h < 568 ? kit::CameraSession::Preset::Photo
                                                             : kit::CameraSession::Preset::High);

  // The preview frame is read after configure, which sets it up; the bottom container runs from
  // the preview's bottom edge to the screen's bottom, clamped to zero height when the preview
  // reaches the screen's end.
  const kit::Rect preview = captureManager_->previewLayer()->frame();
  bottomContainerView_ = std::make_shared<kit::View>(kit::Rect(0, preview.maxY(), w, std::max(0.0, h - preview.maxY())));
  bottomContainerView_->setBackgroundColor(kit::Color::rgba(0.2, 0.2, 0.2));
  view()->addSubview(bottomContainerView_);

  backButton_ = buildButton(kit::Rect(w - 65, 0, 70, 70), "icon_back_default", "icon_info_focus",
                            &CXCaptureCameraController::backAction, *view());
  turn(*backButton_);
  flashButton_ = buildButton(kit::Rect(w - 65, h - 75, 70, 70), "flashing_off.png", "",
                             &CXCaptureCameraController::flashBtnPressed, *bottomContainerView_);
  view()->addSubview(flashButton_);
  turn(*flashButton_);
  captureManager_->switchFlashMode(nullptr);
  shutterButton_ = buildButton(kit::Rect(5, h - 75, 70, 70), "btn_default_102x102.png", "btn_default_102x102.png",
                               &CXCaptureCameraController::takePictureBtnPressed, *bottomContainerView_);
  view()->addSubview(shutterButton_);
  view()->bringSubviewToFront(shutterButton_.get());
  albumButton_ = buildButton(kit::Rect(5, 5, 70, 70), "btn_image_104x104.png", "btn_image_104x104.png",
                             &CXCaptureCameraController::albumAction, *view());
  turn(*albumButton_);

  focusImageView_ = std::make_shared<kit::ImageView>(kit::imageNamed("touch_focus_x.png"));
  focusImageView_->setAlpha(0);
  focusImageView_->setUserInteractionEnabled(false);
  view()->addSubview(focusImageView_);

  // The pinch's scale and state go to handlePinch, which drives both the camera zoom and the
  // slider.
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  view()->addGestureRecognizer(std::make_shared<kit::PinchGesture>([weak](kit::GestureRecognizer& r) {
    if (auto self = weak.lock()) self->handlePinch(static_cast<kit::PinchGesture&>(r).scale(), r.state());
  }));
  // The slider is 100 points narrower than the preview rect, centred horizontally and 20 points
  // from the top. It starts invisible, and its range is the session's zoom limits.
  const double sliderWidth = previewRect_.size.width - 100;
  slider_ = std::make_shared<kit::Slider>(kit::Rect((w - sliderWidth) / 2, 20, sliderWidth, 10));
  slider_->setAlpha(0);
  slider_->setMinimumValue(kit::CameraSession::kMinZoom);
  slider_->setMaximumValue(kit::CameraSession::kMaxZoom);
  // Setting sliderMoving_ while dragging makes a pending fade skip hiding the slider; the zoom
  // follows the slider value directly.
  slider_->addAction(kit::ControlEvent::ValueChanged, [weak](kit::Control& control) {
    auto self = weak.lock();
    if (!self) return;
    self->sliderMoving_ = true;
    self->captureManager_->setZoom(static_cast<kit::Slider&>(control).value());
  });
  // Any way a drag ends calls setSliderAlpha(true), which schedules the slider's fade-out.
  slider_->addAction(kit::ControlEvent::TouchUpInside | kit::ControlEvent::TouchUpOutside | kit::ControlEvent::TouchCancel,
                     [weak](kit::Control&) {
                       if (auto self = weak.lock()) self->setSliderAlpha(true);
                     });
  view()->addSubview(slider_);

  captureManager_->startRunning();

  const kit::Rect box = boxFrame();
  shootView_ = std::make_shared<kit::ImageView>(kit::imageNamed("img_shoot_682x432.png"));
  shootView_->setBackgroundColor(kit::Color::clear());
  shootView_->setUserInteractionEnabled(false);
  // Laid on its side: its own width runs along the box's height.
  shootView_->setBounds(kit::Rect(0, 0, box.size.height, box.size.width));
  shootView_->setCenter(kit::Point{box.midX(), box.midY()});
  turn(*shootView_);
  view()->addSubview(shootView_);
  // The frame is in shootView_'s unrotated coordinates, so the width equals the box's height; y is
  // (w - 130) / 2, i.e. 95 on a 320-point screen.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(0, (w - 130) / 2, box.size.height, 50));
  titleLabel_->setBackgroundColor(kit::Color::clear());
  titleLabel_->setTextColor(kit::Color::white());
  titleLabel_->setTextAlignment(kit::TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
  titleLabel_->setText(boxTitle_);
  shootView_->addSubview(titleLabel_);
}

void CXCaptureCameraController::viewWillAppear(bool) {
  kit::Application::shared().setStatusBarHidden(true, false);
  // Restarts the session that takePictureBtnPressed stops, when the screen shows again.
  if (captureManager_) captureManager_->startRunning();
}

void CXCaptureCameraController::viewDidDisappear(bool) {
  if (captureManager_) captureManager_->stopRunning();
}

// A presented picker is dismissed without animation first. keep holds a strong reference, so the
// controller outlives the delegate call even if the delegate releases it.
void CXCaptureCameraController::backAction() {
  if (imagePicker_ && imagePicker_->presentingViewController()) imagePicker_->dismissViewController(false);
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->imageCaptureDidCancel(*this);
}

void CXCaptureCameraController::flashBtnPressed() {
  // The session returns the outcome, and only the two failure cases show an alert.
  switch (captureManager_->switchFlashMode(flashButton_.get())) {
    case kit::CameraSession::FlashSwitch::Switched:
      break;
    case kit::CameraSession::FlashSwitch::NoFlash:
      std::make_shared<KTAlertView>(*this, "提示信息", "您的设备没有闪光灯功能",
                                    std::weak_ptr<kit::AlertViewDelegate>(), std::string("噢T_T"))
          ->show();
      break;
    case kit::CameraSession::FlashSwitch::NoCamera:
      std::make_shared<KTAlertView>(*this, "提示信息", "您的设备没有拍照功能",
                                    std::weak_ptr<kit::AlertViewDelegate>(), kit::localizedString("Sure"))
          ->show();
      break;
  }
}

void CXCaptureCameraController::takePictureBtnPressed() {
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  // Returns quietly if the controller is gone or no picture came. Otherwise it stops the session,
  // rights the picture, scales it to the cropper's maximum size, turns it a quarter turn and
  // presents the cropper in camera state.
  captureManager_->takePicture([weak](kit::ImagePtr picture) {
    auto self = weak.lock();
    if (!self || !picture) return;
    self->captureManager_->stopRunning();
    kit::ImagePtr upright = OrientationImage(*picture, 4);
    kit::ImagePtr scaled = KTCropperViewController::imageByScalingToMaxSize(upright);
    self->presentCropper(KTCropperViewController::rotateImage(scaled, kPi / 2), KTCropperViewController::kCropperCamera);
  });
}

void CXCaptureCameraController::presentCropper(kit::ImagePtr picture, int state) {
  // The cropper gets the same boxFrame as the overlay, and this controller is its delegate.
  auto cropper = std::make_shared<KTCropperViewController>(std::move(picture), boxFrame(), 3);
  cropper->setDelegate(std::static_pointer_cast<KestrovaCropperDelegate>(selfOf(*this)));
  cropper->setCropperState(state);
  presentViewController(cropper, true);
}

void CXCaptureCameraController::albumAction() {
  // The status bar is shown in its default style while the picker is up; keeping the picker in
  // imagePicker_ lets backAction dismiss it.
  kit::Application::shared().setStatusBarHidden(false, false);
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::Default);
  imagePicker_ = std::make_shared<kit::ImagePickerController>(kit::PhotoAlbum::shared());
  imagePicker_->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(selfOf(*this)));
  presentViewController(imagePicker_, true);
}

void CXCaptureCameraController::imagePickerControllerDidFinishPickingMedia(kit::ImagePickerController& picker,
                                                                           const kit::ImagePickerInfo& info) {
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  kit::ImagePtr picked = info.originalImage;
  // The cropper is presented only in the dismissal's completion, once the picker is gone. A
  // missing original image, or a controller already released, ends it there.
  picker.dismissViewController(false, [weak, picked] {
    auto self = weak.lock();
    if (!self || !picked) return;
    kit::ImagePtr scaled = KTCropperViewController::imageByScalingToMaxSize(picked);
    self->presentCropper(KTCropperViewController::rotateImage(scaled, kPi / 2), KTCropperViewController::kCropperAlbum);
  });
}

void CXCaptureCameraController::imagePickerControllerDidCancel(kit::ImagePickerController& picker) {
  picker.dismissViewController(true);
}

void CXCaptureCameraController::imageCropper(KTCropperViewController&, kit::ImagePtr image) {
  // Turning by -pi/2 undoes the quarter turn applied before cropping; keep holds the controller
  // alive through the delegate call.
  kit::ImagePtr landscape = KTCropperViewController::rotateImage(image, -kPi / 2);
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->imageCapture(*this, landscape);
}

void CXCaptureCameraController::imageCropperDidCancel(KTCropperViewController& cropper) {
  cropper.dismissViewController(true);
}

void CXCaptureCameraController::handlePinch(double scale, kit::GestureState state) {
  // The session applies the pinch first, so the slider then shows the zoom it settled on. A slider
  // not fully shown fades in over 0.3 s.
  captureManager_->pinchCameraView(scale, state);
  if (!slider_) return;
  if (slider_->alpha() != 1) {
    std::weak_ptr<kit::Slider> slider = slider_;
    kit::View::animate(0.3, [slider] {
      if (auto s = slider.lock()) s->setAlpha(1);
    });
  }
  slider_->setValue(captureManager_->zoom());
  // Ended or cancelled pinches schedule the hide; any other state marks the slider as moving.
  setSliderAlpha(state == kit::GestureState::Ended || state == kit::GestureState::Cancelled);
}

void CXCaptureCameraController::setSliderAlpha(bool ended) {
  if (!slider_) return;
  // With ended false, only the moving flag is set. With ended true and the slider visible, a hide
  // is scheduled after kSliderHideDelay; the callback checks again because a drag may have begun
  // meanwhile.
  sliderMoving_ = !ended;
  if (slider_->alpha() == 0 || sliderMoving_) return;
  std::weak_ptr<CXCaptureCameraController> weak = selfOf(*this);
  sliderFade_ = kit::DelayedCall::after(kit::secondsF(kSliderHideDelay), [weak] {
    auto self = weak.lock();
    if (!self || self->slider_->alpha() == 0 || self->sliderMoving_) return;
    std::weak_ptr<kit::Slider> slider = self->slider_;
    kit::View::animate(0.3, [slider] {
      if (auto s = slider.lock()) s->setAlpha(0);
    });
  });
}

void CXCaptureCameraController::touchesBegan(kit::Point point) {
  // The point is stored even when it falls outside the preview; only points within the preview
  // layer's bounds move the focus.
  currTouchPoint_ = point;
  const auto& preview = captureManager_ ? captureManager_->previewLayer() : nullptr;
  if (!preview || !preview->bounds().contains(point)) return;
  captureManager_->focusAtPoint(point);
  focusImageView_->setCenter(point);
  // The indicator starts at twice its size, then over 0.3 s shrinks back and fades in; its
  // completion starts a second animation that fades it out.
  focusImageView_->setTransform(kit::Transform::scale(2, 2));
  std::weak_ptr<kit::ImageView> focus = focusImageView_;
  kit::View::animate(0.3, [focus] {
    if (auto f = focus.lock()) {
      f->setAlpha(1);
      f->setTransform(kit::Transform::identity());
    }
  }, [focus](bool) {
    kit::View::animate(0.5, 0.5, kit::AnimationOptions{}, [focus] {
      if (auto f = focus.lock()) f->setAlpha(0);
    });
  });
}

}  // namespace kestrova
