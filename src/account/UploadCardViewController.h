#pragma once
// The ID-card upload: photos of both sides, each taken with the ID-card camera or picked from the
// album and cropped, each uploaded at once with its progress on its side's card; "确认提交" then
// applies for the real-name audit with the two image ids. The opener is the delegate and leaves
// the screen when it hears the outcome.

#include <functional>
#include <memory>
#include <string>

#include "account/CXCaptureCameraController.h"
#include "account/KTCropperViewController.h"
#include "account/UploadCardButton.h"
#include "api/AccountRequests.h"
#include "base/BaseViewController.h"
#include "kit/foundation/Bytes.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class UploadCardDelegate {
 public:
  virtual ~UploadCardDelegate() = default;
  // The audit was applied for and the user closed the confirmation.
  virtual void successUploadCard() = 0;
  // The user confirmed leaving without submitting.
  virtual void cancelUploadCard() = 0;
};

class UploadCardViewController : public BaseViewController,
                                 public KestrovaCropperDelegate,
                                 public CXCaptureCameraDelegate,
                                 public KestrovaUploadRequestDelegate,
                                 public kit::ActionSheetDelegate,
                                 public kit::ImagePickerControllerDelegate,
                                 public kit::AlertViewDelegate {
 public:
  static constexpr int kSuccessAlertTag = 549600;
  // JPEG data this large or larger is encoded once more at a quality that aims below it.
  static constexpr size_t kMaxUploadBytes = 2097152;
  static constexpr const char* kTitle = "上传身份证";
  static constexpr const char* kSubmitTitle = "确认提交";
  static constexpr const char* kSuccessMessage =
      "身份证上传成功，预计3个工作日后结束审核。您可以到理财产品详情页查看进度。";
  static constexpr const char* kLeaveMessage = "还未完成上传身份证，确认退出？";
  static constexpr const char* kCameraDeniedMessage = "请在设备的“设置-隐私-相机”中允许访问相机。";

  ~UploadCardViewController() override;
  std::string className() const override { return "UploadCardViewController"; }

  void setDelegate(std::weak_ptr<UploadCardDelegate> delegate) { delegate_ = std::move(delegate); }
  int cardFace = 1;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void backAction() override;

  void submitAction();
  void selectOperation(UploadCardButton& button);
  void clickInfoButton();
  // 0 stands for the current side; 1 the front, anything else the back.
  const std::shared_ptr<UploadCardButton>& getUCBtn(int side) const;
  void uploadImage(const kit::ImagePtr& image, int side);

  // The JPEG sent for a picture: quality 1, and once more at 2097152 ÷ its length when that is
  // 2097152 bytes or more (the second result whatever its size).
  using JpegEncoder = std::function<kit::Bytes(const kit::Image& image, double quality)>;
  static kit::Bytes uploadData(const kit::Image& image, const JpegEncoder& encode);
  // Tests replace the encoder; empty restores the real one.
  static void setJpegEncoderForTesting(JpegEncoder encoder);

  // --- Answers.
  void returnByKestrovaUploadRequest(KestrovaUploadRequest& request) override;
  void actionSheetWillDismiss(kit::ActionSheet& sheet, int buttonIndex) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;
  void imagePickerControllerDidFinishPickingMedia(kit::ImagePickerController& picker,
                                                  const kit::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
  void imageCropper(KTCropperViewController& cropper, kit::ImagePtr image) override;
  void imageCropperDidCancel(KTCropperViewController& cropper) override;
  void imageCapture(CXCaptureCameraController& camera, kit::ImagePtr image) override;
  void imageCaptureDidCancel(CXCaptureCameraController& camera) override;

  // The crop frame of an album picture for a screen size.
  static kit::Rect albumCropFrame(kit::Size screen);

  const std::shared_ptr<UploadCardButton>& frontBtn() const { return frontBtn_; }
  const std::shared_ptr<UploadCardButton>& backBtn() const { return backBtn_; }
  const std::shared_ptr<kit::Button>& submitBtn() const { return submitBtn_; }
  const std::shared_ptr<KestrovaUploadRequest>& frontUploadRequest() const { return frontUploadRequest_; }
  const std::shared_ptr<KestrovaUploadRequest>& backUploadRequest() const { return backUploadRequest_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<kit::Label>& noticeLabel() const { return noticeLabel_; }

 private:
  std::shared_ptr<UploadCardViewController> self();
  void retrySide(UploadCardButton& button);
  void deleteSide(UploadCardButton& button);
  std::shared_ptr<KestrovaUploadRequest>& requestOf(const UploadCardButton& button);
  void openCamera();
  void openAlbum();

  std::weak_ptr<UploadCardDelegate> delegate_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::Label> noticeLabel_;
  std::shared_ptr<UploadCardButton> frontBtn_;
  std::shared_ptr<UploadCardButton> backBtn_;
  std::shared_ptr<kit::Button> submitBtn_;
  std::shared_ptr<kit::ImagePickerController> imagePicker_;
  std::shared_ptr<KestrovaUploadRequest> frontUploadRequest_;
  std::shared_ptr<KestrovaUploadRequest> backUploadRequest_;
  std::shared_ptr<kit::ActionSheet> actionSheet_;
  // The two photos are submitted once; after a success the flow ends, so the guard stays shut.
  kit::TapGuard submitGuard_;
};

}  // namespace kestrova
