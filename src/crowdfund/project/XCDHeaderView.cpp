/*
 * Lays out the panels heading a crowdfunding project's page: a 16:9 picture that can switch to an
 * inline movie, with the name and status tag beneath, a description cut to four lines, a row of
 * progress figures and a buy button. Each panel builds its subviews on its first updateView call,
 * places them on every call and sets its own height; updateData and fill only change content.
 * Callbacks hold weak pointers from shared_from_this, so the title, description and footer panels
 * must be owned by a shared_ptr before updateView runs. Playing goes through clickPlayButton,
 * sometimes a background URL request, startMovie, and player notifications that fade the picture
 * out.
 */
#include "crowdfund/project/XCDHeaderView.h"

#include <algorithm>
#include <cmath>

#include "api/CheckNetwork.h"
#include "api/CrowdFundRequests.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"

namespace kestrova {

namespace {

using crowdfundui::grey;

double screenWidth() { return kit::mainScreenSize().width; }
// The picture keeps a 320:180 (16:9) ratio to the screen width, so a 375-point screen gives
// 210.9375.
double pictureHeight() { return screenWidth() / 320 * 180; }

double measuredHeight(const std::string& text, double size, double width,
                      kit::LineBreakMode mode = kit::LineBreakMode::WordWrap) {
  // Empty text is 0 tall without asking the text engine; other heights are rounded up to a whole
  // point, so 20.3 becomes 21.
  if (text.empty()) return 0;
  return std::ceil(kit::TextMetrics::measure(text, kit::Font::system(size), width, mode).height);
}

}  // namespace

// --- Title ----------------------------------------------------------------------------------------

std::shared_ptr<XCDHeaderTitle> XCDHeaderTitle::create(const kit::Rect& frame) {
  // observePlayer needs shared_from_this, which works only once the object is held by a
  // shared_ptr, so it runs here after make_shared; a title built with the constructor alone gets
  // no player notifications.
  auto title = std::make_shared<XCDHeaderTitle>(frame);
  title->observePlayer();
  return title;
}

XCDHeaderTitle::XCDHeaderTitle(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  setClipsToBounds(true);
  // The player exists from construction so that observePlayer can register with its address before
  // any layout.
  moviePlayer_ = kit::MoviePlayer::create();
}

void XCDHeaderTitle::observePlayer() {
  auto& center = kit::NotificationCenter::defaultCenter();
  std::weak_ptr<XCDHeaderTitle> weak = std::static_pointer_cast<XCDHeaderTitle>(shared_from_this());
  // on wraps a member function into a handler that holds only a weak pointer, so the notification
  // center does not keep the title alive, and a notification arriving after the title is gone does
  // nothing.
  auto on = [weak](void (XCDHeaderTitle::*method)()) {
    return [weak, method](const kit::Notification&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  // Each observer is tied to this player's address as the notification sender; the three tokens
  // are kept as members.
  const void* player = moviePlayer_.get();
  readyToken_ = center.addObserver(kit::MoviePlayer::kReadyForDisplayDidChange, on(&XCDHeaderTitle::moviePlayerStart), player);
  stateToken_ = center.addObserver(kit::MoviePlayer::kPlaybackStateDidChange,
                                   on(&XCDHeaderTitle::moviePlayerPlaybackStateChanged), player);
  fullscreenToken_ =
      center.addObserver(kit::MoviePlayer::kWillExitFullscreen, on(&XCDHeaderTitle::moviePlayerExitFullscreen), player);
}

void XCDHeaderTitle::updateView() {
  const double s = screenWidth();
  const double p = pictureHeight();
  // Subviews are created on the first call only; later calls reuse them and just recompute frames
  // and content.
  if (!imageView_) {
    imageView_ = std::make_shared<kit::ImageView>();
    imageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(grey(60));
    addSubview(imageView_);
    imageButton_ = std::make_shared<kit::Button>();
    // When the packaged play images are missing, a text button on a translucent black 50-point
    // disc (corner radius 25) stands in.
    if (auto play = crowdfundui::packageImage("btn_default_play.png")) {
      imageButton_->setImage(play);
      imageButton_->setImage(crowdfundui::packageImage("btn_focus_play.png"), kit::controlstate::Highlighted);
    } else {
      imageButton_->setTitle("▶");
      imageButton_->setTitleColor(kit::Color::white());
      imageButton_->setBackgroundColor(kit::Color::white(0, 0.45));
      imageButton_->setCornerRadius(25);
    }
    std::weak_ptr<XCDHeaderTitle> weak = std::static_pointer_cast<XCDHeaderTitle>(shared_from_this());
    imageButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
      if (auto self = weak.lock()) self->clickPlayButton();
    });
    addSubview(imageButton_);
    moviePlayer_->setScalingMode(kit::MovieScalingMode::AspectFit);
    // The player's view lies over the picture in the same frame, but every updateView sets it back
    // to alpha 0 until moviePlayerStart fades it in.
    addSubview(moviePlayer_->view());
    progressLabelImageView_ = std::make_shared<kit::ImageView>();
    progressLabelImageView_->setCornerRadius(3);
    addSubview(progressLabelImageView_);
    progressLabel_ = crowdfundui::label({}, 12, kit::Color::white());
    progressLabel_->setTextAlignment(kit::TextAlignment::Center);
    addSubview(progressLabel_);
    titleLabel_ = crowdfundui::label({}, 15, crowdfundui::kDarkText);
    titleLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
  }
  imageView_->setFrame({0, 0, s, p});
  if (data_) imageLoader_.load(imageView_, crowdfundui::projectPictureURL(data_->projectId), kit::imageNamed("img_movie.png"));
  // The 50-point play button is centred on the picture: on a 320 screen with a 180-tall picture it
  // sits at (135, 65).
  imageButton_->setFrame({(s - 50) / 2, (p - 50) / 2, 50, 50});
  moviePlayer_->view()->setFrame({0, 0, s, p});
  moviePlayer_->view()->setAlpha(0);
  // The name area: 15 points for one line, each further line adds its height.
  const double line = measuredHeight("一行", 15, 1000);
  // The name wraps at s - 105, which leaves 10 on the left, a 10 gap, the 75-wide tag and 10 on
  // the right.
  const double name = data_ ? measuredHeight(data_->name, 15, std::floor(s - 105)) : 0;
  titleRect_ = {10, p + 15, s - 105, 15};
  // Only a name taller than one line grows the area, by the height of its extra lines: a line of
  // 18 and a two-line name of 36 give 36 - 3 = 33.
  if (line < name) titleRect_.size.height = name - (line - 15);
  titleLabel_->setFrame({titleRect_.x(), titleRect_.y() - 2, titleRect_.width(), titleRect_.height() + 4});
  // The status tag starts 4 points above the name area (p + 11 against p + 15), is 22 tall, and
  // fills the right-hand 75 points.
  progressLabelRect_ = {s - 85, p + 11, 75, 22};
  progressLabelImageView_->setFrame(progressLabelRect_);
  progressLabel_->setFrame(progressLabelRect_);
  auto frame = this->frame();
  // Own height is the picture, 15 above the name area, the area and 15 below; a one-line name on a
  // 320 screen gives 180 + 15 + 15 + 15 = 225.
  frame.size.height = titleRect_.maxY() + 15;
  setFrame(frame);
  // Content comes last because updateData does nothing until the labels exist.
  updateData();
}

void XCDHeaderTitle::updateData() {
  // Before setData or the first updateView this returns without changing anything.
  if (!data_ || !progressLabel_) return;
  progressLabel_->setText(data_->statusDescription());
  // The status number chooses both the tag's stretched image and its background colour.
  const uint32_t status = data_->crowdFundStatus();
  progressLabelImageView_->setImage(crowdfundui::stretchedImage(crowdfundui::statusTagImageName(status)));
  progressLabelImageView_->setBackgroundColor(projectStatusTagColor(status));
  titleLabel_->setText(data_->name);
}

void XCDHeaderTitle::clickPlayButton() {
  // Without a network only a toast appears; the button, indicator and player stay as they were.
  if (!CheckNetwork::checkNetWorkIsOk()) return crowdfundui::noNetworkToast();
  const double s = screenWidth();
  const double p = pictureHeight();
  // The indicator is built once, centred on the picture at its own default size, and added again
  // on each tap.
  if (!indicatorView_) {
    indicatorView_ = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::White);
    const auto size = indicatorView_->frame().size;
    indicatorView_->setFrame({(s - size.width) / 2, (p - size.height) / 2, size.width, size.height});
  }
  indicatorView_->startAnimating();
  addSubview(indicatorView_);
  // The button stays hidden while loading; startMovie shows it again only when no movie is found.
  imageButton_->setHidden(true);
  // A known non-empty movie URL skips the request; otherwise the CMS item is fetched again, even
  // after an earlier fetch found none.
  if (cmsItem_ && cmsItem_->movieUrl && !cmsItem_->movieUrl->empty()) return startMovie();
  auto request = std::make_shared<KTCMSCrowdfundRequest>();
  request->productId = data_ ? data_->projectId : std::string();
  // Counts requests actually started, not taps.
  ++cmsRequestCount_;
  std::weak_ptr<XCDHeaderTitle> weak = std::static_pointer_cast<XCDHeaderTitle>(shared_from_this());
  // The HTTP call runs on the global queue and its result is applied on the main queue. Both
  // closures capture the request so it outlives this method, and the weak pointer drops the result
  // if the title is gone.
  kit::globalQueue().async([weak, request] {
    request->sendHttpRequest();
    kit::mainQueue().async([weak, request] {
      auto self = weak.lock();
      if (!self) return;
      // Any non-zero result code clears cmsItem_, so startMovie falls back to the picture.
      self->cmsItem_ = request->resultCode() == 0 ? request->crowdfundCMSItem() : nullptr;
      self->startMovie();
    });
  });
}

void XCDHeaderTitle::startMovie() {
  // Playing leaves the indicator running; moviePlayerStart stops it once the player reports it is
  // ready for display.
  if (cmsItem_ && cmsItem_->movieUrl && !cmsItem_->movieUrl->empty()) {
    moviePlayer_->setContentURL(*cmsItem_->movieUrl);
    moviePlayer_->play();
    return;
  }
  // A project without a movie keeps its picture.
  imageButton_->setHidden(false);
  if (indicatorView_) {
    indicatorView_->stopAnimating();
    indicatorView_->removeFromSuperview();
  }
}

void XCDHeaderTitle::moviePlayerStart() {
  // Only a ready notification that finds the movie view still hidden acts; while its alpha is not
  // 0 this returns.
  if (moviePlayer_->view()->alpha() != 0) return;
  if (indicatorView_) {
    indicatorView_->stopAnimating();
    indicatorView_->removeFromSuperview();
  }
  auto picture = imageView_;
  auto movie = moviePlayer_->view();
  // 0.3-second cross-fade; the closure captures the two views by shared pointer, not this.
  kit::View::animate(0.3, [picture, movie] {
    picture->setAlpha(0);
    movie->setAlpha(1);
  });
}

void XCDHeaderTitle::moviePlayerPlaybackStateChanged() {
  // Only a stop matters: the current movie URL is set on the player again, and without a URL
  // nothing changes.
  if (moviePlayer_->playbackState() != kit::MoviePlaybackState::Stopped) return;
  if (cmsItem_ && cmsItem_->movieUrl) moviePlayer_->setContentURL(*cmsItem_->movieUrl);
}

void XCDHeaderTitle::moviePlayerExitFullscreen() {
  // The status bar is shown from the main queue after the current handler has returned.
  kit::mainQueue().async([] { kit::Application::shared().setStatusBarHidden(false); });
}

void XCDHeaderTitle::dismissMovie() {
  // Before the first updateView there is nothing to fade.
  if (!imageView_) return;
  // The play button stays hidden while the picture fades back in; only a later startMovie without
  // a movie shows it again.
  imageButton_->setHidden(true);
  auto picture = imageView_;
  auto movie = moviePlayer_->view();
  kit::View::animate(0.3, [picture, movie] {
    picture->setAlpha(1);
    movie->setAlpha(0);
  });
}

// --- Description ----------------------------------------------------------------------------------

XCDHeaderButton::XCDHeaderButton(const kit::Rect& frame) : kit::View(frame) { setBackgroundColor(kit::Color::white()); }

void XCDHeaderButton::updateView() {
  // Text width is the screen less a 10-point left margin, a 25-wide arrow column and 10 on the
  // right.
  const double a = screenWidth() - 45;
  const double line = measuredHeight("一行", 14, a, kit::LineBreakMode::CharWrap);
  const double d = measuredHeight(desc_, 14, a, kit::LineBreakMode::CharWrap);
  // At most four lines show: with a 17-point line, a 90-point text gives 68, and empty text gives
  // 0.
  const double h = std::min(4 * line, d);
  // Built once; the button fills the view, and the label and arrow ignore touches, so a tap
  // anywhere reaches the button and calls clickMore_ if one is set.
  if (!button_) {
    button_ = std::make_shared<kit::Button>();
    std::weak_ptr<XCDHeaderButton> weak = std::static_pointer_cast<XCDHeaderButton>(shared_from_this());
    button_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
      auto self = weak.lock();
      if (self && self->clickMore_) self->clickMore_();
    });
    addSubview(button_);
    descLabel_ = crowdfundui::label({}, 14, crowdfundui::kLightText);
    descLabel_->setNumberOfLines(0);
    descLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
    descLabel_->setUserInteractionEnabled(false);
    addSubview(descLabel_);
    arrow_ = std::make_shared<kit::ImageView>(crowdfundui::rightArrowImage());
    arrow_->setUserInteractionEnabled(false);
    addSubview(arrow_);
  }
  button_->setFrame({0, 0, frame().width(), h + 10});
  descLabel_->setFrame({10, 0, a, h});
  descLabel_->setText(desc_);
  auto arrow = arrow_->frame();
  // The arrow keeps its image size and is centred in the 25-point column after the text and
  // vertically on the text.
  arrow_->setFrame({10 + a + (25 - arrow.width()) / 2, (h - arrow.height()) / 2, arrow.width(), arrow.height()});
  auto frame = this->frame();
  // The view's new top is where its current frame ends, so a panel created with the frame of the
  // one above lands under it; each call moves it down again by its height at that moment.
  frame.origin.y += frame.height();
  frame.size.height = h + 20;
  setFrame(frame);
}

void XCDHeaderButton::updateData() {
  // Only the text changes, with no resize; before updateView nothing happens.
  if (descLabel_) descLabel_->setText(desc_);
}

// --- Figures --------------------------------------------------------------------------------------

XCDHeaderDetail::XCDHeaderDetail(const kit::Rect& frame) : kit::View(frame) { setBackgroundColor(kit::Color::white()); }

void XCDHeaderDetail::updateView(std::shared_ptr<CrowdFundProject> project) {
  project_ = std::move(project);
  const double s = screenWidth();
  const double w = frame().width();
  // Three columns share the screen width: half less 25 for money, a quarter less 15 each for time
  // and supporters, with 15-point gaps; on a 320 screen they span 10–145, 160–225 and 240–305.
  const kit::Rect progressRect{10, 0, w - 20, 7};
  const kit::Rect moneyRect{10, 18, s * 0.5 - 25, 21};
  const kit::Rect timeRect{moneyRect.maxX() + 15, 18, s * 0.25 - 15, 21};
  const kit::Rect supportRect{timeRect.maxX() + 15, 18, s * 0.25 - 15, 21};
  // Captions start 10 below the figures, at 18 + 21 + 10 = 49.
  const double titleY = timeRect.maxY() + 10;
  // value makes an orange 24-point figure label that reaches grow points past its column rect
  // above and below, truncating at the tail.
  auto value = [this](const kit::Rect& rect, double grow) {
    auto l = crowdfundui::label({rect.x(), rect.y() - grow, rect.width(), rect.height() + 2 * grow}, 24, crowdfundui::kOrange);
    l->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    addSubview(l);
    return l;
  };
  auto caption = [this, titleY](const kit::Rect& rect, const std::string& text) {
    auto l = crowdfundui::label({rect.x(), titleY, rect.width(), 12}, 12, crowdfundui::kLightText);
    l->setText(text);
    addSubview(l);
    return l;
  };
  // line draws a 1-point divider centred on a column's right edge, 36 tall, starting 6 below the
  // figures' top.
  auto line = [this](const kit::Rect& rect) {
    auto v = std::make_shared<kit::View>(kit::Rect{rect.maxX() - 0.5, rect.y() + 6, 1, 36});
    v->setBackgroundColor(grey(244));
    addSubview(v);
    return v;
  };
  // Built once, using the frame and screen width of that first call; later calls only move this
  // view and refill the figures.
  if (!progressView_) {
    progressView_ = std::make_shared<CrowFundProgressView>(progressRect);
    addSubview(progressView_);
    moneyLabel_ = value(moneyRect, 3);
    timeLabel_ = value(timeRect, 2);
    supportLabel_ = value(supportRect, 2);
    moneyTitleLabel_ = caption(moneyRect, "已筹集（元）");
    timeTitleLabel_ = caption(timeRect, "剩余（天）");
    supportTitleLabel_ = caption(supportRect, "支持（人）");
    leftLine_ = line(moneyRect);
    rightLine_ = line(timeRect);
  }
  auto frame = this->frame();
  // As in the description panel, the view moves below its current frame; its height is 49 + 12 +
  // 15 = 76.
  frame.origin.y += frame.height();
  frame.size.height = titleY + 12 + 15;
  setFrame(frame);
  fill();
}

void XCDHeaderDetail::updateData(std::shared_ptr<CrowdFundProject> project) {
  project_ = std::move(project);
  fill();
}

void XCDHeaderDetail::fill() {
  // Nothing happens without a project or before updateView has built the labels.
  if (!project_ || !progressView_) return;
  progressView_->setProgress(project_->progress / 100);
  moneyLabel_->setText(project_->soldAmountString());
  timeLabel_->setText(project_->remainDayString());
  supportLabel_->setText(project_->supportCountString());
}

// --- Choose-a-package button ----------------------------------------------------------------------

XCDHeaderFooter::XCDHeaderFooter(const kit::Rect& frame) : kit::View(frame) { setBackgroundColor(kit::Color::white()); }

void XCDHeaderFooter::updateView() {
  // Built once, with its width taken from the frame at that time; the 44-tall button has 10-point
  // side margins and calls clickBuy_ if one is set.
  if (!buyButton_) {
    buyButton_ = crowdfundui::redButton({10, 0, frame().width() - 20, 44}, "选择套餐");
    std::weak_ptr<XCDHeaderFooter> weak = std::static_pointer_cast<XCDHeaderFooter>(shared_from_this());
    buyButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
      auto self = weak.lock();
      if (self && self->clickBuy_) self->clickBuy_();
    });
    addSubview(buyButton_);
    // A half-point separator takes the last half point of the 59-point view.
    auto line = std::make_shared<kit::View>(kit::Rect{0, 58.5, frame().width(), 0.5});
    line->setBackgroundColor(kit::Color::white(0.780));
    addSubview(line);
  }
  // Unlike the description and figures panels, the footer keeps its origin and sets only its
  // height.
  auto frame = this->frame();
  frame.size.height = 59;
  setFrame(frame);
}

}  // namespace kestrova
