/*
 * Runs the ID-card upload screen: one UploadCardButton per side, a notice whose hotline dials the
 * service number, and a submit button enabled once both sides have uploaded. Tapping a side stores
 * it in cardFace and offers the camera or the album. An album picture is rotated, cropped and
 * rotated back. Either picture is set on that side's button and sent by uploadImage as a
 * size-capped JPEG in a KestrovaUploadRequest, with the button receiving its progress. The result
 * returns through returnByKestrovaUploadRequest, keyed by the request's cardFace. Submitting sends
 * both image ids, refreshes the account info and leaves the end of the flow to the delegate
 * through the alerts.
 */
#include "account/UploadCardViewController.h"

#include "api/CheckNetwork.h"
#include "kit/device/Camera.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Text.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "session/AccountManager.h"
#include "ui/KTActionSheet.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

const kit::Color kGrey = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const kit::Color kBackground = kit::Color::rgba(239 / 255.0, 239 / 255.0, 239 / 255.0);
const kit::Color kHotline = kit::Color::rgba(58 / 255.0, 146 / 255.0, 1.0);

// Empty by default, so encode uses kit::encodeJpeg. setJpegEncoderForTesting replaces it for every
// screen at once.
UploadCardViewController::JpegEncoder& encoderOverride() {
  static UploadCardViewController::JpegEncoder encoder;
  return encoder;
}

kit::Bytes encode(const kit::Image& image, double quality) {
  if (encoderOverride()) return encoderOverride()(image, quality);
  return kit::encodeJpeg(image, quality);
}

// A missing or empty picture is returned as it is. Otherwise a copy gets 10-point cap insets, so
// stretching it to the button keeps its corners.
kit::ImagePtr buttonBackground(const std::string& name) {
  kit::ImagePtr image = kit::imageNamed(name);
  if (!image || image->isEmpty()) return image;
  auto stretchable = std::make_shared<kit::Image>(*image);
  stretchable->setCapInsets(kit::EdgeInsets{10, 10, 10, 10});
  return stretchable;
}

}  // namespace

// Cancels whatever request either side still holds when the screen goes away.
UploadCardViewController::~UploadCardViewController() {
  if (frontUploadRequest_) frontUploadRequest_->cancel();
  if (backUploadRequest_) backUploadRequest_->cancel();
}

std::shared_ptr<UploadCardViewController> UploadCardViewController::self() {
  return std::static_pointer_cast<UploadCardViewController>(shared_from_this());
}

void UploadCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(kit::Color::white());
  const double width = kit::mainScreenSize().width;
  const double top = heightNavBar();
  const kit::Rect bounds = view()->bounds();

  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  scrollView_->setBackgroundColor(kBackground);
  scrollView_->setContentSize(kit::Size{bounds.size.width, 550});
  // Screens at least 568 points tall do not scroll; shorter ones scroll through the 550-point
  // content.
  if (kit::mainScreenSize().height >= 568) scrollView_->setScrollEnabled(false);

  noticeLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 10, width - 20, 45));
  noticeLabel_->setBackgroundColor(kit::Color::clear());
  noticeLabel_->setTextColor(kGrey);
  noticeLabel_->setNumberOfLines(0);
  noticeLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
  noticeLabel_->setFont(kit::Font::system(12));
  const std::string lead = "根据监管部门规定，为确保正常收钱，需上传二代身份证正反面照片或扫描件。如有疑问，请拨打服务热线：";
  const std::string hotline = kit::localizedString("more_custom_service_phone_number");
  kit::TextStyleRun run;
  // Both the start and the length are measured in UTF-16 units, so only the hotline is coloured.
  run.range = kit::TextRange{kit::utf16Length(lead), kit::utf16Length(hotline)};
  run.color = kHotline;
  noticeLabel_->setStyledText(lead + hotline, {run});
  noticeLabel_->sizeToFit();
  // Takes the notice's fitted frame and is added before the label, so it lies under it.
  auto noticeButton = std::make_shared<kit::Button>(noticeLabel_->frame());
  noticeButton->setBackgroundColor(kit::Color::clear());
  // The buttons and the alerts this screen owns keep these closures, so each one holds the screen
  // weakly.
  std::weak_ptr<UploadCardViewController> weak = self();
  noticeButton->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickInfoButton();
  });

  const double cardWidth = width - 40;
  // A 375-point screen gives cards 335 wide and about 210.6 high.
  const double cardHeight = cardWidth * 0.6285714285714286;
  frontBtn_ = UploadCardButton::create(kit::Rect(20, noticeLabel_->frame().maxY() + 5, cardWidth, cardHeight));
  // Tag 1 is the front and 2 the back. getUCBtn, requestOf and the request's cardFace all rely on
  // these tags.
  frontBtn_->setCardTag(1);
  backBtn_ = UploadCardButton::create(kit::Rect(20, frontBtn_->frame().maxY() + 10, cardWidth, cardHeight));
  backBtn_->setCardTag(2);
  for (const auto& button : {frontBtn_, backBtn_}) {
    button->setBackgroundColor(kit::Color::clear());
    button->setClipsToBounds(true);
    button->setCornerRadius(2);
    button->setBorderWidth(1);
    button->setBorderColor(kGrey);
    button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control& control) {
      if (auto s = weak.lock()) s->selectOperation(static_cast<UploadCardButton&>(control));
    });
    button->tapFailureBlock = [weak](UploadCardButton& side) {
      if (auto s = weak.lock()) s->retrySide(side);
    };
    button->tapDelUploadBlock = [weak](UploadCardButton& side) {
      if (auto s = weak.lock()) s->deleteSide(side);
    };
  }

  auto hint = std::make_shared<kit::Label>(kit::Rect(10, backBtn_->frame().maxY() + 5, width - 20, 30));
  hint->setText("图片均小于2M，支持JPG、JEPG、BMP、PNG图片格式");
  hint->setBackgroundColor(kit::Color::clear());
  hint->setTextColor(kGrey);
  hint->setNumberOfLines(0);
  hint->setLineBreakMode(kit::LineBreakMode::WordWrap);
  hint->setFont(kit::Font::system(12));

  submitBtn_ = std::make_shared<kit::Button>(kit::Rect(10, hint->frame().maxY() + 5, width - 20, 38));
  submitBtn_->setTitle(std::string(kSubmitTitle));
  submitBtn_->setTitleColor(kit::Color::white());
  submitBtn_->setBackgroundImage(buttonBackground("my_buy_button_background_normal.png"));
  submitBtn_->setBackgroundImage(buttonBackground("my_buy_button_background_highlight.png"),
                                 kit::controlstate::Highlighted);
  // A disabled button shows faded, as the platform dims a custom button's pictures.
  submitBtn_->setBackgroundImage(buttonBackground("my_buy_button_background_disabled.png"),
                                 kit::controlstate::Disabled);
  submitBtn_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->submitAction();
  });
  // Stays disabled until a successful result finds both sides marked as succeeded.
  submitBtn_->setEnabled(false);

  scrollView_->addSubview(noticeButton);
  scrollView_->addSubview(noticeLabel_);
  scrollView_->addSubview(frontBtn_);
  scrollView_->addSubview(backBtn_);
  scrollView_->addSubview(hint);
  scrollView_->addSubview(submitBtn_);
  view()->addSubview(scrollView_);
  bringNavigationBarToFront();
}

void UploadCardViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::LightContent);
  kit::Application::shared().setStatusBarHidden(false, false);
}

// --- Choosing a side ---------------------------------------------------------------------------------------

void UploadCardViewController::selectOperation(UploadCardButton& button) {
  // The check runs before the sheet, so denied camera access also blocks the album.
  if (kit::Camera::shared()->authorizationStatus() == kit::CaptureAccess::Denied) {
    std::make_shared<kit::AlertView>(*this, "提示", kCameraDeniedMessage,
                                     std::weak_ptr<kit::AlertViewDelegate>(), std::string("确定"))
        ->show();
    return;
  }
  // The camera, album and cropper callbacks do not carry the button, so they read the side from
  // cardFace.
  cardFace = button.tag();
  actionSheet_ = std::make_shared<KTActionSheet>(
      *this, "", std::static_pointer_cast<kit::ActionSheetDelegate>(self()), std::string("取消"),
      std::nullopt, std::vector<std::string>{"拍照", "从相册选择"});
  auto* nav = navigationController();
  actionSheet_->showInView(nav ? *nav->view() : *view());
}

void UploadCardViewController::actionSheetWillDismiss(kit::ActionSheet&, int buttonIndex) {
  // Any other index does nothing.
  if (buttonIndex == 0) {
    openCamera();
  } else if (buttonIndex == 1) {
    openAlbum();
  }
}

void UploadCardViewController::openCamera() {
  const std::string title = cardFace == 1 ? "请将二代身份证正面置于此区域\n尝试对齐边缘"
                                          : "请将二代身份证背面置于此区域\n尝试对齐边缘";
  auto camera = std::make_shared<CXCaptureCameraController>(title);
  camera->setDelegate(std::static_pointer_cast<CXCaptureCameraDelegate>(self()));
  presentViewController(camera, true, [] {});
}

void UploadCardViewController::imageCapture(CXCaptureCameraController&, kit::ImagePtr image) {
  (cardFace == 1 ? frontBtn_ : backBtn_)->setCardImage(image);
  uploadImage(image, 0);
  dismissViewController(true);
}

void UploadCardViewController::imageCaptureDidCancel(CXCaptureCameraController&) { dismissViewController(true); }

void UploadCardViewController::openAlbum() {
  // The album uses the default status bar; viewWillAppear brings back the light style.
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::Default);
  imagePicker_ = std::make_shared<kit::ImagePickerController>(kit::PhotoAlbum::shared());
  imagePicker_->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(self()));
  presentViewController(imagePicker_, true);
}

void UploadCardViewController::imagePickerControllerDidCancel(kit::ImagePickerController&) {
  dismissViewController(true);
}

kit::Rect UploadCardViewController::albumCropFrame(kit::Size screen) {
  const double w = screen.width, h = screen.height;
  // On 320 × 480 this gives 210 × 331 at (55, 74.5); on 375 × 667 it gives 295 × 478 at (40,
  // 94.5).
  const kit::Size frame = h < 568 ? kit::Size{w - 110, h - 149} : kit::Size{w - 80, h - 189};
  return kit::Rect((w - frame.width) * 0.5, (h - frame.height) * 0.5, frame.width, frame.height);
}

void UploadCardViewController::imagePickerControllerDidFinishPickingMedia(kit::ImagePickerController&,
                                                                          const kit::ImagePickerInfo& info) {
  // The picker's completion keeps the screen until the cropper is up.
  auto screen = self();
  kit::ImagePtr picked = info.originalImage;
  dismissViewController(true, [screen, picked] {
    // With no picture, the picker just closes.
    if (!picked) return;
    kit::ImagePtr scaled = KTCropperViewController::imageByScalingToMaxSize(picked);
    // imageCropper turns the result back by the same angle negated, so the side's picture keeps
    // its original orientation.
    kit::ImagePtr turned = KTCropperViewController::rotateImage(scaled, 1.5707963267948966);
    auto cropper = std::make_shared<KTCropperViewController>(turned, albumCropFrame(kit::mainScreenSize()), 3);
    cropper->setDelegate(std::static_pointer_cast<KestrovaCropperDelegate>(screen));
    cropper->setCropperState(KTCropperViewController::kCropperAlbum);
    screen->presentViewController(cropper, true);
  });
}

void UploadCardViewController::imageCropper(KTCropperViewController&, kit::ImagePtr image) {
  kit::ImagePtr result = KTCropperViewController::rotateImage(image, -1.5707963267948966);
  (cardFace == 1 ? frontBtn_ : backBtn_)->setCardImage(result);
  uploadImage(result, 0);
  dismissViewController(true);
}

void UploadCardViewController::imageCropperDidCancel(KTCropperViewController&) { dismissViewController(true); }

// --- Uploads -------------------------------------------------------------------------------------------------

const std::shared_ptr<UploadCardButton>& UploadCardViewController::getUCBtn(int side) const {
  // Side 0 means the side in cardFace. Then 1 is the front and any other value the back.
  if (side == 0) side = cardFace;
  return side == 1 ? frontBtn_ : backBtn_;
}

std::shared_ptr<KestrovaUploadRequest>& UploadCardViewController::requestOf(const UploadCardButton& button) {
  // Returns a reference, so uploadImage can store the new request in that side's slot.
  return button.tag() == 1 ? frontUploadRequest_ : backUploadRequest_;
}

kit::Bytes UploadCardViewController::uploadData(const kit::Image& image, const JpegEncoder& encode) {
  kit::Bytes data = encode(image, 1.0);
  // When the first encoding reaches the cap, the picture is encoded once more at the cap-to-size
  // ratio: twice the cap gives quality 0.5.
  if (data.size() >= kMaxUploadBytes) {
    const float quality = static_cast<float>(static_cast<double>(kMaxUploadBytes) / static_cast<double>(data.size()));
    data = encode(image, quality);
  }
  return data;
}

void UploadCardViewController::setJpegEncoderForTesting(JpegEncoder encoder) { encoderOverride() = std::move(encoder); }

void UploadCardViewController::uploadImage(const kit::ImagePtr& image, int side) {
  const auto& button = getUCBtn(side);
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    // Shows the failure state at once, so the cover offers a retry.
    button->showProgress();
    button->hiddProgress(false);
    submitBtn_->setEnabled(false);
    return;
  }
  button->showProgress();
  auto request = std::make_shared<KestrovaUploadRequest>();
  request->cardFace = button->tag() == 1 ? "1" : "2";
  // A null picture leaves imageData unset.
  if (image) request->imageData = uploadData(*image, encode);
  request->progressDelegate = std::static_pointer_cast<UploadProgressReceiver>(button);
  request->delegate = std::static_pointer_cast<KestrovaUploadRequestDelegate>(self());
  requestOf(*button) = request;
  // The button ignores 0; showProgress has already zeroed the bar.
  button->setProgressValue(0);
  request->sendHttpRequest();
}

void UploadCardViewController::retrySide(UploadCardButton& button) {
  // Ignored while the side is uploading. Otherwise the side's previous request is cancelled before
  // sending again.
  if (button.isDoingUpload()) return;
  if (auto& request = requestOf(button)) request->cancel();
  button.showProgress();
  uploadImage(button.cardImage(), button.tag());
}

void UploadCardViewController::deleteSide(UploadCardButton& button) {
  if (auto& request = requestOf(button)) request->cancel();
  // The side loses its success and its picture and shows its placeholder again; with one side
  // missing, submit is disabled.
  button.isSuccess = false;
  button.setCardImage(nullptr);
  button.setCardTag(button.tag());
  submitBtn_->setEnabled(false);
}

void UploadCardViewController::returnByKestrovaUploadRequest(KestrovaUploadRequest& request) {
  // The request's "1" or "2" becomes the side again, so the result reaches the button that sent it
  // whatever cardFace is now.
  const auto& button = getUCBtn(kit::intValueOfText(request.cardFace));
  if (request.successUpload()) {
    button->hiddProgress(true);
    button->img_id = request.imageId();
    // Every success checks both sides, so the later of the two enables submit.
    if (frontBtn_->isSuccess && backBtn_->isSuccess) submitBtn_->setEnabled(true);
  } else {
    button->hiddProgress(false);
    submitBtn_->setEnabled(false);
  }
}

// --- Submitting and leaving --------------------------------------------------------------------------------

void UploadCardViewController::submitAction() {
  // Blocks repeated taps. Only an error releases the guard, so once a submit succeeds this screen
  // cannot submit again.
  if (!submitGuard_.enter()) return;
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<UploadCardViewController> weak = self();
  AccountManager::currentAccountManager().uploadIdCardWithFrontId(
      frontBtn_->img_id.value_or(""), backBtn_->img_id.value_or(""),
      [weak](const std::optional<kit::Error>& error, std::optional<kit::Value>) {
        auto screen = weak.lock();
        if (!screen) return;
        if (error) {
          screen->submitGuard_.release();
          kit::ProgressOverlay::hideAllOn(*screen->view(), true);
          // Closing this alert leaves the user here to submit again; only the success alert ends
          // the flow.
          std::make_shared<KTAlertView>(screen, "提示", error->domain,
                                        std::weak_ptr<kit::AlertViewDelegate>(), std::string("知道了"))
              ->show();
          return;
        }
        // The refresh's error is ignored: the success alert shows whether or not the account info
        // updated.
        AccountManager::currentAccountManager().updateAccountInfo(
            [weak](const std::optional<kit::Error>&, std::shared_ptr<AccountInfoModel>) {
              auto screen = weak.lock();
              if (!screen) return;
              kit::ProgressOverlay::hideAllOn(*screen->view(), true);
              auto alert = std::make_shared<KTAlertView>(
                  screen, "提示", kSuccessMessage, std::static_pointer_cast<kit::AlertViewDelegate>(screen),
                  std::string("我知道了"));
              // alertViewClickedButton recognises the success alert by this tag.
              alert->setTag(kSuccessAlertTag);
              alert->show();
            });
      });
}

void UploadCardViewController::backAction() {
  // Cancel has index 0 and the confirm button index 1.
  std::make_shared<KTAlertView>(*this, "提示", kLeaveMessage,
                                std::static_pointer_cast<kit::AlertViewDelegate>(self()), std::string("取消"),
                                std::vector<std::string>{"确认"})
      ->show();
}

void UploadCardViewController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // Any button on the success alert ends the flow as a success. On the leave alert only confirm
  // cancels. The error alert has no delegate and never arrives here.
  if (alert.tag() == kSuccessAlertTag) {
    delegate->successUploadCard();
  } else if (buttonIndex == 1) {
    delegate->cancelUploadCard();
  }
}

void UploadCardViewController::clickInfoButton() {
  // Dials the same localized number that the notice shows.
  kit::Application::shared().openURL("tel://" + kit::localizedString("more_custom_service_phone_number"));
}

}  // namespace kestrova
