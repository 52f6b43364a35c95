/*
 * Drives KestrovaUploadRequest against the local test service and records what reaches its
 * delegate and progress receiver. A successful send posts the photo as multipart data over https
 * with the session ticket cookie, reports rising progress up to 1.0 and then calls the delegate
 * once, on the main thread. Offline sends, time-outs, cancels and requests or screens released
 * early each end differently: with code 900000, with code 900001, or with no call at all. Screen
 * stands in for both callbacks, so one object sees the whole order of events.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ApiTestSupport.h"
#include "api/AccountRequests.h"
#include "kit/dispatch/Dispatch.h"

using apitest::ApiServiceTest;
using kestrova::KestrovaUploadRequest;
using sampleservice::Answer;

namespace {

constexpr const char* kPath = "/_u/app/auth/id_img_upload";

// Records what each callback read from the request; onMain stays true only if every callback ran
// on the main thread.
struct Screen : kestrova::KestrovaUploadRequestDelegate, kestrova::UploadProgressReceiver {
  void returnByKestrovaUploadRequest(KestrovaUploadRequest& request) override {
    onMain = onMain && kit::isMainThread();
    ++calls;
    code = request.resultCode();
    face = request.cardFace;
    success = request.successUpload();
    imageId = request.imageId();
  }
  void setProgress(float fraction) override {
    onMain = onMain && kit::isMainThread();
    progress.push_back(fraction);
  }

  int calls = 0;
  int32_t code = -1;
  std::string face;
  bool success = false;
  std::optional<std::string> imageId;
  std::vector<float> progress;
  bool onMain = true;
};

class UploadRequestTest : public ApiServiceTest {
 protected:
  // The same screen serves as both delegate and progress receiver. The fixture holds the only
  // strong reference to it, as the gone-away test relies on.
  std::shared_ptr<KestrovaUploadRequest> makeUpload(const std::string& face) {
    auto upload = std::make_shared<KestrovaUploadRequest>();
    upload->imageData = photo;
    upload->cardFace = face;
    upload->delegate = screen;
    upload->progressDelegate = screen;
    return upload;
  }

  testsupport::ManualTime time;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  // The body is later searched for these exact bytes after the file part's header.
  kit::Bytes photo = kit::Bytes(256 * 1024, 0xd8);
};

TEST_F(UploadRequestTest, SendsTheMultipartPhotoReportsProgressThenCallsTheDelegateOnMain) {
  setTicket("T-UP");
  service.on("POST", kPath, Answer::json(R"({"ret":"0","is_upload_success":"1","img_id":"IMG-2"})"));
  auto upload = makeUpload("2");
  upload->sendHttpRequest();
  EXPECT_EQ(screen->calls, 0);  // returns at once
  // The delegate is only reached by running the main run loop; fastForward then drains anything
  // still queued.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return screen->calls > 0; }));
  kit::RunLoop::main().fastForward();

  EXPECT_EQ(screen->calls, 1);
  EXPECT_TRUE(screen->onMain);
  EXPECT_EQ(screen->code, 0);
  EXPECT_EQ(screen->face, "2");
  EXPECT_TRUE(screen->success);
  EXPECT_EQ(screen->imageId, "IMG-2");
  ASSERT_FALSE(screen->progress.empty());
  EXPECT_FLOAT_EQ(screen->progress.back(), 1.0f);
  for (size_t i = 1; i < screen->progress.size(); ++i)
    EXPECT_GE(screen->progress[i], screen->progress[i - 1]);

  const auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->scheme, "https");
  EXPECT_EQ(apitest::cookieNames(*received), std::vector<std::string>{"VRUSS=T-UP"});
  EXPECT_EQ(received->header("Content-Type").value_or("").find("multipart/form-data"), 0u);
  const std::string& body = received->body;
  // Each part's value follows the blank line that ends its headers, so the first byte after
  // "\r\n\r\n" is the side sent.
  const size_t side = body.find("name=\"front_or_back\"");
  ASSERT_NE(side, std::string::npos);
  EXPECT_EQ(body.substr(body.find("\r\n\r\n", side) + 4, 1), "1");  // "1" for the back too
  EXPECT_NE(body.find("name=\"from\""), std::string::npos);
  const size_t file = body.find("name=\"upload_file\"; filename=\"phone.jpg\"");
  ASSERT_NE(file, std::string::npos);
  EXPECT_NE(body.find("Content-Type: image/jpeg", file), std::string::npos);
  EXPECT_NE(body.find(std::string(photo.begin(), photo.end()), file), std::string::npos);
}

// Offline, no exchange is created and the code 900000 is set at once, but the delegate is only
// called on a later run-loop turn.
TEST_F(UploadRequestTest, WithoutNetworkNothingIsSentAndTheDelegateHears900000OnTheNextTurn) {
  goOffline();
  auto upload = makeUpload("1");
  upload->sendHttpRequest();
  EXPECT_EQ(screen->calls, 0);  // not from inside the call
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(upload->resultCode(), 900000);
  EXPECT_FALSE(upload->currentRequest());
  EXPECT_EQ(screen->calls, 1);
  EXPECT_TRUE(screen->onMain);
  EXPECT_EQ(screen->code, 900000);
  EXPECT_EQ(screen->face, "1");
  EXPECT_FALSE(screen->success);
  EXPECT_TRUE(service.requests().empty());
}

// The queued offline report does not keep the upload alive: once it is released, the next turn
// calls nobody.
TEST_F(UploadRequestTest, AnUnsentUploadGoneBeforeTheNextTurnCallsNobody) {
  goOffline();
  auto upload = makeUpload("2");
  upload->sendHttpRequest();
  upload.reset();
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(screen->calls, 0);
}

TEST_F(UploadRequestTest, ATimeOutCallsTheDelegateWith900001) {
  service.stall("POST", kPath);
  auto upload = makeUpload("1");
  upload->sendHttpRequest();
  ASSERT_TRUE(service.waitForRequest(1));
  // Once the whole photo is out, nothing moves any more: the time-out counts from there.
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return !screen->progress.empty() && screen->progress.back() == 1.0f; }));
  // Advancing the manual clock 15.5 seconds past full progress, while the service still stalls,
  // ends the send with the time-out code.
  time.fastForward(15.5);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return screen->calls > 0; }));
  EXPECT_EQ(screen->code, 900001);
  EXPECT_FALSE(screen->success);
  EXPECT_FALSE(screen->imageId);
  service.releaseStalled();
}

// Both cancelling and releasing the upload finish its running exchange without ever calling the
// delegate, even after the service answers.
TEST_F(UploadRequestTest, CancelAndARequestGoneAwayCallNobody) {
  service.stall("POST", kPath);
  auto cancelled = makeUpload("1");
  cancelled->sendHttpRequest();
  ASSERT_TRUE(service.waitForRequest(1));
  auto exchange = cancelled->currentRequest();
  cancelled->cancel();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return exchange->isFinished(); }));

  auto dropped = makeUpload("2");
  dropped->sendHttpRequest();
  ASSERT_TRUE(service.waitForRequest(2));
  auto droppedExchange = dropped->currentRequest();
  dropped.reset();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return droppedExchange->isFinished(); }));

  service.releaseStalled();
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(screen->calls, 0);
  cancelled->cancel();  // nothing running: nothing happens
}

TEST_F(UploadRequestTest, AScreenGoneAwayIsNotCalled) {
  service.on("POST", kPath, Answer::json(R"({"ret":"0","is_upload_success":"1","img_id":"X"})"));
  auto upload = makeUpload("1");
  std::weak_ptr<Screen> watch = screen;
  screen.reset();
  upload->sendHttpRequest();
  // The exchange still runs to completion and records code 0 with no screen to call;
  // watch.expired() shows the upload does not keep its delegates alive.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return upload->currentRequest()->isFinished(); }));
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(upload->resultCode(), 0);
}

}  // namespace
