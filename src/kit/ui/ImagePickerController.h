#pragma once
// The picture picker a screen presents to get one photo: from the photo album (a grid of the
// album's photos to tap) or from the camera (a viewfinder with a shutter). Where the pictures come
// from is a PictureSource handed in at creation (the device's camera and album stand-ins). Like
// every presented picker it never dismisses itself: its delegate hears the pick or the cancel and
// dismisses it.

#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

namespace kit {

// What one shot of a camera gives.
struct PictureOutcome {
  enum class Kind { Picture, NoAccess, Cancelled };
  Kind kind = Kind::Cancelled;
  ImagePtr image;  // set for Picture
};

// A supplier of pictures: a camera (shots through a viewfinder) or an album (a list of photos).
class PictureSource {
 public:
  enum class Kind { Camera, PhotoLibrary };
  virtual ~PictureSource() = default;
  virtual Kind sourceKind() const = 0;
  // The user let the app use it.
  virtual bool isAccessible() const = 0;
  // The album's photos (empty for a camera).
  virtual std::vector<ImagePtr> photos() { return {}; }
  // What the lens sees now (none for an album).
  virtual ImagePtr viewfinder() { return nullptr; }
  // Takes a picture (a camera only).
  virtual PictureOutcome takePicture() { return {}; }
};

class ImagePickerController;

struct ImagePickerInfo {
  ImagePtr originalImage;
  ImagePtr editedImage;  // set when editing is allowed: the square the user kept
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                          const ImagePickerInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public ViewController {
 public:
  explicit ImagePickerController(std::shared_ptr<PictureSource> source);
  std::string className() const override { return "ImagePickerController"; }

  PictureSource::Kind sourceType() const { return source_->sourceKind(); }
  const std::shared_ptr<PictureSource>& source() const { return source_; }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

  // The user's steps, as the picker's buttons run them.
  void pickPhoto(size_t index);  // album
  void takePicture();            // camera shutter
  void cancel();

  // The album's thumbnails (album only), in order.
  const std::vector<std::shared_ptr<Button>>& photoButtons() const { return photoButtons_; }
  const std::shared_ptr<Label>& noticeLabel() const { return noticeLabel_; }

  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kShutterTitle = "拍照";
  static constexpr const char* kAlbumTitle = "照片";
  static constexpr const char* kNoAlbumAccess = "此应用没有权限访问您的照片。您可以在“设置-隐私-照片”中启用访问。";
  static constexpr const char* kNoCameraAccess = "此应用没有权限使用相机。您可以在“设置-隐私-相机”中启用访问。";
  static constexpr const char* kEmptyAlbum = "没有照片";
  static constexpr double kBarHeight = 64;
  static constexpr int kColumns = 4;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const override;

  // The square middle of an image (the part an editing picker keeps), at scale 1.
  static ImagePtr squareCrop(const Image& image);

 private:
  void buildAlbum(View& root);
  void buildCamera(View& root);
  void finish(const ImagePtr& picture);
  void showNotice(const std::string& text);

  std::shared_ptr<PictureSource> source_;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  bool allowsEditing_ = false;
  bool done_ = false;
  std::vector<ImagePtr> photos_;
  std::vector<std::shared_ptr<Button>> photoButtons_;
  std::shared_ptr<ImageView> viewfinder_;
  std::shared_ptr<Label> noticeLabel_;
};

}  // namespace kit
