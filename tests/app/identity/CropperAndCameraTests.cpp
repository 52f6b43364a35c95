// The photo cropper (its image operations, the crop of a camera picture, the gesture limits of an
// album picture) and the ID-card camera that feeds it.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "account/CXCaptureCameraController.h"
#include "account/KTCropperViewController.h"
#include "app/identity/IdentityTestSupport.h"
#include "kit/device/Camera.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/Window.h"
#include "support/ScreenTest.h"

using namespace kestrova;
using identitytest::codedPicture;
using identitytest::origin;

namespace {

// Tests the cropper screen and the card camera that presents it, driving them through ScreenTest's
// tester (tapping titled buttons, pumping time so animations finish) and through the controllers'
// own gesture handlers. The image-operation tests call the cropper's static helpers directly on
// coded pictures and use origin to check which source pixel each result pixel came from. Cropper
// fixtures build a KTCropperViewController with the shared card box and a mode, and a recorder
// delegate counts delivered images and cancels. Camera fixtures reset the shared camera and photo
// album around each test and present the camera from a plain home controller, so a shown cropper
// is the camera's presented controller.
constexpr double kPi = std::numbers::pi;
// Centred on the screen: 40 + 240 + 40 = 320 across, and its middle row 94.5 + 379 / 2 = 284 is
// half of 568. At the test pictures' scale 2 it covers pixels (80, 189, 480, 758).
const kit::Rect kCropFrame(40, 94.5, 240, 379);  // the card box on a 320 x 568 screen

// Delegate that keeps every image the cropper delivers, in order, and counts cancels, so tests can
// check how often each was called.
class CropRecorder : public KestrovaCropperDelegate {
 public:
  void imageCropper(KTCropperViewController&, kit::ImagePtr image) override { images.push_back(std::move(image)); }
  void imageCropperDidCancel(KTCropperViewController&) override { ++cancels; }
  std::vector<kit::ImagePtr> images;
  int cancels = 0;
};

class CropperTest : public testsupport::ScreenTest {
 protected:
  // Builds a cropper over image with the card box and 3 as its size factor (the album test sees a
  // largest frame three times the starting size), sets the mode before show() puts it on screen,
  // and returns it for the test to inspect.
  std::shared_ptr<KTCropperViewController> cropper(kit::ImagePtr image, int state) {
    auto screen = std::make_shared<KTCropperViewController>(std::move(image), kCropFrame, 3);
    screen->setDelegate(recorder);
    screen->setCropperState(state);
    show(screen);
    return screen;
  }
  // Handed to each cropper as its delegate; a new one is made per fixture, so counts start at zero
  // in each test.
  std::shared_ptr<CropRecorder> recorder = std::make_shared<CropRecorder>();
};

// Compares field by field with a 0.01 tolerance because frames such as the album picture's
// 252.67-point width are not whole numbers.
void expectRect(const kit::Rect& actual, const kit::Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.01);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.01);
  EXPECT_NEAR(actual.size.width, expected.size.width, 0.01);
  EXPECT_NEAR(actual.size.height, expected.size.height, 0.01);
}

TEST(CropperImageOperations, ScalingToMaxSizeMakesTheShorterSide640) {
  // From 640 wide up, the shorter side is scaled to 640 keeping the ratio: 1000 x 500 gets 640 /
  // 500 = 1.28, giving 1280 x 640, and 640 x 480 gets 640 / 480, giving 853.3, stored as 853.
  const struct {
    int width, height, outWidth, outHeight;
  } cases[] = {
      {639, 2000, 639, 2000},   // under 640 wide: as it is
      {1000, 500, 1280, 640},   // wider than high
      {800, 1200, 640, 960},
      {640, 480, 853, 640},     // at least 640 wide but not high: enlarged
      {640, 640, 640, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto source = std::make_shared<const kit::Image>(kit::Image(c.width, c.height));
    auto scaled = KTCropperViewController::imageByScalingToMaxSize(source);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->pixelWidth(), c.outWidth);
    EXPECT_EQ(scaled->pixelHeight(), c.outHeight);
    EXPECT_EQ(scaled->scale(), 1.0);
    // Only a picture under 640 wide comes back as the very same shared image; the others are
    // checked by size alone.
    if (c.width < 640) {
      EXPECT_EQ(scaled, source);
    }
  }
}

TEST(CropperImageOperations, ScalingAndCroppingFillsTheTargetFromTheMiddle) {
  auto source = codedPicture(400, 200);
  auto same = KTCropperViewController::imageByScalingAndCroppingForSourceImage(*source, kit::Size{400, 200});
  ASSERT_TRUE(same);
  EXPECT_EQ(origin(*same, 399, 199), std::make_pair(399, 199));  // equal sizes: drawn unscaled
  // A square of 200 from a 400 x 200 picture: the middle 200 columns.
  auto square = KTCropperViewController::imageByScalingAndCroppingForSourceImage(*source, kit::Size{200, 200});
  ASSERT_TRUE(square);
  EXPECT_EQ(square->pixelWidth(), 200);
  // The 200 spare columns fall evenly, 100 on each side, so column 0 of the result shows source
  // column 100.
  EXPECT_EQ(origin(*square, 0, 0), std::make_pair(100, 0));
}

TEST(CropperImageOperations, RotateTurnsClockwiseForAPositiveAngleOntoTheBoundingBox) {
  auto source = codedPicture(64, 32);
  auto cw = KTCropperViewController::rotateImage(source, kPi / 2);
  ASSERT_TRUE(cw);
  EXPECT_EQ(cw->pixelWidth(), 32);
  EXPECT_EQ(cw->pixelHeight(), 64);
  EXPECT_EQ(origin(*cw, 31, 0), std::make_pair(0, 0));  // the top-left corner goes to the top right
  auto ccw = KTCropperViewController::rotateImage(source, -kPi / 2);
  EXPECT_EQ(origin(*ccw, 0, 63), std::make_pair(0, 0));  // and to the bottom left the other way
  // Turning back by the opposite angle puts every pixel where it was, checked at (10, 20).
  auto back = KTCropperViewController::rotateImage(cw, -kPi / 2);
  EXPECT_EQ(origin(*back, 10, 20), std::make_pair(10, 20));
  // Away from quarter turns the result is the rounded-up bounding box: 64 cos 30° = 55.43 plus 16
  // gives 71.43, so 72 wide.
  auto tilted = KTCropperViewController::rotateImage(source, kPi / 6);
  EXPECT_EQ(tilted->pixelWidth(), 72);   // ceil(64 cos 30° + 32 sin 30°)
  EXPECT_EQ(tilted->pixelHeight(), 60);  // ceil(64 sin 30° + 32 cos 30°)
}

TEST_F(CropperTest, ACameraPictureStaysAsFramedAndTheCropIsThePartUnderTheBox) {
  auto screen = cropper(codedPicture(640, 1136), KTCropperViewController::kCropperCamera);
  // In camera mode the picture is fixed: the view has no gesture recognizers and the picture's
  // frame is the whole screen.
  EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
  EXPECT_EQ(screen->leftButton()->currentTitle(), "重拍");
  expectRect(screen->oldFrame(), kit::mainScreenBounds());
  // The crop is the box in pixels: (40, 94.5, 240, 379) doubled gives 480 x 758 from (80, 189),
  // and its last pixel is 80 + 479 = 559, 189 + 757 = 946.
  auto part = screen->getSubImage();
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 480);
  EXPECT_EQ(part->pixelHeight(), 758);
  EXPECT_EQ(part->scale(), 1.0);
  EXPECT_EQ(origin(*part, 0, 0), std::make_pair(80, 189));
  EXPECT_EQ(origin(*part, 479, 757), std::make_pair(559, 946));

  // The button titled "上传照片" hands the crop to the delegate once; "重拍" reports a cancel instead.
  tester.tap("上传照片");
  ASSERT_EQ(recorder->images.size(), 1u);
  EXPECT_EQ(recorder->images[0]->pixelWidth(), 480);
  tester.tap("重拍");
  EXPECT_EQ(recorder->cancels, 1);
}

class AlbumCropperTest : public CropperTest {
 protected:
  // A portrait 640 x 960 picture fills the box by its height: 252.67 wide, centred.
  void SetUp() override { screen = cropper(codedPicture(640, 960), KTCropperViewController::kCropperAlbum); }
  // The 960-pixel height maps onto the box's 379 points, so the width is 640 × 379 / 960 = 252.67
  // points.
  double width() const { return 640.0 * 379 / 960; }
  // Centred across the box: 40 + (240 − 252.67) / 2 = 33.67, so the picture overhangs the box by
  // 6.33 points on each side.
  kit::Rect start() const { return kit::Rect(40 + (240 - width()) / 2, 94.5, width(), 379); }
  // A whole drag: the translation arrives with Began, Ended carries none, and time is pumped past
  // the bounce duration so any slide back has finished before the frame is read.
  void pan(double dx, double dy) {
    screen->panView(kit::Point{dx, dy}, kit::GestureState::Began);
    screen->panView(kit::Point{}, kit::GestureState::Ended);
    tester.pump(KTCropperViewController::kBoundceDuration + 0.1);
  }
  // Scales by scale in one step; Ended with 1 adds no further scaling, and the pump lets any snap
  // back finish.
  void pinch(double scale) {
    screen->pinchView(scale, kit::GestureState::Began);
    screen->pinchView(1, kit::GestureState::Ended);
    tester.pump(KTCropperViewController::kBoundceDuration + 0.1);
  }
  std::shared_ptr<KTCropperViewController> screen;
};

TEST_F(AlbumCropperTest, StartsFillingTheBoxWithThreeTimesAsItsLargestSize) {
  EXPECT_EQ(screen->leftButton()->currentTitle(), "取消");
  // Album mode installs three recognizers, against none in camera mode.
  EXPECT_EQ(screen->view()->gestureRecognizers().size(), 3u);
  expectRect(screen->oldFrame(), start());
  expectRect(screen->latestFrame(), start());
  // The largest frame is the starting size times the factor 3 given in cropper(), at the origin:
  // 758 x 1137 points.
  expectRect(screen->largeFrame(), kit::Rect(0, 0, 3 * width(), 3 * 379));
}

TEST_F(AlbumCropperTest, PinchingBeyondTheLimitsSnapsBackKeepingTheCentre) {
  const struct {
    double scale;
    double factor;  // of the starting size, after the snap
  } cases[] = {{0.5, 1}, {4, 3}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    pinch(c.scale);
    const kit::Rect frame = screen->latestFrame();
    EXPECT_NEAR(frame.size.width, width() * c.factor, 0.01);
    EXPECT_NEAR(frame.size.height, 379 * c.factor, 0.01);
    EXPECT_NEAR(frame.midX(), start().midX(), 0.01);
    EXPECT_NEAR(frame.midY(), start().midY(), 0.01);
    // With no turn, the unturned frame is the same as the shown frame.
    expectRect(screen->unturnedImageFrame(), frame);
    // Undoing the factor makes each case start from the starting frame, not from the previous
    // case's size.
    pinch(1 / c.factor);  // back to the start
  }
}

TEST_F(AlbumCropperTest, AnEdgeDraggedIntoTheBoxSlidesBackToTheBoxEdge) {
  // Dragged 100 right, the left edge would sit at 133.67, inside the box's left edge at 40, so it
  // slides back to 40.
  pan(100, 0);
  expectRect(screen->latestFrame(), kit::Rect(40, 94.5, width(), 379));
  // The crop then starts at the picture's left edge and takes the box's share of its pixels.
  auto part = screen->getSubImage();
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 608);  // 240 points at 640 / 252.67 pixels a point
  EXPECT_EQ(part->pixelHeight(), 960);
  EXPECT_EQ(origin(*part, 0, 0), std::make_pair(0, 0));
  // Dragged up, the bottom edge comes back to the box's bottom.
  pan(0, -50);
  EXPECT_NEAR(screen->latestFrame().maxY(), kCropFrame.maxY(), 0.01);
}

TEST_F(AlbumCropperTest, APictureTurnedFarFromAQuarterTurnStaysWhereItWasDropped) {
  screen->rotateView(0.3, kit::GestureState::Began);  // about 17°
  screen->rotateView(0, kit::GestureState::Ended);
  // Ended with 0 adds nothing, so the angle stays at 0.3.
  EXPECT_DOUBLE_EQ(screen->currentAngel(), 0.3);
  pan(100, 0);
  // The drag is kept: the left edge ends at 33.67 + 100 = 133.67.
  EXPECT_NEAR(screen->latestFrame().origin.x, start().origin.x + 100, 0.01);

  // Within 8.4375° of upright the picture slides back again.
  screen->rotateView(-0.25, kit::GestureState::Began);  // 0.05 rad, under 3π/64
  // Even a half-point drag now brings the slide back, so the left edge ends left of where the
  // first drag put it.
  pan(0, 0.5);
  EXPECT_LT(screen->latestFrame().origin.x, start().origin.x + 100);
}

TEST_F(AlbumCropperTest, TheCropIsTakenFromThePictureTurnedByTheAccumulatedAngle) {
  // Began and Changed both add their angle: π/4 + π/4 gives a quarter turn, read back as
  // currentAngel.
  screen->rotateView(kPi / 4, kit::GestureState::Began);
  screen->rotateView(kPi / 4, kit::GestureState::Changed);
  EXPECT_NEAR(screen->currentAngel(), kPi / 2, 1e-12);
  auto part = screen->getSubImage();
  ASSERT_TRUE(part);
  // On its side the picture is 379 x 252.67 points around the same centre, 960 x 640 pixels: the
  // box's left edge lies 69.5 points (176 pixels) into it and its top above the picture.
  EXPECT_EQ(part->pixelWidth(), 608);
  // The whole 640-pixel height is kept: the turned picture, 252.67 points high around y = 284,
  // spans 157.67 to 410.33, inside the box's 94.5 to 473.5.
  EXPECT_EQ(part->pixelHeight(), 640);
  // Turned clockwise, the top-left pixel of the crop comes from the source's bottom-left part.
  const auto [x, y] = origin(*part, 0, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 959 - 176);
}

// --- The ID-card camera -----------------------------------------------------------------------------

class CaptureRecorder : public CXCaptureCameraDelegate {
 public:
  // Collects each image the camera delivers and counts cancels, as the cropper's recorder does.
  void imageCapture(CXCaptureCameraController&, kit::ImagePtr image) override { images.push_back(std::move(image)); }
  void imageCaptureDidCancel(CXCaptureCameraController&) override { ++cancels; }
  std::vector<kit::ImagePtr> images;
  int cancels = 0;
};

class CameraScreenTest : public testsupport::ScreenTest {
 protected:
  // Both shared devices are reset before the screens are built, so queued pictures, album photos
  // or flash and availability settings from another test do not carry over; the destructor resets
  // them again.
  CameraScreenTest() {
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
    show(home);
    camera = std::make_shared<CXCaptureCameraController>("请将二代身份证正面置于此区域\n尝试对齐边缘");
    camera->setDelegate(recorder);
    // Presented with animation from home; pump(1) lets the presentation finish before the test
    // starts.
    home->presentViewController(camera, true);
    tester.pump(1);
  }
  ~CameraScreenTest() override {
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
  }
  KTCropperViewController* cropper() const {
    // Null while the camera presents nothing or presents another kind of screen, such as the album
    // picker.
    return dynamic_cast<KTCropperViewController*>(camera->presentedViewController());
  }
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<CXCaptureCameraController> camera;
  std::shared_ptr<CaptureRecorder> recorder = std::make_shared<CaptureRecorder>();
};

TEST_F(CameraScreenTest, TheBoxTheTitleAndTheButtons) {
  // Box type 0 gives the card box; type 1 a 240 x 240 square at y = 164, whose middle 164 + 120 =
  // 284 is the card box's middle too.
  expectRect(camera->boxFrame(), kCropFrame);
  camera->boxType = 1;
  expectRect(camera->boxFrame(), kit::Rect(40, 164, 240, 240));
  // Set back to 0 so the rest of the test sees the default box.
  camera->boxType = 0;
  EXPECT_TRUE(tester.isShown("请将二代身份证正面置于此区域\n尝试对齐边缘"));
  EXPECT_TRUE(camera->captureManager()->isRunning());
  // The flash button is turned a quarter turn, the shutter button not at all.
  EXPECT_NEAR(camera->flashButton()->transform().rotation, kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(camera->shutterButton()->transform().rotation, 0);
  EXPECT_EQ(camera->captureManager()->flashMode(), kit::FlashMode::Off);
}

TEST_F(CameraScreenTest, AShotGoesThroughTheCropperAndArrivesLandscapeWithTheCardUpright) {
  // Queued so the shot below yields a coded picture whose pixels can be traced through the crop.
  kit::Camera::shared()->queuePicture(codedPicture(640, 1136));
  tester.tap(*camera->shutterButton());
  tester.pump(1);
  ASSERT_TRUE(cropper());
  EXPECT_EQ(cropper()->cropperState(), KTCropperViewController::kCropperCamera);
  EXPECT_FALSE(camera->captureManager()->isRunning());  // the preview freezes
  tester.tap("上传照片");
  ASSERT_EQ(recorder->images.size(), 1u);
  const auto& image = *recorder->images[0];
  // The 480 x 758 part under the box arrives turned to 758 x 480.
  EXPECT_EQ(image.pixelWidth(), 758);
  EXPECT_EQ(image.pixelHeight(), 480);
  // A quarter turn counter-clockwise of the part under the box (80, 189, 480, 758).
  EXPECT_EQ(origin(image, 0, 0), std::make_pair(559, 189));
  // Counter-clockwise, result (x, y) comes from crop (479 − y, x): (0, 0) from crop (479, 0),
  // source (559, 189), and (757, 479) from crop (0, 757), source (80, 946).
  EXPECT_EQ(origin(image, 757, 479), std::make_pair(80, 946));
}

TEST_F(CameraScreenTest, ARetakeRunsThePreviewAgainForAnotherShot) {
  tester.tap(*camera->shutterButton());
  tester.pump(1);
  ASSERT_TRUE(cropper());
  // Retaking dismisses the cropper and restarts the preview, so a second shot opens a new cropper.
  tester.tap("重拍");
  tester.pump(1);
  EXPECT_FALSE(cropper());
  EXPECT_TRUE(camera->captureManager()->isRunning());
  tester.tap(*camera->shutterButton());
  tester.pump(1);
  EXPECT_TRUE(cropper());
}

TEST_F(CameraScreenTest, AnAlbumPictureIsCroppedAsAMovablePicture) {
  // One landscape photo in the album, picked by index 0 in the picker.
  kit::PhotoAlbum::shared()->setPhotos({codedPicture(960, 640)});
  tester.tap(*camera->albumButton());
  tester.pump(1);
  auto* picker = dynamic_cast<kit::ImagePickerController*>(camera->presentedViewController());
  ASSERT_TRUE(picker);
  picker->pickPhoto(0);
  tester.pump(1);
  ASSERT_TRUE(cropper());
  // A picked photo opens the cropper in album mode, with "取消" instead of "重拍" on its left button.
  EXPECT_EQ(cropper()->cropperState(), KTCropperViewController::kCropperAlbum);
  EXPECT_EQ(cropper()->leftButton()->currentTitle(), "取消");
}

TEST_F(CameraScreenTest, BackAfterTheAlbumClosesThePickerFirstThenTellsTheDelegate) {
  tester.tap(*camera->albumButton());
  tester.pump(1);
  ASSERT_TRUE(camera->imagePicker());
  // backAction while the picker is up dismisses it and also reports one cancel to the delegate.
  camera->backAction();
  EXPECT_EQ(camera->presentedViewController(), nullptr);
  EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(CameraScreenTest, PinchZoomShowsTheSliderWhichFadesAfterTheLastTouch) {
  // Began at 1 and Changed at 2.5 set the slider to 2.5 and show it.
  camera->handlePinch(1, kit::GestureState::Began);
  camera->handlePinch(2.5, kit::GestureState::Changed);
  tester.pump(0.4);
  EXPECT_DOUBLE_EQ(camera->slider()->alpha(), 1);
  EXPECT_DOUBLE_EQ(camera->slider()->value(), 2.5);
  // Ended at 5 is held to the upper limit, leaving the zoom at 3; 3.5 seconds later the slider is
  // still shown.
  camera->handlePinch(5, kit::GestureState::Ended);
  EXPECT_DOUBLE_EQ(camera->captureManager()->zoom(), 3);
  tester.pump(3.5);
  EXPECT_DOUBLE_EQ(camera->slider()->alpha(), 1);
  // A new touch under way keeps it.
  camera->handlePinch(1, kit::GestureState::Began);
  tester.pump(5);
  EXPECT_DOUBLE_EQ(camera->slider()->alpha(), 1);
  // Ending at 0.1 brings the zoom down to its floor of 1, and the hide delay counts from this last
  // touch.
  camera->handlePinch(0.1, kit::GestureState::Ended);
  EXPECT_DOUBLE_EQ(camera->captureManager()->zoom(), 1);
  tester.pump(CXCaptureCameraController::kSliderHideDelay + 0.5);
  EXPECT_DOUBLE_EQ(camera->slider()->alpha(), 0);
}

TEST_F(CameraScreenTest, ATouchFocusesOnlyInsideThePreview) {
  // (−5, 100) is left of the preview, so no focus point is set and the focus mark stays hidden.
  camera->touchesBegan(kit::Point{-5, 100});
  EXPECT_FALSE(camera->captureManager()->focusPoint());
  tester.pump(0.4);
  EXPECT_DOUBLE_EQ(camera->focusImageView()->alpha(), 0);
  // Inside the preview the focus point is set and the mark is centred on the touch, shown after
  // 0.35 s and hidden again 1.2 s later.
  camera->touchesBegan(kit::Point{160, 300});
  ASSERT_TRUE(camera->captureManager()->focusPoint());
  EXPECT_EQ(camera->focusImageView()->center(), (kit::Point{160, 300}));
  tester.pump(0.35);
  EXPECT_DOUBLE_EQ(camera->focusImageView()->alpha(), 1);
  tester.pump(1.2);
  EXPECT_DOUBLE_EQ(camera->focusImageView()->alpha(), 0);
}

TEST_F(CameraScreenTest, FlashWithoutAFlashOrACameraSaysSo) {
  // Without a flash the flash button shows an alert; tapping its "噢T_T" button closes it before
  // the next case.
  kit::Camera::shared()->setHasFlash(false);
  tester.tap(*camera->flashButton());
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("您的设备没有闪光灯功能"));
  tester.tap("噢T_T");
  tester.pump(0.5);
  // With no camera at all the same button shows a different alert, closed by "确定".
  kit::Camera::shared()->setAvailable(false);
  tester.tap(*camera->flashButton());
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("您的设备没有拍照功能"));
  EXPECT_TRUE(tester.isShown("确定"));
}

}  // namespace
