/*
 * Shows one ID-card side as a button that holds every state's views at once and switches between
 * states only by hiding and showing them. build lays everything out once, then leaves the button
 * idle. showProgress and hiddProgress move it between uploading, success and failure and keep
 * isDoingUpload_. setProgressValue turns upload fractions into the bar and a percentage. The
 * failure cover's tap and the delete cross settle the button's own state first, then hand the
 * button to the screen's blocks.
 */
#include "account/UploadCardButton.h"

#include <cstdio>

#include "api/CheckNetwork.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/PackagedImage.h"
#include "kit/ui/Font.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Toast.h"

namespace kestrova {

namespace {

const kit::Color kGrey = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const kit::Color kRed = kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0);

std::shared_ptr<kit::Label> label(const kit::Rect& frame, const std::string& text, const kit::Color& color) {
  auto view = std::make_shared<kit::Label>(frame);
  view->setText(text);
  view->setBackgroundColor(kit::Color::clear());
  view->setTextColor(color);
  return view;
}

}  // namespace

UploadFinishBadge::UploadFinishBadge(const kit::Rect& frame, const std::string& text) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  // The label fills the badge and resizes with it.
  label_ = ::kestrova::label(bounds(), text, kit::Color::white());
  label_->setTextAlignment(kit::TextAlignment::Center);
  label_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  addSubview(label_);
}

const kit::Image& UploadFinishBadge::patternImage() {
  // A function-local static is built once, on the first call, and every badge then shares that one
  // tile.
  static const kit::Image tile = [] {
    // The packaged pattern when there is one; asked first, so its absence is no missing picture.
    if (kit::isPackagedImage("black_dian.png")) return kit::Image::named("black_dian.png");
    // A 2-point tile at twice the scale: a dark dot on a lighter dark ground, so the badge reads
    // as a fine black screen over the picture.
    const kit::Color ground = kit::Color::rgba(0, 0, 0, 0.45);
    const kit::Color dot = kit::Color::rgba(0, 0, 0, 0.75);
    // Two points at scale 2 make 4 × 4 pixels. With rows 4 pixels wide, indices 0 and 1 are the
    // first row's left pair and 4 and 5 the second row's.
    kit::Image drawn = kit::Image::filled(ground, kit::Size{2, 2}, 2.0);
    const kit::Image dark = kit::Image::filled(dot, kit::Size{1, 1}, 1.0);
    // The dot: the top-left point of the tile, 2 x 2 pixels.
    for (int index : {0, 1, 4, 5}) drawn.pixels()[static_cast<size_t>(index)] = dark.pixels()[0];
    return drawn;
  }();
  return tile;
}

void UploadFinishBadge::draw(kit::GraphicsContext& context) {
  const kit::Image& tile = patternImage();
  const kit::Size size = tile.size();
  // A zero-sized tile would never advance x or y, so drawing stops here instead of looping
  // forever.
  if (size.width <= 0 || size.height <= 0) return;
  const kit::Rect b = bounds();
  // Tiles start at the top-left and step by whole tiles, so the last column and row may overhang
  // the bounds. No interpolation keeps the dots unsmoothed.
  for (double y = b.y(); y < b.maxY(); y += size.height) {
    for (double x = b.x(); x < b.maxX(); x += size.width) {
      context.drawImage(tile, kit::Rect(x, y, size.width, size.height), kit::InterpolationQuality::None);
    }
  }
}

// build needs shared_from_this, which works only once a shared_ptr owns the button, so it cannot
// run inside the constructor.
std::shared_ptr<UploadCardButton> UploadCardButton::create(const kit::Rect& frame) {
  auto button = std::make_shared<UploadCardButton>(Token{}, frame);
  button->build();
  return button;
}

UploadCardButton::UploadCardButton(Token, const kit::Rect& frame) : kit::Button(frame) {}

void UploadCardButton::build() {
  // The size is read once, so later frame changes do not move the subviews. On a 335 × 210.6
  // button the uploading label sits at x (335 − 90) × 0.5 = 122.5.
  const double w = frame().size.width, h = frame().size.height;
  cardIView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, w, h));
  cardIView_->setBackgroundColor(kit::Color::clear());
  cardIView_->setUserInteractionEnabled(false);
  addSubview(cardIView_);

  backView_ = std::make_shared<kit::View>(cardIView_->bounds());
  backView_->setBackgroundColor(kit::Color::white());
  backView_->setAlpha(0.6);
  backView_->setUserInteractionEnabled(true);
  // The button owns the cover, the cover owns the gesture and the gesture owns this closure, so a
  // strong capture would keep the button alive forever.
  std::weak_ptr<UploadCardButton> weak = std::static_pointer_cast<UploadCardButton>(shared_from_this());
  backView_->addGestureRecognizer(std::make_shared<kit::TapGesture>([weak](kit::GestureRecognizer&) {
    if (auto self = weak.lock()) self->failureTap();
  }));
  addSubview(backView_);

  labl_ = label(kit::Rect((w - 90) * 0.5, (h - 50) * 0.5, 75, 20), kUploadingText, kGrey);
  addSubview(labl_);
  const kit::Rect lablFrame = labl_->frame();
  progressLabl_ = label(kit::Rect(lablFrame.maxX(), lablFrame.origin.y, 100, 20), "", kGrey);
  addSubview(progressLabl_);
  // The bar keeps its own thin height, as the platform's does.
  progressView_ = std::make_shared<kit::ProgressView>(kit::Rect(30, lablFrame.maxY() + 10, w - 60, 2));
  addSubview(progressView_);

  errorIView_ = std::make_shared<kit::ImageView>(kit::Rect((w - 180) * 0.5, (h - 20) * 0.5, 19, 19));
  errorIView_->setImage(kit::imageNamed("icon_tips_38x38.png"));
  addSubview(errorIView_);
  const kit::Rect errorFrame = errorIView_->frame();
  failureLabl_ = label(kit::Rect(errorFrame.maxX() + 2, errorFrame.origin.y, 200, 20), kFailureText, kRed);
  addSubview(failureLabl_);

  // Centres the 29-wide placeholder icon at x w/2 − 15, 20 points above the middle, with its text
  // 10 points below it.
  notCardIView_ = std::make_shared<kit::ImageView>(kit::Rect(w * 0.5 - 15, (h - 74) * 0.5, 29, 54));
  notCardIView_->setImage(kit::imageNamed("icon_instagram_58x108.png"));
  notCardIView_->setHidden(true);
  notCardIView_->setUserInteractionEnabled(false);
  addSubview(notCardIView_);
  notCardLabl_ = label(kit::Rect(0, notCardIView_->frame().maxY() + 10, w, 20), "", kGrey);
  notCardLabl_->setTextAlignment(kit::TextAlignment::Center);
  notCardLabl_->setUserInteractionEnabled(false);
  addSubview(notCardLabl_);

  delIcoBtn_ = std::make_shared<kit::Button>(kit::Rect(w - 40, 0, 40, 40));
  delIcoBtn_->setBackgroundColor(kit::Color::clear());
  delIcoBtn_->setImage(kit::imageNamed("img_cross_40x40.png"));
  delIcoBtn_->setImage(kit::imageNamed("img_cross_40x40.png"), kit::controlstate::Highlighted);
  delIcoBtn_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->delIcoAction();
  });
  addSubview(delIcoBtn_);

  uplaodFinishLabl_ = std::make_shared<UploadFinishBadge>(kit::Rect(6, 6, 180, 20), kFinishedText);
  uplaodFinishLabl_->setCornerRadius(8);
  uplaodFinishLabl_->setClipsToBounds(true);
  addSubview(uplaodFinishLabl_);

  // Starts idle: the progress views and the cross are hidden. With no picture yet, the success
  // branch leaves isSuccess and the badge alone, so the badge is hidden explicitly next.
  hiddProgress(true);
  uplaodFinishLabl_->setHidden(true);
}

void UploadCardButton::setCardImage(kit::ImagePtr image) {
  cardImage_ = std::move(image);
  cardIView_->setImage(cardImage_);
}

// Tag 1 shows the front placeholder and any other tag the back. With a picture already set, only
// the tag changes.
void UploadCardButton::setCardTag(int tag) {
  setTag(tag);
  if (cardImage_) return;
  notCardLabl_->setText(tag == 1 ? kFrontPlaceholder : kBackPlaceholder);
  notCardLabl_->setHidden(false);
  notCardIView_->setHidden(false);
}

void UploadCardButton::showProgress() {
  isDoingUpload_ = true;
  setHidden(false);
  notCardIView_->setHidden(true);
  notCardLabl_->setHidden(true);
  backView_->setHidden(false);
  labl_->setHidden(false);
  delIcoBtn_->setHidden(false);
  progressLabl_->setHidden(false);
  progressLabl_->setText("0%");
  // The animated call is followed by an unanimated one, so the bar is at zero at once.
  progressView_->setProgress(0, true);
  progressView_->setProgress(0, false);
  progressView_->setHidden(false);
  failureLabl_->setHidden(true);
  errorIView_->setHidden(true);
  uplaodFinishLabl_->setHidden(true);
}

void UploadCardButton::hiddProgress(bool success) {
  isDoingUpload_ = false;
  backView_->setHidden(true);
  labl_->setHidden(true);
  progressLabl_->setHidden(true);
  progressView_->setHidden(true);
  delIcoBtn_->setHidden(true);
  // Success marks the side uploaded and shows the badge only if it has a picture. Failure keeps
  // the white cover up as the retry target and resets the bar.
  if (success) {
    if (cardImage_) {
      isSuccess = true;
      uplaodFinishLabl_->setHidden(false);
    }
    failureLabl_->setHidden(true);
    errorIView_->setHidden(true);
    backView_->setHidden(true);
  } else {
    errorIView_->setHidden(false);
    failureLabl_->setHidden(false);
    backView_->setHidden(false);
    progressView_->setProgress(0, false);
    uplaodFinishLabl_->setHidden(true);
  }
}

void UploadCardButton::setProgressValue(float value) {
  // Zero or less is ignored, so the screen's setProgressValue(0) leaves the reset state as it is.
  if (value <= 0) return;
  if (value < 1) {
    char text[16];
    // %.0f rounds to a whole number: 0.374 shows "37%" and 0.996 shows "100%", well within 16
    // bytes.
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(value * 100.0f));
    progressLabl_->setText(text);
    progressView_->setProgress(value, true);
  } else {
    progressLabl_->setText("100%");
    progressView_->setProgress(value, false);
  }
}

void UploadCardButton::failureTap() {
  // The network is checked before anything else; without it the user only gets a toast.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  // A visible placeholder means there is no picture to retry, so the tap does nothing.
  if (!notCardLabl_->isHidden()) return;
  // Holds a strong reference while the block runs, so a block that drops the screen's hold cannot
  // destroy the button mid-call.
  auto keep = shared_from_this();
  if (tapFailureBlock) tapFailureBlock(*this);
}

void UploadCardButton::delIcoAction() {
  // hiddProgress runs while cardImage_ is still set, so it marks the side a success and shows the
  // badge. deleteSide then clears both.
  hiddProgress(true);
  // The badge the step above may have shown goes after this pass of the run loop.
  std::weak_ptr<UploadCardButton> weak = std::static_pointer_cast<UploadCardButton>(shared_from_this());
  kit::mainQueue().async([weak] {
    if (auto self = weak.lock()) self->uplaodFinishLabl_->setHidden(true);
  });
  auto keep = shared_from_this();
  if (tapDelUploadBlock) tapDelUploadBlock(*this);
}

}  // namespace kestrova
