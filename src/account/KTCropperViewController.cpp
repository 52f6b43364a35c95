/*
 * Lets the user frame a picture inside a fixed crop rectangle and hands the cut-out piece to a
 * delegate. Album pictures start fitted to cover the crop box and can be pinched, panned and
 * rotated; other pictures start full screen with no gestures. Gestures change the image view's
 * transform live. When a pinch or pan ends, the frame is corrected for size and for edges left
 * inside the crop box, animated into place and recorded in latestFrame_. Confirm turns the
 * original by the current angle and cuts out the part under the crop box, located through
 * latestFrame_'s bounding box.
 */
#include "account/KTCropperViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/graphics/ImageTransforms.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

constexpr double kPi = std::numbers::pi;
// The shorter side, in points, that imageByScalingToMaxSize gives a picture whose pixel width is
// at least this.
constexpr int kMaxSide = 640;

// Casts the controller's shared pointer back to this class so gesture and button handlers can hold
// a weak reference; the controller must already be owned by a shared_ptr.
std::shared_ptr<KTCropperViewController> selfOf(kit::ViewController& controller) {
  return std::static_pointer_cast<KTCropperViewController>(controller.shared_from_this());
}

// The number of quarter turns `angle` is, when it is one (within rounding).
std::optional<int> quarterTurns(double angle) {
  const double turns = angle / (kPi / 2);
  const double whole = std::round(turns);
  // Example: an angle of π gives turns 2.0 and returns 2; 0.5 radians gives about 0.318, which is
  // not whole, so nothing is returned.
  if (std::abs(turns - whole) > 1e-9) return std::nullopt;
  return static_cast<int>(whole);
}

// Redraws a picture whose scale is not 1 so that one pixel equals one point, keeping its point
// size; a 100×50-point picture at scale 2 (200×100 pixels) becomes 100×50 pixels. The pixel-based
// cropping and rotation below depend on this.
kit::Image atScaleOne(const kit::Image& image) {
  if (image.scale() == 1.0) return image;
  const kit::Size points = image.size();
  return kit::resized(image, static_cast<int>(std::lround(points.width)), static_cast<int>(std::lround(points.height)),
                      1.0);
}

}  // namespace

// The limit ratio is kept as a double because it multiplies the starting frame to give
// largeFrame_, the largest size a pinch may settle at.
KTCropperViewController::KTCropperViewController(kit::ImagePtr image, const kit::Rect& cropFrame, int limitScaleRatio)
    : originalImage_(std::move(image)), cropFrame_(cropFrame), limitRatio_(static_cast<double>(limitScaleRatio)) {}

// initView runs first so the buttons, added last, sit above the picture and the dimming bands.
void KTCropperViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::black());
  initView();
  initControlBtn();
}

// Hides the status bar, without animation, each time the screen appears.
void KTCropperViewController::viewWillAppear(bool) { kit::Application::shared().setStatusBarHidden(true, false); }

void KTCropperViewController::initView() {
  currentAngel_ = 0;
  const kit::Rect screen = kit::mainScreenBounds();
  // This starting frame is replaced below by oldFrame_ once the picture's fit is known.
  showImgView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, screen.size.width, 480));
  showImgView_->setMultipleTouchEnabled(true);
  showImgView_->setUserInteractionEnabled(true);
  showImgView_->setImage(originalImage_);

  // An album picture is fitted to cover the crop box, with its centre on the box's centre; a
  // missing or empty picture falls through to the full-screen case.
  if (cropperState_ == kCropperAlbum && originalImage_ && !originalImage_->isEmpty()) {
    const kit::Size image = originalImage_->size();
    const kit::Rect& crop = cropFrame_;
    // Example: a 400×200 picture (ratio 2) in a 300×200 crop box at (10,50) (ratio 1.5) is the
    // wider one, so it gets height 200 and width 400, at x = 10 + (300 − 400) / 2 = −40, giving
    // (−40,50,400,200).
    if (image.width / image.height > crop.size.width / crop.size.height) {
      const double height = crop.size.height;
      const double width = image.width * crop.size.height / image.height;
      oldFrame_ = kit::Rect(crop.origin.x + (crop.size.width - width) / 2, crop.origin.y, width, height);
    } else {
      const double width = crop.size.width;
      const double height = image.height * crop.size.width / image.width;
      oldFrame_ = kit::Rect(crop.origin.x, crop.origin.y + (crop.size.height - height) / 2, width, height);
    }
  } else {
    // A camera picture shows full screen, exactly as it was framed in the preview.
    oldFrame_ = screen;
  }
  latestFrame_ = oldFrame_;
  showImgView_->setFrame(oldFrame_);
  // Example: a limit ratio of 3 on a 400×200 starting frame lets a pinch settle at up to 1200×600.
  largeFrame_ = kit::Rect(0, 0, limitRatio_ * oldFrame_.size.width, limitRatio_ * oldFrame_.size.height);

  if (cropperState_ == kCropperAlbum) {
    std::weak_ptr<KTCropperViewController> weak = selfOf(*this);
    // The handlers hold the controller weakly, so gestures attached to its view do not keep it
    // alive. Each handler resets its recognizer's scale, translation or rotation, so the next
    // callback delivers only the change since the last one; pinchView, panView and rotateView
    // accumulate these changes.
    auto pinch = std::make_shared<kit::PinchGesture>([weak](kit::GestureRecognizer& r) {
      auto self = weak.lock();
      auto& gesture = static_cast<kit::PinchGesture&>(r);
      if (!self) return;
      self->pinchView(gesture.scale(), gesture.state());
      gesture.setScale(1);
    });
    view()->addGestureRecognizer(pinch);
    auto pan = std::make_shared<kit::PanGesture>([weak](kit::GestureRecognizer& r) {
      auto self = weak.lock();
      auto& gesture = static_cast<kit::PanGesture&>(r);
      if (!self) return;
      const kit::View* superview = self->showImgView_->superview();
      self->panView(gesture.translationIn(superview), gesture.state());
      gesture.setTranslation(kit::Point{0, 0}, superview);
    });
    // One finger only, so a two-finger pinch or rotation does not also move the picture.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    view()->addGestureRecognizer(pan);
    auto rotation = std::make_shared<kit::RotationGesture>([weak](kit::GestureRecognizer& r) {
      auto self = weak.lock();
      auto& gesture = static_cast<kit::RotationGesture&>(r);
      if (!self) return;
      self->rotateView(gesture.rotation(), gesture.state());
      gesture.setRotation(0);
    });
    view()->addGestureRecognizer(rotation);
  }

  // Stacking order: the picture, then the dimming bands over it, then the thin border of the crop
  // box. The last two take no touches, so gestures still reach the controller's view.
  view()->addSubview(showImgView_);
  overlayView_ = std::make_shared<kit::View>(view()->bounds());
  overlayView_->setUserInteractionEnabled(false);
  overlayView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  view()->addSubview(overlayView_);
  ratioView_ = std::make_shared<kit::View>(cropFrame_);
  ratioView_->setBorderColor(kit::Color::black());
  ratioView_->setBorderWidth(0.6);
  ratioView_->setUserInteractionEnabled(false);
  view()->addSubview(ratioView_);
  overlayClipping();
}

// The overlay dims everything but the crop rectangle: four dark bands around it.
void KTCropperViewController::overlayClipping() {
  const kit::Rect bounds = overlayView_->bounds();
  const kit::Rect& crop = cropFrame_;
  // The left and right bands run the full height, while the top and bottom bands span only the
  // crop width, so the four never overlap. Example: bounds 320×480 with crop (10,100,300,200) give
  // left (0,0,10,480), right (310,0,10,480), top (10,0,300,100) and bottom (10,300,300,180).
  const kit::Rect bands[] = {
      kit::Rect(0, 0, crop.origin.x, bounds.size.height),
      kit::Rect(crop.maxX(), 0, bounds.size.width - crop.maxX(), bounds.size.height),
      kit::Rect(crop.origin.x, 0, crop.size.width, crop.origin.y),
      kit::Rect(crop.origin.x, crop.maxY(), crop.size.width, bounds.size.height - crop.maxY()),
  };
  for (const auto& band : bands) {
    auto shade = std::make_shared<kit::View>(band);
    shade->setBackgroundColor(kit::Color::black());
    shade->setAlpha(0.8);
    shade->setUserInteractionEnabled(false);
    overlayView_->addSubview(shade);
  }
}

void KTCropperViewController::initControlBtn() {
  std::weak_ptr<KTCropperViewController> weak = selfOf(*this);
  // Every button is clear, has white 18-point text and is rotated a quarter turn; its action
  // captures the controller weakly.
  auto make = [](const kit::Rect& frame, const std::string& title, kit::HorizontalAlignment alignment) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setBackgroundColor(kit::Color::clear());
    button->setTitle(title);
    button->setTitleColor(kit::Color::white());
    button->titleLabel()->setFont(kit::Font::system(18));
    button->setContentHorizontalAlignment(alignment);
    button->setTransform(kit::Transform::rotate(kPi / 2));
    return button;
  };
  // The left button reads as cancel for an album picture and as retake otherwise; both call
  // cancel, and what follows is up to the delegate.
  leftButton_ = make(kit::Rect(-20, 30, 80, 44), cropperState_ == kCropperAlbum ? kCancelTitle : kRetakeTitle,
                     kit::HorizontalAlignment::Left);
  leftButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->cancel();
  });
  view()->addSubview(leftButton_);
  // Placed 70 points above the bottom of the view, so on a 480-point-tall view its frame starts at
  // y 410.
  rightButton_ = make(kit::Rect(-20, view()->bounds().size.height - 70, 80, 44), kConfirmTitle,
                      kit::HorizontalAlignment::Right);
  rightButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->confirm();
  });
  view()->addSubview(rightButton_);
}

void KTCropperViewController::cancel() {
  // keep holds the controller for the length of the delegate call, even if the delegate drops its
  // last reference during it.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->imageCropperDidCancel(*this);
}

void KTCropperViewController::confirm() {
  auto keep = shared_from_this();
  // Nothing happens when the delegate is gone; when the cut fails, getSubImage hands the delegate
  // null.
  if (auto delegate = delegate_.lock()) delegate->imageCropper(*this, getSubImage());
}

// --- Geometry of the picture ---------------------------------------------------------------------------

kit::Rect KTCropperViewController::unturnedImageFrame() const {
  // The picture's frame as if unrotated: the view's bounds size times scale_, around its centre;
  // before the view exists, the last settled frame is returned. Example: bounds 400×200, scale_
  // 1.5 and centre (160,150) give 600×300 at (−140,0).
  if (!showImgView_) return latestFrame_;
  const kit::Point c = showImgView_->center();
  const kit::Size size = showImgView_->bounds().size;
  const double w = size.width * scale_, h = size.height * scale_;
  return kit::Rect(c.x - w / 2, c.y - h / 2, w, h);
}

kit::Rect KTCropperViewController::boundingBox(const kit::Rect& rect, double angle) {
  // The axis-aligned box around rect turned by angle about its centre. Example: a 400×200 rect at
  // a quarter turn has cos 0 and sin 1, so it gives a 200×400 box with the same centre.
  const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
  const double w = rect.size.width * c + rect.size.height * s;
  const double h = rect.size.width * s + rect.size.height * c;
  return kit::Rect(rect.midX() - w / 2, rect.midY() - h / 2, w, h);
}

void KTCropperViewController::placeImage(const kit::Rect& frame) {
  // The transform is cleared before the frame is set, so the frame applies to the untransformed
  // view. The rotation is then put back at scale 1, since the size is now held by the frame
  // itself.
  scale_ = 1;
  showImgView_->setTransform(kit::Transform::identity());
  showImgView_->setFrame(frame);
  showImgView_->setTransform(kit::Transform::rotate(currentAngel_));
}

void KTCropperViewController::settle(const kit::Rect& frame) {
  std::weak_ptr<KTCropperViewController> weak = selfOf(*this);
  // Animates to the corrected frame and records it as latestFrame_, which getSubImage crops from;
  // a controller already released skips the update.
  kit::View::animate(kBoundceDuration, [weak, frame] {
    auto self = weak.lock();
    if (!self) return;
    self->placeImage(frame);
    self->latestFrame_ = frame;
  });
}

void KTCropperViewController::pinchView(double scale, kit::GestureState state) {
  if (!showImgView_) return;
  if (state == kit::GestureState::Began || state == kit::GestureState::Changed) {
    // scale_ accumulates the per-callback factors; for example, two callbacks of 1.1 give 1.21.
    scale_ *= scale;
    showImgView_->setTransform(kit::Transform{scale_, scale_, currentAngel_, 0, 0});
  } else if (state == kit::GestureState::Ended) {
    // On release the size is corrected first, then the turned box is pushed back so it covers the
    // crop box.
    const kit::Rect scaled = handleScaleOverflow(unturnedImageFrame());
    const kit::Rect box = boundingBox(scaled, currentAngel_);
    settle(handleBorderOverflow(box, scaled));
  }
}

void KTCropperViewController::panView(kit::Point translation, kit::GestureState state) {
  if (!showImgView_) return;
  if (state == kit::GestureState::Began || state == kit::GestureState::Changed) {
    // The further the picture's centre is from the crop centre, the slower it follows the finger.
    const double cx = cropFrame_.midX(), cy = cropFrame_.midY();
    const double s = unturnedImageFrame().size.width / cropFrame_.size.width;
    const kit::Point centre = showImgView_->center();
    // Example: with the crop centre at x 160 and the picture as wide as the crop (s = 1), a
    // picture centred at 160 follows the finger fully; 80 points off it moves at half speed (1 −
    // 80/160), and 160 points off it does not move.
    const double ax = 1 - std::abs(cx - centre.x) / (cx * s);
    const double ay = 1 - std::abs(cy - centre.y) / (cy * s);
    showImgView_->setCenter(kit::Point{centre.x + translation.x * ax, centre.y + translation.y * ay});
  } else if (state == kit::GestureState::Ended) {
    // A pan does not change the size, so only the edges are corrected on release.
    const kit::Rect frame = unturnedImageFrame();
    settle(handleBorderOverflow(boundingBox(frame, currentAngel_), frame));
  }
}

void KTCropperViewController::rotateView(double rotation, kit::GestureState state) {
  if (!showImgView_) return;
  if (state == kit::GestureState::Began || state == kit::GestureState::Changed) {
    // Rotation is not corrected on release: the angle stays where the fingers left it, and later
    // pinches, pans and the final cut all use it.
    currentAngel_ += rotation;
    showImgView_->setTransform(kit::Transform{scale_, scale_, currentAngel_, 0, 0});
  }
}

kit::Rect KTCropperViewController::handleScaleOverflow(const kit::Rect& frame) const {
  // Chooses the size a pinch settles at, centred where the picture is. Nearer 0 or π, a picture
  // smaller than the crop box on either side goes back to its starting size. Nearer a quarter
  // turn, its sides are compared crosswise with the crop box and, when too small, it is refitted
  // so its turned shape covers the box. A width above largeFrame_'s takes largeFrame_'s size.
  kit::Size size = frame.size;
  const double e = std::fmod(std::abs(currentAngel_), kPi);
  const kit::Size crop = cropFrame_.size;
  // Example: an angle of 3.5 radians gives e ≈ 0.36, under π/4 ≈ 0.785, so the picture is treated
  // as upright.
  if (e < kPi / 4 || e > 3 * kPi / 4) {
    if (size.width < crop.width || size.height < crop.height) size = oldFrame_.size;
  } else if (size.width < crop.height || size.height < crop.width) {
    const kit::Size image = originalImage_ ? originalImage_->size() : kit::Size{1, 1};
    if (image.height / image.width > crop.width / crop.height) {
      size = kit::Size{crop.height, image.height * crop.height / image.width};
    } else {
      size = kit::Size{image.width * crop.width / image.height, crop.width};
    }
  }
  if (size.width > largeFrame_.size.width) size = largeFrame_.size;
  return kit::Rect(frame.midX() - size.width / 2, frame.midY() - size.height / 2, size.width, size.height);
}

kit::Rect KTCropperViewController::handleBorderOverflow(kit::Rect box, const kit::Rect& recordFrame) const {
  const kit::Rect original = box;
  const kit::Rect& crop = cropFrame_;
  // Left and top edges are pulled in first, then right and bottom, so when the box is narrower or
  // shorter than the crop box the right or bottom edge wins.
  if (box.origin.x > crop.origin.x) box.origin.x = crop.origin.x;
  if (box.maxX() < crop.maxX()) box.origin.x = crop.maxX() - box.size.width;
  if (box.origin.y > crop.origin.y) box.origin.y = crop.origin.y;
  if (box.maxY() < crop.maxY()) box.origin.y = crop.maxY() - box.size.height;
  const kit::Rect current = unturnedImageFrame();
  // A landscape picture whose box is no taller than the crop box is centred on it vertically.
  if (current.size.width > current.size.height && box.size.height <= crop.size.height) {
    box.origin.y = crop.origin.y + (crop.size.height - box.size.height) / 2;
  }
  const double d = std::fmod(std::abs(currentAngel_), kPi / 2);
  // d lies in [0, π/2); frames are kept unchanged unless d is within 3π/64 (about 4.2 degrees) of
  // a whole quarter turn, or when nothing moved. Otherwise the shifted box is turned back by the
  // angle, and its origin is used with the unturned size.
  if (std::abs(d - kPi / 4) < 13 * kPi / 64 || box == original) return recordFrame;
  const kit::Rect turned = boundingBox(box, -currentAngel_);
  return kit::Rect(turned.origin, recordFrame.size);
}

kit::ImagePtr KTCropperViewController::getSubImage() const {
  // Screen points per pixel k comes from the settled frame's bounding box over the turned picture;
  // the crop box, offset from that box and divided by k, gives the pixel rectangle. Example: a box
  // at (−40,50), 400 wide, over an 800-pixel-wide picture gives k 0.5, so a 300×200 crop box at
  // (10,50) cuts (100,0,600,400).
  const kit::ImagePtr turned = rotateImage(originalImage_, currentAngel_);
  if (!turned || turned->isEmpty()) return nullptr;
  const kit::Rect shown = boundingBox(latestFrame_, currentAngel_);
  const double k = shown.size.width / turned->pixelWidth();
  // A k of zero or below gives null instead of a division by it.
  if (k <= 0) return nullptr;
  const kit::Rect part(std::lround((cropFrame_.origin.x - shown.origin.x) / k),
                       std::lround((cropFrame_.origin.y - shown.origin.y) / k),
                       std::lround(cropFrame_.size.width / k), std::lround(cropFrame_.size.height / k));
  kit::Image piece = kit::cropped(*turned, part);
  if (piece.isEmpty()) return nullptr;
  piece.setScale(1.0);
  return std::make_shared<const kit::Image>(std::move(piece));
}

// --- Image operations --------------------------------------------------------------------------------

kit::ImagePtr KTCropperViewController::imageByScalingToMaxSize(const kit::ImagePtr& image) {
  // Null, and pictures narrower than kMaxSide pixels, come back unchanged. Otherwise the shorter
  // side, in points, is set to kMaxSide and the other scaled to keep the shape; for example,
  // 1280×960 points gives 853.3×640.
  if (!image || image->pixelWidth() < kMaxSide) return image;
  const kit::Size size = image->size();
  kit::Size target;
  if (size.width > size.height) {
    target = kit::Size{size.width * kMaxSide / size.height, static_cast<double>(kMaxSide)};
  } else {
    target = kit::Size{static_cast<double>(kMaxSide), size.height * kMaxSide / size.width};
  }
  return imageByScalingAndCroppingForSourceImage(*image, target);
}

// Scales the picture so it fills the target and cuts the overflow evenly from both sides, at scale
// 1. Example: 1000×500 pixels into 640×640 gives factor max(0.64, 1.28) = 1.28 and part 500×500 at
// (250,0), which is then resized to 640×640.
kit::ImagePtr KTCropperViewController::imageByScalingAndCroppingForSourceImage(const kit::Image& image, kit::Size size) {
  const int targetWidth = static_cast<int>(std::lround(size.width));
  const int targetHeight = static_cast<int>(std::lround(size.height));
  // Empty pictures, and targets whose sides round to zero or less, give null.
  if (image.isEmpty() || targetWidth <= 0 || targetHeight <= 0) return nullptr;
  const kit::Image source = atScaleOne(image);
  const double width = source.pixelWidth(), height = source.pixelHeight();
  // A source already at the target size is returned without resizing.
  if (width == size.width && height == size.height) return std::make_shared<const kit::Image>(source);
  const double factor = std::max(size.width / width, size.height / height);
  // The part of the source that fills the target once scaled, from its middle.
  const double partWidth = size.width / factor, partHeight = size.height / factor;
  const kit::Rect part((width - partWidth) / 2, (height - partHeight) / 2, partWidth, partHeight);
  kit::Image piece = kit::cropped(source, kit::Rect(std::floor(part.origin.x), std::floor(part.origin.y),
                                                    std::lround(part.size.width), std::lround(part.size.height)));
  return std::make_shared<const kit::Image>(kit::resized(piece, targetWidth, targetHeight, 1.0));
}

kit::ImagePtr KTCropperViewController::rotateImage(const kit::ImagePtr& image, double angle) {
  // Null or empty pictures come back unchanged. Whole quarter turns use the exact quarter-turn
  // rotation, and other angles use the general rotation in degrees; for example, −π/2 becomes −1
  // quarter turn. A turned result is set to scale 1.
  if (!image || image->isEmpty()) return image;
  const kit::Image source = atScaleOne(*image);
  kit::Image turned = [&] {
    if (auto turns = quarterTurns(angle)) return kit::rotatedQuarterTurns(source, *turns);
    return kit::rotated(source, angle * 180.0 / kPi);
  }();
  turned.setScale(1.0);
  return std::make_shared<const kit::Image>(std::move(turned));
}

}  // namespace kestrova
