/*
 * Builds and runs a picker screen over a PictureSource. loadView makes either an album grid of the
 * source's photos or a camera viewfinder with cancel and shutter buttons. Button actions hold a
 * weak pointer to the controller and call pickPhoto, takePicture or cancel, which end in finish or
 * cancel. The done_ flag lets the delegate hear at most one outcome. finish passes the original
 * image and, when editing is allowed, its centred square crop, while a notice label reports
 * missing access or an empty album.
 */
#include "kit/ui/ImagePickerController.h"

#include <algorithm>

#include "kit/graphics/ImageTransforms.h"
#include "kit/ui/Font.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

const Color kBarColor = Color::white(0.97);
const Color kTint = Color::hex(0x007aff);
// Points between grid cells and around the grid's edges.
constexpr double kGap = 4;

// A centred label on a clear background, used for the bar title and the notices.
std::shared_ptr<Label> makeLabel(const Rect& frame, const std::string& text, double size, Color color) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setFont(Font::system(size));
  label->setTextColor(color);
  label->setTextAlignment(TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  return label;
}

}  // namespace

ImagePickerController::ImagePickerController(std::shared_ptr<PictureSource> source) : source_(std::move(source)) {}

// Only a camera picker hides the status bar; a null source counts as an album.
bool ImagePickerController::prefersStatusBarHidden() const {
  return source_ && source_->sourceKind() == PictureSource::Kind::Camera;
}

void ImagePickerController::loadView() {
  auto root = std::make_shared<View>(mainScreenBounds());
  setView(root);
  // A null source takes the album path, which shows the empty-album notice.
  if (source_ && source_->sourceKind() == PictureSource::Kind::Camera) {
    buildCamera(*root);
  } else {
    buildAlbum(*root);
  }
}

void ImagePickerController::viewWillAppear(bool) {
  // What the lens sees may have changed since the picker was made.
  if (viewfinder_ && source_) viewfinder_->setImage(source_->viewfinder());
}

void ImagePickerController::buildAlbum(View& root) {
  const Rect bounds = root.bounds();
  const double width = bounds.size.width;
  root.setBackgroundColor(Color::white());

  auto bar = std::make_shared<View>(Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(kBarColor);
  bar->addSubview(makeLabel(Rect(60, 20, width - 120, 44), kAlbumTitle, 17, Color::black()));
  auto cancelButton = std::make_shared<Button>(Rect(width - 64, 20, 56, 44));
  cancelButton->setTitle(std::string(kCancelTitle));
  cancelButton->setTitleColor(kTint);
  // Actions capture a weak pointer, so a button never keeps its controller alive.
  std::weak_ptr<ImagePickerController> weak =
      std::static_pointer_cast<ImagePickerController>(shared_from_this());
  cancelButton->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
    if (auto self = weak.lock()) self->cancel();
  });
  bar->addSubview(cancelButton);
  auto line = std::make_shared<View>(Rect(0, kBarHeight - 0.5, width, 0.5));
  line->setBackgroundColor(Color::white(0.7));
  bar->addSubview(line);

  // Without album access, no grid is built and photos_ stays empty, so pickPhoto ignores every
  // index.
  if (source_ && !source_->isAccessible()) {
    noticeLabel_ = makeLabel(Rect(20, kBarHeight + 120, width - 40, 80), kNoAlbumAccess, 15, Color::white(0.4));
    noticeLabel_->setNumberOfLines(0);
    root.addSubview(noticeLabel_);
    root.addSubview(bar);
    return;
  }

  photos_ = source_ ? source_->photos() : std::vector<ImagePtr>{};
  auto grid = std::make_shared<ScrollView>(Rect(0, kBarHeight, width, bounds.size.height - kBarHeight));
  grid->setBackgroundColor(Color::white());
  // Cell side for kColumns columns with kGap before, between and after them; e.g. width 320 gives
  // (320 − 4×5) / 4 = 75 points.
  const double side = (width - kGap * (kColumns + 1)) / kColumns;
  for (size_t i = 0; i < photos_.size(); ++i) {
    // Photo i goes in column i % kColumns and row i / kColumns; e.g. i = 5 is column 1, row 1, at
    // (83, 83) when the side is 75.
    const double x = kGap + (side + kGap) * static_cast<double>(i % kColumns);
    const double y = kGap + (side + kGap) * static_cast<double>(i / kColumns);
    auto button = std::make_shared<Button>(Rect(x, y, side, side));
    button->setClipsToBounds(true);
    button->setBackgroundColor(Color::white(0.9));
    auto thumbnail = std::make_shared<ImageView>(Rect(0, 0, side, side));
    thumbnail->setContentMode(ContentMode::ScaleAspectFill);
    thumbnail->setClipsToBounds(true);
    thumbnail->setImage(photos_[i]);
    // The thumbnail ignores touches so that taps reach the button beneath it.
    thumbnail->setUserInteractionEnabled(false);
    button->addSubview(thumbnail);
    // The index is captured by value; pickPhoto checks it against photos_, which is read only
    // once, here.
    button->addAction(ControlEvent::TouchUpInside, [weak, i](Control&) {
      if (auto self = weak.lock()) self->pickPhoto(i);
    });
    grid->addSubview(button);
    photoButtons_.push_back(button);
  }
  // Rows rounded up: 9 photos make 3 rows, a content height of 4 + 79×3 = 241 when the side is 75.
  const size_t rows = (photos_.size() + kColumns - 1) / kColumns;
  grid->setContentSize(Size{width, kGap + (side + kGap) * static_cast<double>(rows)});
  root.addSubview(grid);
  if (photos_.empty()) {
    noticeLabel_ = makeLabel(Rect(20, kBarHeight + 120, width - 40, 40), kEmptyAlbum, 15, Color::white(0.4));
    root.addSubview(noticeLabel_);
  }
  // Added last, so the bar draws above the grid and the notice.
  root.addSubview(bar);
}

void ImagePickerController::buildCamera(View& root) {
  const Rect bounds = root.bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  root.setBackgroundColor(Color::black());
  // Height of the bottom strip that holds cancel and shutter; the viewfinder takes the rest.
  constexpr double kControls = 96;

  viewfinder_ = std::make_shared<ImageView>(Rect(0, 0, width, height - kControls));
  viewfinder_->setContentMode(ContentMode::ScaleAspectFill);
  viewfinder_->setClipsToBounds(true);
  viewfinder_->setBackgroundColor(Color::black());
  root.addSubview(viewfinder_);

  std::weak_ptr<ImagePickerController> weak =
      std::static_pointer_cast<ImagePickerController>(shared_from_this());
  auto controls = std::make_shared<View>(Rect(0, height - kControls, width, kControls));
  controls->setBackgroundColor(Color::black());
  auto cancelButton = std::make_shared<Button>(Rect(10, 26, 60, 44));
  cancelButton->setTitle(std::string(kCancelTitle));
  cancelButton->setTitleColor(Color::white());
  cancelButton->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
    if (auto self = weak.lock()) self->cancel();
  });
  controls->addSubview(cancelButton);
  // A 66-point circle centred horizontally; a radius of 33 is half its side.
  auto shutter = std::make_shared<Button>(Rect((width - 66) / 2, 15, 66, 66));
  shutter->setBackgroundColor(Color::white());
  shutter->setCornerRadius(33);
  shutter->setBorderWidth(4);
  shutter->setBorderColor(Color::white(0.6));
  shutter->setTitle(std::string(kShutterTitle));
  shutter->setTitleColor(Color::black());
  shutter->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
    if (auto self = weak.lock()) self->takePicture();
  });
  controls->addSubview(shutter);
  root.addSubview(controls);

  // Made empty and hidden; showNotice fills and reveals it later, e.g. when a shot reports no
  // access.
  noticeLabel_ = makeLabel(Rect(20, (height - kControls) / 2 - 40, width - 40, 80), "", 15, Color::white());
  noticeLabel_->setNumberOfLines(0);
  noticeLabel_->setHidden(true);
  root.addSubview(noticeLabel_);
  if (source_ && !source_->isAccessible()) showNotice(kNoCameraAccess);
}

void ImagePickerController::showNotice(const std::string& text) {
  // An album with access has no notice label, so the call does nothing there.
  if (!noticeLabel_) return;
  noticeLabel_->setText(text);
  noticeLabel_->setHidden(false);
}

void ImagePickerController::pickPhoto(size_t index) {
  // Out-of-range indexes do nothing, and finish ignores any pick after the first outcome.
  if (index >= photos_.size()) return;
  finish(photos_[index]);
}

void ImagePickerController::takePicture() {
  // Nothing happens after an outcome has been reported or without a source.
  if (!source_ || done_) return;
  // Access is checked again at each shot, not only when the view was built.
  if (!source_->isAccessible()) {
    showNotice(kNoCameraAccess);
    return;
  }
  const PictureOutcome outcome = source_->takePicture();
  switch (outcome.kind) {
    case PictureOutcome::Kind::Picture:
      // A Picture with no image does nothing and leaves the picker open.
      if (outcome.image) finish(outcome.image);
      break;
    case PictureOutcome::Kind::NoAccess:
      showNotice(kNoCameraAccess);
      break;
    case PictureOutcome::Kind::Cancelled:
      cancel();
      break;
  }
}

void ImagePickerController::cancel() {
  if (done_) return;
  // Set before the delegate call, so a second tap during or after it is ignored.
  done_ = true;
  // The delegate usually dismisses this screen; keep it alive until the call returns.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::finish(const ImagePtr& picture) {
  // A null picture, or any pick after the first outcome, is ignored.
  if (done_ || !picture) return;
  done_ = true;
  ImagePickerInfo info;
  info.originalImage = picture;
  // The crop is made from the original; with editing off, editedImage stays null.
  if (allowsEditing_) info.editedImage = squareCrop(*picture);
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidFinishPickingMedia(*this, info);
}

ImagePtr ImagePickerController::squareCrop(const Image& image) {
  // An empty image gives no crop.
  if (image.isEmpty()) return nullptr;
  const int side = std::min(image.pixelWidth(), image.pixelHeight());
  // Largest centred square in pixels; e.g. 4000×3000 gives side 3000 at x = 500, y = 0.
  Image square = cropped(image, Rect((image.pixelWidth() - side) / 2, (image.pixelHeight() - side) / 2, side, side));
  // The crop is measured in pixels, so scale 1 makes one point per pixel whatever the source
  // image's scale.
  square.setScale(1.0);
  return std::make_shared<const Image>(std::move(square));
}

}  // namespace kit
