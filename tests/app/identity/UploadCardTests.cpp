// The ID-card upload: each side's card through its states, the upload of a side with its progress
// against the sample service, the re-encoding threshold, submit only after both sides, failure and
// retry, delete, no network, and the submission's two outcomes.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

#include "account/UploadCardButton.h"
#include "account/UploadCardViewController.h"
#include "app/account/SessionTestSupport.h"
#include "app/identity/IdentityTestSupport.h"
#include "kit/device/Camera.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "support/ScreenTest.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// Side uploads and the final submission go to these two service paths.
constexpr const char* kUploadPath = "/_u/app/auth/id_img_upload";
constexpr const char* kApplyPath = "/_u/app/auth/id_auth_apply";
// The single '%' is replaced with the upload count by answerUploads.
const std::string kUploaded = R"({"ret":"0","is_upload_success":"1","img_id":"IMG-%"})";

// Forcing the flags to 0 makes the network look unreachable; kReachable makes it look reachable,
// and nullopt drops the forcing.
void goOffline() { kit::Reachability::forceFlags(std::optional<uint32_t>(0u)); }
void goOnline() { kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable)); }

// --- The side's card alone --------------------------------------------------------------------------

class UploadCardButtonTest : public testsupport::ScreenTest {
 protected:
  // The button sits alone on a plain shown screen, 280 x 176 at (20, 100), as the front side (tag
  // 1), with the network forced on so its retry check passes.
  UploadCardButtonTest() {
    goOnline();
    button = UploadCardButton::create(kit::Rect(20, 100, 280, 176));
    button->setCardTag(1);
    auto screen = std::make_shared<kit::ViewController>();
    show(screen);
    screen->view()->addSubview(button);
    tester.pump();
  }
  // Dropping the forced flags keeps this fixture's network state out of later tests.
  ~UploadCardButtonTest() override { kit::Reachability::forceFlags(std::nullopt); }
  std::shared_ptr<UploadCardButton> button;
};

// The label rounds to a whole percent while the bar takes the value as it is: 0.004 shows "0%" and
// 0.999 shows "100%". Zero and negative values leave the label as the last case left it, "100%",
// and the client's setProgress formats the same way.
TEST_F(UploadCardButtonTest, ProgressValuesAsTheCardShowsThem) {
  button->setCardImage(identitytest::codedPicture(20, 10));
  button->showProgress();
  EXPECT_EQ(button->progressLabl()->text(), "0%");
  const struct {
    float value;
    std::string label;
    double bar;
  } cases[] = {{0.004f, "0%", 0.004}, {0.5f, "50%", 0.5}, {0.999f, "100%", 0.999}, {1.0f, "100%", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    button->setProgressValue(c.value);
    tester.pump(1);
    EXPECT_EQ(button->progressLabl()->text(), c.label);
    EXPECT_NEAR(button->progressView()->progress(), c.bar, 1e-6);
  }
  for (float nothing : {0.0f, -0.5f}) {
    button->setProgressValue(nothing);
    EXPECT_EQ(button->progressLabl()->text(), "100%");
  }
  button->setProgress(0.25f);  // the HTTP client's call
  EXPECT_EQ(button->progressLabl()->text(), "25%");
}

// Tag 1 shows the front placeholder and tag 3 the back one. showProgress marks the side uploading
// with its delete cross, hiddProgress(false) turns it into a failure and hiddProgress(true) into a
// success.
TEST_F(UploadCardButtonTest, StatesShowTheirParts) {
  EXPECT_TRUE(tester.isShown("身份证正面图片"));
  button->setCardTag(3);
  EXPECT_TRUE(tester.isShown("身份证背面图片"));
  button->setCardTag(1);

  button->hiddProgress(true);  // no picture: nothing to mark uploaded
  EXPECT_FALSE(button->isSuccess);
  EXPECT_TRUE(button->uplaodFinishLabl()->isHidden());

  button->setCardImage(identitytest::codedPicture(20, 10));
  button->setCardTag(2);  // a picture is there: the placeholder text stays as it was
  EXPECT_EQ(button->notCardLabl()->text(), "身份证正面图片");

  button->showProgress();
  EXPECT_TRUE(button->isDoingUpload());
  EXPECT_TRUE(tester.isShown("正在上传"));
  EXPECT_FALSE(button->delIcoBtn()->isHidden());
  EXPECT_FALSE(tester.isShown("身份证正面图片"));

  button->hiddProgress(false);
  EXPECT_FALSE(button->isDoingUpload());
  EXPECT_TRUE(tester.isShown("上传失败，点击重试"));
  EXPECT_TRUE(button->delIcoBtn()->isHidden());  // a failed side can only be retried
  EXPECT_FALSE(button->isSuccess);

  button->showProgress();
  button->hiddProgress(true);
  EXPECT_TRUE(button->isSuccess);
  EXPECT_TRUE(tester.isShown("上传成功，可重新上传"));
  EXPECT_FALSE(tester.isShown("上传失败，点击重试"));
  button->hiddProgress(false);  // a later failure leaves the success flag
  EXPECT_TRUE(button->isSuccess);
}

TEST_F(UploadCardButtonTest, TheUploadedBadgeIsThePatternWithTheDefaultFont) {
  button->setCardImage(identitytest::codedPicture(20, 10));
  button->hiddProgress(true);
  const auto& badge = button->uplaodFinishLabl();
  ASSERT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->label()->text(), "上传成功，可重新上传");
  // The platform's default font, white, centred, over the pattern and not a plain colour.
  EXPECT_EQ(badge->label()->font().size, kit::Label().font().size);
  EXPECT_EQ(badge->label()->textColor(), kit::Color::white());
  EXPECT_EQ(badge->backgroundColor().alpha, 0);
  EXPECT_EQ(badge->label()->backgroundColor().alpha, 0);
  EXPECT_EQ(badge->frame(), kit::Rect(6, 6, 180, 20));
  EXPECT_DOUBLE_EQ(badge->cornerRadius(), 8);
  EXPECT_TRUE(badge->clipsToBounds());
  // The pattern is dotted: two shades of dark in one tile.
  const kit::Image& tile = kestrova::UploadFinishBadge::patternImage();
  ASSERT_FALSE(tile.isEmpty());
  // Counting distinct pixel values in the tile proves it is not one flat colour.
  std::set<uint32_t> shades(tile.pixels().begin(), tile.pixels().end());
  EXPECT_GE(shades.size(), 2u);
}

// The retry runs only online; offline, the tap on the cover shows the network text and the retry
// block is not called.
TEST_F(UploadCardButtonTest, TheCoverRetriesOnlyWithNetwork) {
  int retries = 0;
  button->tapFailureBlock = [&](UploadCardButton&) { ++retries; };
  button->setCardImage(identitytest::codedPicture(20, 10));
  button->showProgress();
  button->hiddProgress(false);
  goOffline();
  tester.tap(*button->backView());
  EXPECT_EQ(retries, 0);
  EXPECT_TRUE(tester.isShown("网络不可用，请检查网络设置"));
  goOnline();
  tester.tap(*button->backView());
  EXPECT_EQ(retries, 1);
}

// The cross hands the side to its delete block, stops the running upload at once, and the badge is
// hidden once the view has updated.
TEST_F(UploadCardButtonTest, TheDeleteCrossHandsOverAndHidesTheBadge) {
  int deletes = 0;
  button->tapDelUploadBlock = [&](UploadCardButton&) { ++deletes; };
  button->setCardImage(identitytest::codedPicture(20, 10));
  button->showProgress();
  tester.tap(*button->delIcoBtn());
  EXPECT_EQ(deletes, 1);
  EXPECT_FALSE(button->isDoingUpload());
  tester.pump();
  EXPECT_TRUE(button->uplaodFinishLabl()->isHidden());
}

// The first encoding is at quality 1.0; from 2097152 bytes up it is encoded once more, and the
// cases fit quality = 2097152 / first size: 2097152 gives 1.0 again, 4194304 gives 0.5, 8388608
// gives 0.25. One byte under the limit, the first result is sent.
TEST(UploadCardData, OneReEncodingBoundsTheUpload) {
  const struct {
    size_t firstSize;
    std::vector<double> qualities;
  } cases[] = {
      {2097151, {1.0}},
      {2097152, {1.0, 1.0}},
      {4194304, {1.0, 0.5}},
      {8388608, {1.0, 0.25}},
  };
  // The fake encoder ignores the pixels, so a tiny blank image is enough.
  const kit::Image image(4, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstSize);
    std::vector<double> qualities;
    const kit::Bytes data = UploadCardViewController::uploadData(image, [&](const kit::Image&, double quality) {
      qualities.push_back(quality);
      // The second result is sent whatever its size.
      return kit::Bytes(qualities.size() == 1 ? c.firstSize : 3000000, 0);
    });
    EXPECT_EQ(qualities, c.qualities);
    // Whichever result was made last is the one returned.
    EXPECT_EQ(data.size(), qualities.size() == 1 ? c.firstSize : 3000000u);
  }
}

// --- The screen against the service -------------------------------------------------------------------

class Opener : public UploadCardDelegate {
 public:
  void successUploadCard() override { ++successes; }
  void cancelUploadCard() override { ++cancels; }
  int successes = 0;
  int cancels = 0;
};

// The upload screen sits on the navigation stack with the Opener as its delegate, and every side
// upload answers with success unless a test changes that.
class UploadScreenTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
    holdCurrentAccount("880001", "T-ID");
    answerUploads(true);
    screen = std::make_shared<UploadCardViewController>();
    screen->setDelegate(opener);
    root->pushViewController(screen, false);
    tester.pump(1);
  }
  void TearDown() override {
    // The handlers below use this fixture: no answer may run once its own part is gone.
    service.stop();
    // Clearing the test encoder keeps the fake one from TheReEncodingThresholdAppliesToWhatIsSent
    // out of later tests.
    UploadCardViewController::setJpegEncoderForTesting(nullptr);
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
    screen.reset();
    SessionTest::TearDown();
  }
  // Each upload answers with the next image id ("IMG-1", "IMG-2", ...), or as not uploaded.
  void answerUploads(bool succeed) {
    service.on("POST", kUploadPath, [this, succeed](const sampleservice::RecordedRequest&) {
      // The counter also moves on failed answers, so ids follow the request count: after one
      // failed front, the back's success is "IMG-2".
      const int n = ++uploads;
      if (!succeed) return Answer::json(R"({"ret":"0","is_upload_success":"0"})");
      std::string body = kUploaded;
      body.replace(body.find('%'), 1, std::to_string(n));
      return Answer::json(body);
    });
  }
  // The picture is put on the side's button and the side is chosen before uploadImage runs, the
  // same order as the picker and the camera paths.
  void upload(int side) {
    auto picture = identitytest::codedPicture(120, 76);
    (side == 1 ? screen->frontBtn() : screen->backBtn())->setCardImage(picture);
    screen->cardFace = side;
    screen->uploadImage(picture, 0);
  }
  // What the screen presented (the platform presents it from the screen's navigation controller).
  kit::ViewController* presented() const {
    if (auto* own = screen->presentedViewController()) return own;
    return root->presentedViewController();
  }
  // Waits until the side stops uploading; false means it never settled within the pump limit.
  bool settled(const UploadCardButton& button) {
    return tester.pumpUntil([&] { return !button.isDoingUpload(); });
  }
  std::shared_ptr<UploadCardViewController> screen;
  std::shared_ptr<Opener> opener = std::make_shared<Opener>();
  std::atomic<int> uploads{0};
};

// Submit stays disabled until both sides have an image id, so one finished side is not enough.
TEST_F(UploadScreenTest, ASideUploadsWithItsProgressAndSubmitWaitsForBothSides) {
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
  upload(1);
  const auto& front = *screen->frontBtn();
  EXPECT_TRUE(front.isDoingUpload());
  EXPECT_TRUE(tester.isShown("正在上传"));
  ASSERT_TRUE(settled(front));
  EXPECT_EQ(front.progressLabl()->text(), "100%");  // the whole body was reported sent
  EXPECT_TRUE(front.isSuccess);
  EXPECT_EQ(front.img_id, "IMG-1");
  EXPECT_TRUE(tester.isShown("上传成功，可重新上传"));
  EXPECT_FALSE(screen->submitBtn()->isEnabled());

  upload(2);
  ASSERT_TRUE(settled(*screen->backBtn()));
  EXPECT_EQ(screen->backBtn()->img_id, "IMG-2");
  EXPECT_TRUE(screen->submitBtn()->isEnabled());

  // Both went out as JPEG photos; the side field reads "1" for either side.
  const auto sent = received("POST", kUploadPath);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    const size_t side = request.body.find("name=\"front_or_back\"");
    ASSERT_NE(side, std::string::npos);
    // Adding 4 to the blank line that ends the field's headers reaches the field's value, and its
    // first character is read.
    EXPECT_EQ(request.body.substr(request.body.find("\r\n\r\n", side) + 4, 1), "1");
    // These three bytes begin every JPEG file, so the image part is encoded JPEG.
    EXPECT_NE(request.body.find("\xff\xd8\xff"), std::string::npos);
  }
}

// The fake encoder's 4194304-byte first result forces a second encoding at 0.5, which gives 1000
// 'j' bytes. The body holding a run of exactly 1000 'j' and no run of 1001 shows that only the
// second result went out.
TEST_F(UploadScreenTest, TheReEncodingThresholdAppliesToWhatIsSent) {
  std::vector<double> qualities;
  UploadCardViewController::setJpegEncoderForTesting([&](const kit::Image&, double quality) {
    qualities.push_back(quality);
    return kit::Bytes(qualities.size() == 1 ? 4194304 : 1000, 'j');
  });
  upload(1);
  ASSERT_TRUE(settled(*screen->frontBtn()));
  EXPECT_EQ(qualities, (std::vector<double>{1.0, 0.5}));
  const auto sent = received("POST", kUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find(std::string(1000, 'j')), std::string::npos);
  EXPECT_EQ(sent[0].body.find(std::string(1001, 'j')), std::string::npos);
}

// A failed front keeps submit disabled even after the back succeeds; the retry through the failure
// cover is request 3, and only its success enables submit, with no extra request.
TEST_F(UploadScreenTest, AFailedSideDisablesSubmitUntilItsRetrySucceeds) {
  answerUploads(false);
  upload(1);
  ASSERT_TRUE(settled(*screen->frontBtn()));
  EXPECT_TRUE(tester.isShown("上传失败，点击重试"));
  EXPECT_FALSE(screen->frontBtn()->isSuccess);
  answerUploads(true);
  upload(2);
  ASSERT_TRUE(settled(*screen->backBtn()));
  EXPECT_TRUE(screen->backBtn()->isSuccess);
  EXPECT_FALSE(screen->submitBtn()->isEnabled());

  // A tap on the failed side sends the same picture again; its answer is held until the side was
  // seen uploading.
  service.stall("POST", kUploadPath);
  tester.tap(*screen->frontBtn()->backView());
  ASSERT_TRUE(tester.pumpUntil([&] { return received("POST", kUploadPath).size() == 3; }));
  EXPECT_TRUE(screen->frontBtn()->isDoingUpload());
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
  service.releaseStalled();
  ASSERT_TRUE(settled(*screen->frontBtn()));
  EXPECT_TRUE(screen->frontBtn()->isSuccess);
  EXPECT_TRUE(screen->submitBtn()->isEnabled());
  EXPECT_EQ(received("POST", kUploadPath).size(), 3u);
}

// Request 2 is the front's upload, held at the service; deleting then empties the side, and once
// the answer is released it must not mark the side as a success.
TEST_F(UploadScreenTest, DeleteCancelsTheRunningUploadAndEmptiesTheSide) {
  upload(2);
  ASSERT_TRUE(settled(*screen->backBtn()));
  service.stall("POST", kUploadPath);
  upload(1);
  ASSERT_TRUE(service.waitForRequest(2));
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
  tester.tap(*screen->frontBtn()->delIcoBtn());
  tester.pump();
  const auto& front = *screen->frontBtn();
  EXPECT_FALSE(front.isDoingUpload());
  EXPECT_FALSE(front.isSuccess);
  EXPECT_FALSE(front.cardImage());
  EXPECT_TRUE(tester.isShown("身份证正面图片"));
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
  // The cancelled upload's answer never reaches the side.
  service.releaseStalled();
  tester.pump(1);
  EXPECT_FALSE(front.isSuccess);
  EXPECT_TRUE(front.uplaodFinishLabl()->isHidden());
}

// Offline, the side fails before any request is made, and the network text shows with the failure.
TEST_F(UploadScreenTest, WithoutNetworkTheSideFailsAtOnceAndNothingIsSent) {
  goOffline();
  upload(1);
  EXPECT_FALSE(screen->frontBtn()->isDoingUpload());
  EXPECT_TRUE(tester.isShown("上传失败，点击重试"));
  EXPECT_TRUE(tester.isShown("网络不可用，请检查网络设置"));
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
  tester.pump(1);
  EXPECT_TRUE(received("POST", kUploadPath).empty());
}

TEST_F(UploadScreenTest, AnUploadThatCannotGoOutStillReachesItsSide) {
  // The network went between the screen's check and the send: the request reports 900000.
  auto& front = *screen->frontBtn();
  front.setCardImage(identitytest::codedPicture(12, 8));
  front.showProgress();
  // A hand-built request for face "1" with the screen as delegate, so its failure must reach the
  // front side.
  auto request = std::make_shared<KestrovaUploadRequest>();
  request->cardFace = "1";
  request->imageData = kit::Bytes(100, 1);
  request->delegate = screen;
  goOffline();
  request->sendHttpRequest();
  tester.pump();
  EXPECT_EQ(request->resultCode(), 900000);
  EXPECT_FALSE(front.isDoingUpload());
  EXPECT_TRUE(tester.isShown("上传失败，点击重试"));
  EXPECT_FALSE(screen->submitBtn()->isEnabled());
}

// A non-zero "ret" is a refused submission: its "ret_msg" is shown, the screen stays with submit
// enabled and no overlay showing. The second submission carries both side ids, and only its
// acknowledgement tells the opener of success.
TEST_F(UploadScreenTest, AFailedSubmissionKeepsTheUserHereToSubmitAgain) {
  upload(1);
  ASSERT_TRUE(settled(*screen->frontBtn()));
  upload(2);
  ASSERT_TRUE(settled(*screen->backBtn()));
  service.on("POST", kApplyPath, Answer::json(R"({"ret":"30001","ret_msg":"照片不清晰，请重新上传"})"));
  tester.tap("确认提交");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("照片不清晰，请重新上传"); }));
  tester.tap("知道了");
  tester.pump(1);
  EXPECT_EQ(opener->successes, 0);
  EXPECT_EQ(root->viewControllers().back(), screen);
  EXPECT_TRUE(screen->submitBtn()->isEnabled());
  // Either no overlay is left on the view, or the first one is no longer showing.
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*screen->view()).empty() ||
              !kit::ProgressOverlay::overlaysOn(*screen->view()).front()->isShowing());

  service.on("POST", kApplyPath, Answer::json(R"({"ret":"0"})"));
  tester.tap("确认提交");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(UploadCardViewController::kSuccessMessage); }));
  const auto applied = received("POST", kApplyPath);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_NE(applied[1].body.find("front_img_id=IMG-1"), std::string::npos);
  EXPECT_NE(applied[1].body.find("back_img_id=IMG-2"), std::string::npos);
  tester.tap("我知道了");
  tester.pump(1);
  EXPECT_EQ(opener->successes, 1);
  EXPECT_EQ(opener->cancels, 0);
}

// backAction only asks; "取消" keeps the screen with no delegate call, and only "确认" reports a
// cancel to the opener, once.
TEST_F(UploadScreenTest, LeavingAsksFirstAndOnlyConfirmTellsTheOpener) {
  screen->backAction();
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown(UploadCardViewController::kLeaveMessage));
  tester.tap("取消");
  tester.pump(0.5);
  EXPECT_EQ(opener->cancels, 0);
  screen->backAction();
  tester.pump(0.5);
  tester.tap("确认");
  tester.pump(0.5);
  EXPECT_EQ(opener->cancels, 1);
  EXPECT_EQ(opener->successes, 0);
}

// The front placeholder opens the source sheet; "拍照" presents the capture camera, the shutter
// leads to the cropper, and "上传照片" hands the 758 x 480 picture to the front side, which uploads
// with no further call while the back stays empty.
TEST_F(UploadScreenTest, TheCameraGivesTheFrontItsPictureWhichUploadsAtOnce) {
  tester.tap("身份证正面图片");
  tester.pump(0.5);
  tester.tap("拍照");
  tester.pump(1);
  ASSERT_TRUE(dynamic_cast<CXCaptureCameraController*>(presented()));
  tester.tap(*dynamic_cast<CXCaptureCameraController*>(presented())->shutterButton());
  tester.pump(1);
  tester.tap("上传照片");
  tester.pump(1);
  EXPECT_EQ(presented(), nullptr);  // the camera and its cropper are gone
  const auto& front = screen->frontBtn();
  ASSERT_TRUE(front->cardImage());
  EXPECT_EQ(front->cardImage()->pixelWidth(), 758);
  EXPECT_EQ(front->cardImage()->pixelHeight(), 480);
  ASSERT_TRUE(settled(*front));
  EXPECT_TRUE(front->isSuccess);
  EXPECT_FALSE(screen->backBtn()->cardImage());
}

// The picked 1280 x 800 photo opens the cropper in album mode, with the crop box albumCropFrame
// gives for a 320 x 568 screen.
TEST_F(UploadScreenTest, AnAlbumPictureIsScaledTurnedCroppedAndTurnedBack) {
  kit::PhotoAlbum::shared()->setPhotos({identitytest::codedPicture(1280, 800)});
  tester.tap("身份证背面图片");
  tester.pump(0.5);
  tester.tap("从相册选择");
  tester.pump(1);
  auto* picker = dynamic_cast<kit::ImagePickerController*>(presented());
  ASSERT_TRUE(picker);
  picker->pickPhoto(0);
  tester.pump(1);
  auto* cropper = dynamic_cast<KTCropperViewController*>(presented());
  ASSERT_TRUE(cropper);
  EXPECT_EQ(cropper->cropperState(), KTCropperViewController::kCropperAlbum);
  EXPECT_EQ(cropper->cropFrame(), UploadCardViewController::albumCropFrame(kit::Size{320, 568}));
  tester.tap("上传照片");
  tester.pump(1);
  const auto& back = screen->backBtn();
  ASSERT_TRUE(back->cardImage());
  // 1280 x 800 scaled to 1024 x 640, stood up, cropped to the box and laid down again: landscape.
  EXPECT_GT(back->cardImage()->pixelWidth(), back->cardImage()->pixelHeight());
  EXPECT_FALSE(screen->frontBtn()->cardImage());
  ASSERT_TRUE(settled(*back));
  EXPECT_TRUE(back->isSuccess);
}

// On the 568 and 667 high screens the box keeps x 40 and y 94.5, so its width is the screen width
// minus 80 and its height grows with the screen (379 to 478 for 99 more points); the 480 high
// screen gets a narrower box, 210 x 331 at x 55. Tag 3 selects the back button.
TEST_F(UploadScreenTest, CropFramesForScreenSizes) {
  EXPECT_EQ(UploadCardViewController::albumCropFrame(kit::Size{320, 480}), kit::Rect(55, 74.5, 210, 331));
  EXPECT_EQ(UploadCardViewController::albumCropFrame(kit::Size{320, 568}), kit::Rect(40, 94.5, 240, 379));
  EXPECT_EQ(UploadCardViewController::albumCropFrame(kit::Size{375, 667}), kit::Rect(40, 94.5, 295, 478));
  EXPECT_EQ(screen->frontBtn()->frame().size, (kit::Size{280, 176}));
  EXPECT_EQ(screen->getUCBtn(0), screen->frontBtn());  // the current side
  EXPECT_EQ(screen->getUCBtn(3), screen->backBtn());
}

// With camera access denied, the placeholder shows the denial message and no sheet, so neither the
// camera nor the album is offered.
TEST_F(UploadScreenTest, ARefusedCameraOffersNeitherCameraNorAlbum) {
  kit::Camera::shared()->setAuthorizationStatus(kit::CaptureAccess::Denied);
  tester.tap("身份证正面图片");
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown(UploadCardViewController::kCameraDeniedMessage));
  EXPECT_FALSE(tester.isShown("从相册选择"));
}

}  // namespace
