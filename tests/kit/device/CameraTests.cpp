// The camera and the photo album as a screen meets them: the pictures a test queues or the sample
// photos in turn, refused access, a cancelled shot; the picker over them; and the camera session's
// shot, zoom, focus and flash.
#include <gtest/gtest.h>

#include <vector>

#include "kit/device/Camera.h"
#include "kit/device/CameraSession.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/UiTestSupport.h"
#include "kit/ui/Window.h"

namespace {

using kit::Camera;
using kit::CaptureAccess;
using kit::ImagePickerController;
using kit::PhotoAlbum;
using kit::PictureOutcome;

// Builds a new shared image of one colour on each call, so two pictures of the same size are still
// different pointers; the tests compare images by pointer.
kit::ImagePtr picture(int width, int height, kit::Color color = kit::Color::hex(0x336699)) {
  return std::make_shared<const kit::Image>(kit::Image::filled(color, kit::Size{double(width), double(height)}));
}

// Delegate that keeps every pick's info and counts cancels. It dismisses the picker in both cases,
// so a test can check that home has nothing presented once the picker has answered.
class Recorder : public kit::ImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                  const kit::ImagePickerInfo& info) override {
    picks.push_back(info);
    picker.dismissViewController(true);
  }
  void imagePickerControllerDidCancel(ImagePickerController& picker) override {
    ++cancels;
    picker.dismissViewController(true);
  }
  std::vector<kit::ImagePickerInfo> picks;
  int cancels = 0;
};

// Camera and PhotoAlbum are shared objects, so they are reset before and after each test.
// Otherwise queued outcomes, authorization and photos would leak from one test into the next. Home
// becomes the root and is pumped once, so it is on screen before anything is presented over it.
class CameraTest : public UiTest {
 protected:
  CameraTest() {
    Camera::shared()->reset();
    PhotoAlbum::shared()->reset();
    window->setRootViewController(home);
    tester.pump();
  }
  ~CameraTest() override {
    Camera::shared()->reset();
    PhotoAlbum::shared()->reset();
  }
  // Opens a picker over the given source with the recorder as delegate, presents it from home and
  // pumps once so the picker is up before the test taps. The picker is returned so a test can
  // reach its photo buttons.
  std::shared_ptr<ImagePickerController> present(std::shared_ptr<kit::PictureSource> source, bool editing = false) {
    auto picker = std::make_shared<ImagePickerController>(std::move(source));
    picker->setDelegate(recorder);
    picker->setAllowsEditing(editing);
    home->presentViewController(picker, true);
    tester.pump(1);
    return picker;
  }
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Queued outcomes are used first-in-first-out: picture, then cancel, then no access. The
// viewfinder shows the picture that the next shot will give.
TEST_F(CameraTest, ShotsGiveTheQueuedOutcomesInOrderThenTheSamplePhotosInTurn) {
  auto& camera = *Camera::shared();
  auto queued = picture(10, 20);
  camera.queuePicture(queued);
  camera.queueCancel();
  camera.queueNoAccess();
  EXPECT_EQ(camera.viewfinder(), queued);  // the lens sees what the next shot gives

  const auto first = camera.takePicture();
  EXPECT_EQ(first.kind, PictureOutcome::Kind::Picture);
  EXPECT_EQ(first.image, queued);
  EXPECT_EQ(camera.takePicture().kind, PictureOutcome::Kind::Cancelled);
  EXPECT_EQ(camera.takePicture().kind, PictureOutcome::Kind::NoAccess);

  // Then the packaged card photos, front and back in turn: portrait shots twice the window's size.
  const auto front = camera.takePicture();
  const auto back = camera.takePicture();
  const auto frontAgain = camera.takePicture();
  ASSERT_EQ(front.kind, PictureOutcome::Kind::Picture);
  ASSERT_TRUE(front.image && back.image);
  EXPECT_EQ(front.image->pixelWidth(), 640);
  EXPECT_EQ(front.image->pixelHeight(), 1136);
  EXPECT_NE(front.image, back.image);
  // The third sample shot is the very image of the first, so the samples alternate front and back
  // and are reused rather than made again.
  EXPECT_EQ(frontAgain.image, front.image);
}

// Denied and Restricted are each checked for all three effects: no access, no viewfinder and a
// NoAccess shot.
TEST_F(CameraTest, RefusedOrMissingCameraGivesNoAccessAndNoViewfinder) {
  auto& camera = *Camera::shared();
  camera.queuePicture(picture(4, 4));
  for (auto access : {CaptureAccess::Denied, CaptureAccess::Restricted}) {
    camera.setAuthorizationStatus(access);
    EXPECT_FALSE(camera.isAccessible());
    EXPECT_FALSE(camera.viewfinder());
    EXPECT_EQ(camera.takePicture().kind, PictureOutcome::Kind::NoAccess);
  }
  // Authorization alone is not enough: a camera set unavailable still refuses the shot.
  camera.setAuthorizationStatus(CaptureAccess::Authorized);
  camera.setAvailable(false);
  EXPECT_EQ(camera.takePicture().kind, PictureOutcome::Kind::NoAccess);
  camera.setAvailable(true);
  EXPECT_EQ(camera.queuedCount(), 1u);  // nothing was used up meanwhile
}

// The album starts with the two sample photos. addPhoto appends (2 becomes 3), setPhotos replaces
// everything (3 becomes 1), and under Denied the list reads as empty.
TEST_F(CameraTest, TheAlbumHoldsTheSamplePhotosUntilSetAndNothingWithoutAccess) {
  auto& album = *PhotoAlbum::shared();
  const auto samples = album.photos();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_GT(samples[0]->pixelWidth(), samples[0]->pixelHeight());  // cards photographed flat
  album.addPhoto(picture(3, 3));
  EXPECT_EQ(album.photos().size(), 3u);
  album.setPhotos({picture(5, 5)});
  EXPECT_EQ(album.photos().size(), 1u);
  album.setAuthorizationStatus(CaptureAccess::Denied);
  EXPECT_TRUE(album.photos().empty());
}

// With editing on, the picker shows one button per photo. Tapping the second hands over that exact
// image as the original, and the recorder's dismissal leaves home with nothing presented.
TEST_F(CameraTest, AlbumPickerShowsThePhotosAndHandsTheTappedOneOver) {
  auto one = picture(300, 200, kit::Color::hex(0xff0000));
  auto two = picture(200, 300, kit::Color::hex(0x00ff00));
  PhotoAlbum::shared()->setPhotos({one, two});
  auto picker = present(PhotoAlbum::shared(), /*editing=*/true);
  ASSERT_EQ(picker->photoButtons().size(), 2u);
  EXPECT_TRUE(tester.isShown("照片"));
  tester.tap(*picker->photoButtons()[1]);
  tester.pump(1);
  ASSERT_EQ(recorder->picks.size(), 1u);
  EXPECT_EQ(recorder->picks[0].originalImage, two);
  // Editing keeps the square middle.
  ASSERT_TRUE(recorder->picks[0].editedImage);
  // From the 200 by 300 photo, the square's side is the shorter side, 200.
  EXPECT_EQ(recorder->picks[0].editedImage->pixelWidth(), 200);
  EXPECT_EQ(recorder->picks[0].editedImage->pixelHeight(), 200);
  EXPECT_EQ(home->presentedViewController(), nullptr);
}

// Without album access the picker shows no buttons and shows the notice. Its cancel button is the
// only way out, and it reaches the delegate as a cancel with no pick.
TEST_F(CameraTest, AlbumWithoutAccessSaysSoAndOnlyCancels) {
  PhotoAlbum::shared()->setAuthorizationStatus(CaptureAccess::Denied);
  auto picker = present(PhotoAlbum::shared());
  EXPECT_TRUE(picker->photoButtons().empty());
  EXPECT_TRUE(tester.isShown(ImagePickerController::kNoAlbumAccess));
  tester.tap("取消");
  tester.pump(1);
  EXPECT_EQ(recorder->cancels, 1);
  EXPECT_TRUE(recorder->picks.empty());
}

// present() leaves editing off, so the shot comes back as the original only, with no edited image.
// The recorder dismissed the first picker, so a second one can be presented, and a queued cancel
// then turns the shutter tap into a delegate cancel.
TEST_F(CameraTest, CameraPickerShutterTakesTheQueuedPictureAndAQueuedCancelCancels) {
  auto shot = picture(40, 30);
  Camera::shared()->queuePicture(shot);
  present(Camera::shared());
  tester.tap("拍照");
  tester.pump(1);
  ASSERT_EQ(recorder->picks.size(), 1u);
  EXPECT_EQ(recorder->picks[0].originalImage, shot);
  EXPECT_FALSE(recorder->picks[0].editedImage);

  Camera::shared()->queueCancel();
  present(Camera::shared());
  tester.tap("拍照");
  tester.pump(1);
  EXPECT_EQ(recorder->cancels, 1);
}

// Without camera access the shutter tap gives the delegate nothing, so nobody dismisses the picker
// and it stays presented.
TEST_F(CameraTest, CameraPickerWithoutAccessShowsTheNoticeAndStaysOpen) {
  Camera::shared()->setAuthorizationStatus(CaptureAccess::Denied);
  auto picker = present(Camera::shared());
  EXPECT_TRUE(tester.isShown(ImagePickerController::kNoCameraAccess));
  tester.tap("拍照");
  tester.pump(1);
  EXPECT_TRUE(recorder->picks.empty());
  EXPECT_EQ(home->presentedViewController(), picker.get());
}

TEST_F(CameraTest, SessionShotFillsTwiceTheWindowFromTheMiddleWithTheZoom) {
  // A landscape raw picture fills a portrait 640 x 1136 shot by its height: red, a green middle
  // band from x 400 to 600, blue.
  kit::Image raw(1000, 500);
  // Pixels are stored row by row at y * 1000 + x. The word 0xffff0000 reads back as red 255, so
  // the bytes are alpha, red, green, blue.
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 1000; ++x)
      raw.pixels()[static_cast<size_t>(y * 1000 + x)] = x < 400 ? 0xffff0000u : x < 600 ? 0xff00ff00u : 0xff0000ffu;
  const kit::Size window{320, 568};
  // The shot is 640 by 1136 and the picture is scaled by its height, so 500 rows become 1136, a
  // factor of 2.272. The 640 pixels cut from the middle then cover raw x from about 359 to 641.
  // Pixel 10 maps to about raw 363, which is red, and pixel 630 maps to about raw 636, which is
  // blue.
  auto shot = kit::CameraSession::finishedShot(raw, 1.0, window);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->pixelWidth(), 640);
  EXPECT_EQ(shot->pixelHeight(), 1136);
  EXPECT_EQ(shot->scale(), 1.0);
  // Cut from the middle: red on the left half, blue on the right.
  EXPECT_EQ(shot->pixelAt(10, 500).red, 255);
  EXPECT_EQ(shot->pixelAt(630, 500).blue, 255);
  // Zoomed twice: half as much of the picture, all of it the green band.
  auto zoomed = kit::CameraSession::finishedShot(raw, 2.0, window);
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->pixelWidth(), 640);
  EXPECT_EQ(zoomed->pixelAt(10, 500).green, 255);
  EXPECT_EQ(zoomed->pixelAt(630, 500).green, 255);
  // An empty raw picture gives no shot.
  EXPECT_FALSE(kit::CameraSession::finishedShot(kit::Image(), 1.0, window));
}

TEST_F(CameraTest, SessionZoomStaysWithinOneToThreeAndTheCameraMaximum) {
  auto session = std::make_shared<kit::CameraSession>(Camera::shared());
  auto parent = std::make_shared<kit::View>(kit::mainScreenBounds());
  session->configure(*parent, kit::mainScreenBounds(), kit::CameraSession::Preset::High);
  const struct {
    double maxZoom, first, second, zoom;
  } cases[] = {
      {4, 2, 2, 3},     // 2 then another 2x from there: capped at 3
      {4, 0.5, 1, 1},   // never below 1
      {2, 1.5, 1.5, 2}, // the camera's own maximum when lower
  };
  // Each case starts again from zoom 1. The pinch ending a gesture multiplies the zoom held when
  // the gesture began, and the preview layer's scale follows the result. For example, 1.5 then 1.5
  // gives 2.25, which the camera's maximum of 2 cuts back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxZoom);
    Camera::shared()->setMaxZoomFactor(c.maxZoom);
    session->setZoom(1);
    session->pinchCameraView(1, kit::GestureState::Began);
    session->pinchCameraView(c.first, kit::GestureState::Ended);
    session->pinchCameraView(1, kit::GestureState::Began);
    session->pinchCameraView(c.second, kit::GestureState::Ended);
    EXPECT_DOUBLE_EQ(session->zoom(), c.zoom);
    EXPECT_DOUBLE_EQ(session->previewLayer()->transform().scaleX, c.zoom);
  }
  // setZoom is bounded too: the last case left the maximum at 2, so 9 becomes 2.
  session->setZoom(9);
  EXPECT_DOUBLE_EQ(session->zoom(), 2);
}

// Starting from Off, each switch steps to On, then Auto, then Off, and the button's image follows
// the mode.
TEST_F(CameraTest, SessionFlashStepsOffOnAutoAndNeedsAFlash) {
  auto session = std::make_shared<kit::CameraSession>(Camera::shared());
  auto button = std::make_shared<kit::Button>();
  using Switch = kit::CameraSession::FlashSwitch;
  EXPECT_EQ(session->switchFlashMode(button.get()), Switch::Switched);
  EXPECT_EQ(session->flashMode(), kit::FlashMode::On);
  EXPECT_EQ(button->imageForState(kit::controlstate::Normal)->name(), "flashing_on.png");
  session->switchFlashMode(button.get());
  EXPECT_EQ(session->flashMode(), kit::FlashMode::Auto);
  session->switchFlashMode(button.get());
  EXPECT_EQ(session->flashMode(), kit::FlashMode::Off);
  // This switch brings the mode back to On. The next call then shows that without a button the
  // mode goes to Off, not on to Auto.
  session->switchFlashMode(button.get());
  EXPECT_EQ(session->switchFlashMode(nullptr), Switch::Switched);  // no button: off
  EXPECT_EQ(session->flashMode(), kit::FlashMode::Off);

  Camera::shared()->setHasFlash(false);
  EXPECT_EQ(session->switchFlashMode(button.get()), Switch::NoFlash);
  // Here the flash is also missing, and the answer is NoCamera, so a missing camera is reported
  // ahead of a missing flash.
  Camera::shared()->setAvailable(false);
  EXPECT_EQ(session->switchFlashMode(button.get()), Switch::NoCamera);
}

// The shot is not handed over inside takePicture. It arrives only when the main loop is pumped.
TEST_F(CameraTest, SessionShotArrivesOnTheMainQueueAndNotAfterTheSessionIsGone) {
  Camera::shared()->queuePicture(picture(640, 1136));
  auto session = std::make_shared<kit::CameraSession>(Camera::shared());
  kit::ImagePtr received;
  bool called = false;
  session->takePicture([&](kit::ImagePtr image) {
    called = true;
    received = std::move(image);
  });
  EXPECT_FALSE(called);
  tester.pump();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->pixelWidth(), 640);

  bool late = false;
  session->takePicture([&](kit::ImagePtr) { late = true; });
  // The session is dropped before the pump, so the pending shot must not reach its callback.
  session.reset();
  tester.pump();
  EXPECT_FALSE(late);
}

}  // namespace
