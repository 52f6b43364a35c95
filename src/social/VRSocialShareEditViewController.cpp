/*
 * Hosts the compose sheet as its delegate and slides it off screen and on with the screen's show,
 * foreground and background calls. On a share it posts the text to all chosen services in one
 * batch request, then reports once and closes. A first service without a valid token gets a
 * binding page attached over the sheet before the sheet loads. Services switched on later bind
 * through single sign-on when the SSO manager can, otherwise through a web page slid up from below
 * the sheet. authController_ holds one page at a time; authViewClose slides it away and
 * authviewDidClose removes it, with authClosing_ letting a new request replace a page that is
 * leaving. cancelled_ and shareGuard_ keep late answers and repeated taps from reporting twice.
 */
#include "kit/ui/Window.h"
#include "social/VRSocialShareEditViewController.h"

#include <algorithm>

#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialError.h"
#include "social/VRSocialSSOManager.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Splits on commas and drops empty pieces. The loop runs while start <= size so the piece after
// the last comma is read, and start = end + 1 then passes size to stop it. Trace "a,,b,": "a" is
// kept, the empty piece between the commas is skipped, "b" is kept, and the empty tail is skipped,
// giving {"a","b"}. An empty string gives no pieces.
std::vector<std::string> splitComma(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

// The succeeded services of a batch answer, and the failed ones whose tokens are then cleared.
kit::Value splitBatchAnswer(const std::vector<std::string>& requested, const kit::Value& answer) {
  // The "success" field is read only from an object holding it as a string; any other answer
  // leaves succeeded empty, so every requested service counts as failed. Example: requested {sina,
  // qq} with success "sina" gives success {sina} and fail {qq}. A service listed twice in
  // requested appears twice in fail.
  std::vector<std::string> succeeded;
  if (answer.is_object() && answer.contains("success") && answer["success"].is_string())
    succeeded = splitComma(answer["success"].get<std::string>());
  std::vector<std::string> failed;
  for (const auto& platform : requested) {
    if (std::find(succeeded.begin(), succeeded.end(), platform) != succeeded.end()) continue;
    failed.push_back(platform);
    // Each failed service has its stored user info cleared in the default user vector.
    VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(platform);
  }
  return kit::Value{{"success", succeeded}, {"fail", failed}};
}

// shareType becomes the service the sheet opens with; nullopt preselects none.
VRSocialShareEditViewController::VRSocialShareEditViewController(std::optional<std::string> shareType,
                                                                 std::shared_ptr<VRSocialShareContent> content,
                                                                 VRSocialResultBlock result)
    : firstLoadPlatform_(std::move(shareType)), content_(std::move(content)), result_(std::move(result)) {}

// Without a caller's block the outcome is dropped silently.
void VRSocialShareEditViewController::report(int status, std::optional<std::string> platform, kit::Value response,
                                             std::optional<VRSocialError> error) {
  if (result_) result_(status, std::move(platform), std::move(response), std::move(error));
}

// The root is screen-sized and clear so the sheet slides over whatever lies beneath. On the phone
// the sheet fills the root and resizes with it. On the pad it keeps its own frame, rounded when
// the theme flag is set and clipped so the rounding also cuts its children.
void VRSocialShareEditViewController::loadView() {
  auto root = std::make_shared<kit::View>(kit::mainScreenBounds());
  root->setBackgroundColor(kit::Color::clear());
  setView(root);
  editView_ = std::make_shared<VRSocialShareEditView>(content_);
  auto me = std::static_pointer_cast<VRSocialShareEditViewController>(shared_from_this());
  editView_->setDelegate(std::static_pointer_cast<VRSocialShareEditViewDelegate>(me));
  root->addSubview(editView_);
  if (!padLayout()) {
    editView_->setFrame(root->bounds());
    editView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  } else {
    if (themeFlag(themekey::kCornerFlag)) editView_->setCornerRadius(6);
    editView_->setClipsToBounds(true);
  }
  // Layout is forced now because attachAuthController below sizes the binding page from
  // editView_->bounds().
  editView_->layoutIfNeeded();
  editView_->layoutSubviews();

  auto info = firstLoadPlatform_ ? VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(*firstLoadPlatform_)
                                 : nullptr;
  // The first service is unbound, so a covering page (covering = true) sits over the sheet at once
  // and the sheet's first load waits for the binding. Success loads the platform named in the
  // answer and slides the page away. Failure or cancel reports and closes the whole screen. Any
  // other status does nothing.
  if (firstLoadPlatform_ && !(info && info->isTokenInfoValid())) {
    std::weak_ptr<VRSocialShareEditViewController> weak = me;
    attachAuthController(
        *firstLoadPlatform_,
        [weak](int status, std::optional<std::string> platform, kit::Value response, std::optional<VRSocialError> error) {
          auto self = weak.lock();
          if (!self) return;
          if (status == kStatusSuccess) {
            self->editView_->firstLoadPlatform(platform);
            self->authViewClose();
          } else if (status == kStatusFailure || status == kStatusCancel) {
            self->report(status, std::move(platform), std::move(response), std::move(error));
            self->close(true);
          }
        },
        true);
    authController_->loadAuthWebPage();
    // Returning here leaves firstLoadPlatform to the page's callback.
    return;
  }
  editView_->firstLoadPlatform(firstLoadPlatform_);
}

// Any page already attached is stopped and removed first through authviewDidClose. The new page
// takes the sheet's bounds. With h = 600, a covering page is centred at 600 - 300 = 300, filling
// the sheet; otherwise it is centred at 600 + 300 = 900, so its top rests on the sheet's bottom
// edge, ready for authViewShow to slide it up.
void VRSocialShareEditViewController::attachAuthController(const std::string& platform, VRSocialResultBlock callback,
                                                           bool covering) {
  authviewDidClose();  // the page it replaces goes with its view
  authController_ = std::make_shared<VRSocialAuthViewController>(platform, std::nullopt, std::move(callback));
  auto page = authController_->view();
  const kit::Rect bounds = editView_->bounds();
  page->setFrame(bounds);
  authController_->authView()->setFrame(bounds);
  authController_->authView()->layoutSubviews();
  const double y = covering ? bounds.height() - bounds.height() / 2 : bounds.height() + bounds.height() / 2;
  page->setCenter(kit::Point{bounds.width() / 2, y});
  authController_->setIsAttachedToSocialPage(true);
  editView_->addSubview(page);
}

// Parks the sheet just below the screen: centre y = h + sheet height / 2 puts its top edge at h.
// The pad relayouts first so that height is current and centres it across the root; the phone uses
// the sheet's own width, as the sheet fills the root.
void VRSocialShareEditViewController::viewControllerWillShow() {
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  if (padLayout()) {
    editView_->layoutSubviews();
    editView_->setCenter(kit::Point{w / 2, h + editView_->bounds().height() / 2});
  } else {
    editView_->setCenter(kit::Point{editView_->bounds().width() / 2, h + editView_->bounds().height() / 2});
  }
}

// Brings the sheet on screen. The pad centres it both ways. The phone aligns its bottom with the
// screen: with h = 800 and a 500-high sheet, the centre moves from the parked 1050 to 550.
void VRSocialShareEditViewController::viewControllerWillOnForeground() {
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  if (padLayout()) editView_->setCenter(kit::Point{w / 2, h / 2});
  else editView_->setCenter(kit::Point{editView_->bounds().width() / 2, h - editView_->bounds().height() / 2});
}

// Going to the background parks the sheet below the screen again, at the same place as before
// showing.
void VRSocialShareEditViewController::viewControllerWillOnBackground() { viewControllerWillShow(); }

// Any binding page is stopped and removed before the base close, so a loading page fetches nothing
// more.
void VRSocialShareEditViewController::viewControllerDidClose() {
  authviewDidClose();
  VRSocialBaseViewController::viewControllerDidClose();
}

// cancelled_ turns later calls into no-ops and makes the share callback skip its report. keep
// holds the controller alive through report and close. The shared API request is asked to cancel,
// and the cancel is reported with a null response.
void VRSocialShareEditViewController::editViewDidCancel() {
  if (cancelled_) return;
  cancelled_ = true;
  auto keep = shared_from_this();
  VRSocialAPIRequest::shareAPIRequest()->cancelRequest();
  report(kStatusCancel, std::nullopt, nullptr, std::nullopt);
  close(true);
}

void VRSocialShareEditViewController::editViewDidShareWithDescription(const std::string& text, bool takeImage,
                                                                      bool takeLocation,
                                                                      const std::vector<std::string>& platforms) {
  if (!shareGuard_.enter()) return;  // the share is on its way; the sheet closes with its answer
  progress_ = kit::ProgressOverlay::showOn(*view(), true);
  progress_->setLabelText("请稍后");
  // The sheet's cancel stays within reach while the share is on its way.
  progress_->setUserInteractionEnabled(false);
  // Only the last image object is sent, and only when the sheet kept the image; the location is
  // taken from the content only when asked for.
  std::optional<ImageSource> image;
  if (takeImage && !content_->imageObjects.empty()) image = content_->imageObjects.back().sourceImage;
  std::optional<kit::Location> location;
  if (takeLocation) location = content_->location;
  std::weak_ptr<VRSocialShareEditViewController> weak =
      std::static_pointer_cast<VRSocialShareEditViewController>(shared_from_this());
  VRSocialAPIRequest::shareAPIRequest()->multiplePlatformShareWithPlatformTypes(
      platforms, content_->title, content_->url, text, image, location,
      [weak, platforms](int status, std::optional<std::string> platform, kit::Value response,
                        std::optional<VRSocialError> error) {
        // The callback is ignored once the controller is gone or cancelled. On success the raw
        // response is replaced by splitBatchAnswer's {success, fail} object, which also clears the
        // failed services' tokens; other statuses pass through unchanged. platforms is captured by
        // copy, so the requested list survives the sheet's vector.
        auto self = weak.lock();
        if (!self || self->cancelled_) return;
        if (self->progress_) {
          self->progress_->hide(true);
          self->progress_->removeFromSuperview();
          self->progress_.reset();
        }
        if (status != kStatusSuccess) {
          self->report(status, std::move(platform), std::move(response), std::move(error));
        } else {
          self->report(kStatusSuccess, std::move(platform), splitBatchAnswer(platforms, response), std::move(error));
        }
        self->close(true);
      });
}

void VRSocialShareEditViewController::editViewOpenAuthWithPlatform(const std::string& platform) {
  // One binding page at a time: a second tap on a switch while the page slides in asks for nothing
  // more. A page already sliding away gives way to the new one.
  if (authController_ && !authClosing_) return;
  // No network reports a failure, or shows an alert when there is no result block, and closes the
  // whole screen.
  auto keep = shared_from_this();
  if (!VRSocialUtility::isExistenceNetwork()) {
    auto error = VRSocialError::errorWithErrorCode(errorcode::kNoNetwork, std::string("当前网络不可用"));
    if (result_) report(kStatusFailure, platform, nullptr, error);
    else VRSocialUtility::showErrorAlertWithError(error.toError());
    close(true);
    return;
  }
  std::weak_ptr<VRSocialShareEditViewController> weak =
      std::static_pointer_cast<VRSocialShareEditViewController>(shared_from_this());
  auto sso = VRSocialSSOManager::shareSSOManager();
  // The SSO path sets no authController_, so the guard above does not cover it. Success updates
  // the sheet for the platform named in the answer ("" if none). Failure reports and closes.
  // Cancel leaves the sheet as it was.
  if (sso->canSSOWithPlatformType(platform)) {
    sso->doSSOWithPlatformType(platform, std::nullopt,
                               [weak](int status, std::optional<std::string> p, kit::Value response,
                                      std::optional<VRSocialError> error) {
                                 auto self = weak.lock();
                                 if (!self) return;
                                 if (status == kStatusSuccess) {
                                   self->editView_->updateStatusForAddPlatform(p.value_or(""));
                                 } else if (status == kStatusFailure) {
                                   self->report(status, std::move(p), std::move(response), std::move(error));
                                   self->close(true);
                                 }
                               });
    return;
  }
  // The web page starts below the sheet (covering = false) and then slides up. Success updates the
  // sheet and slides the page away, cancel only slides it away, and any other status reports and
  // closes.
  attachAuthController(
      platform,
      [weak](int status, std::optional<std::string> p, kit::Value response, std::optional<VRSocialError> error) {
        auto self = weak.lock();
        if (!self) return;
        if (status == kStatusSuccess) {
          self->editView_->updateStatusForAddPlatform(p.value_or(""));
          self->authViewClose();
        } else if (status == kStatusCancel) {
          self->authViewClose();
        } else {
          self->report(status, std::move(p), std::move(response), std::move(error));
          self->close(true);
        }
      },
      false);
  authController_->loadAuthWebPage();
  authViewShow();
}

// Slides the page up until its bottom meets the sheet's bottom (centre h - page height / 2). Since
// attachAuthController gave it the sheet's height, it ends centred at h / 2, covering the sheet.
void VRSocialShareEditViewController::authViewShow() {
  if (!authController_) return;
  auto page = authController_->view();
  const double h = editView_->bounds().height();
  kit::View::animate(kAuthSlideTime, [page, h] {
    page->setCenter(kit::Point{page->center().x, h - page->bounds().height() / 2});
  });
}

// Slides the page back below the sheet (centre h + page height / 2). authClosing_ lets
// editViewOpenAuthWithPlatform replace the page while it moves. The completion removes it only if
// it is still the current one.
void VRSocialShareEditViewController::authViewClose() {
  if (!authController_) return;
  auto page = authController_->view();
  const double h = editView_->bounds().height();
  std::weak_ptr<VRSocialShareEditViewController> weak =
      std::static_pointer_cast<VRSocialShareEditViewController>(shared_from_this());
  std::weak_ptr<VRSocialAuthViewController> closing = authController_;
  authClosing_ = true;
  kit::View::animate(
      kAuthSlideTime,
      [page, h] {
        page->setCenter(kit::Point{page->center().x, h + page->bounds().height() / 2});
      },
      [weak, closing](bool) {
        // A page replaced meanwhile has gone already; the one now open stays.
        auto self = weak.lock();
        if (self && self->authController_ && self->authController_ == closing.lock())
          self->authviewDidClose();
      });
}

void VRSocialShareEditViewController::authviewDidClose() {
  // The flag is cleared even with no page, so it never outlasts the page it marked.
  authClosing_ = false;
  if (!authController_) return;
  // The page may still be loading: stopped, it fetches nothing more for a screen that is gone.
  authController_->stopAuthWebPage();
  authController_->view()->removeFromSuperview();
  authController_.reset();
}

// On the pad a rotation only marks the sheet for a fresh layout.
void VRSocialShareEditViewController_iPad::willRotateToInterfaceOrientation(int, double) { editView_->setNeedsLayout(); }

}  // namespace social
