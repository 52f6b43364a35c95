#pragma once
// One side of the ID card on the upload screen: a placeholder until a picture is chosen, then the
// picture with its upload's progress, a failure cover that retries on tap, or a badge saying the
// side is uploaded. It receives the upload's progress and keeps the side's image id; the screen
// moves it between its states and fills its two blocks.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/AccountRequests.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressView.h"

namespace kestrova {

// The "uploaded" badge: white text in the default font over the dotted dark pattern of
// "black_dian.png", drawn here when the picture is not packaged.
class UploadFinishBadge : public kit::View {
 public:
  UploadFinishBadge(const kit::Rect& frame, const std::string& text);
  std::string className() const override { return "UploadFinishBadge"; }
  const std::shared_ptr<kit::Label>& label() const { return label_; }
  // One tile of the pattern.
  static const kit::Image& patternImage();
  void draw(kit::GraphicsContext& context) override;

 private:
  std::shared_ptr<kit::Label> label_;
};

class UploadCardButton : public kit::Button, public UploadProgressReceiver {
 public:
  using Block = std::function<void(UploadCardButton& button)>;

  // Make it with create(): the cover's tap holds the button weakly.
  static std::shared_ptr<UploadCardButton> create(const kit::Rect& frame);
  struct Token {
    explicit Token() = default;
  };
  UploadCardButton(Token, const kit::Rect& frame);
  std::string className() const override { return "UploadCardButton"; }

  const kit::ImagePtr& cardImage() const { return cardImage_; }
  void setCardImage(kit::ImagePtr image);
  Block tapFailureBlock;
  Block tapDelUploadBlock;
  bool isSuccess = false;
  std::optional<std::string> img_id;
  bool isDoingUpload() const { return isDoingUpload_; }

  // Shows the placeholder of the side while there is no picture.
  void setCardTag(int tag);
  void showProgress();
  // Leaves the uploading state: YES after a successful upload, NO after a failure.
  void hiddProgress(bool success);
  void setProgressValue(float value);
  void setProgress(float fraction) override { setProgressValue(fraction); }

  // The cover's tap and the delete cross.
  void failureTap();
  void delIcoAction();

  const std::shared_ptr<kit::ImageView>& cardIView() const { return cardIView_; }
  const std::shared_ptr<kit::View>& backView() const { return backView_; }
  const std::shared_ptr<kit::Label>& labl() const { return labl_; }
  const std::shared_ptr<kit::Label>& progressLabl() const { return progressLabl_; }
  const std::shared_ptr<kit::ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<kit::ImageView>& errorIView() const { return errorIView_; }
  const std::shared_ptr<kit::Label>& failureLabl() const { return failureLabl_; }
  const std::shared_ptr<kit::ImageView>& notCardIView() const { return notCardIView_; }
  const std::shared_ptr<kit::Label>& notCardLabl() const { return notCardLabl_; }
  const std::shared_ptr<kit::Button>& delIcoBtn() const { return delIcoBtn_; }
  const std::shared_ptr<UploadFinishBadge>& uplaodFinishLabl() const { return uplaodFinishLabl_; }

  static constexpr const char* kUploadingText = "正在上传";
  static constexpr const char* kFailureText = "上传失败，点击重试";
  static constexpr const char* kFrontPlaceholder = "身份证正面图片";
  static constexpr const char* kBackPlaceholder = "身份证背面图片";
  static constexpr const char* kFinishedText = "上传成功，可重新上传";

 private:
  void build();

  kit::ImagePtr cardImage_;
  bool isDoingUpload_ = false;
  std::shared_ptr<kit::ImageView> cardIView_;
  std::shared_ptr<kit::View> backView_;
  std::shared_ptr<kit::Label> labl_;
  std::shared_ptr<kit::Label> progressLabl_;
  std::shared_ptr<kit::ProgressView> progressView_;
  std::shared_ptr<kit::ImageView> errorIView_;
  std::shared_ptr<kit::Label> failureLabl_;
  std::shared_ptr<kit::ImageView> notCardIView_;
  std::shared_ptr<kit::Label> notCardLabl_;
  std::shared_ptr<kit::Button> delIcoBtn_;
  std::shared_ptr<UploadFinishBadge> uplaodFinishLabl_;
};

}  // namespace kestrova
