/*
 * Builds a player whose view is a black, clipping box with a centred caption label, and runs a
 * three-state playback machine over it. Every state change goes through setState, which clears the
 * caption on stop and posts a notice from the default centre with the player as sender. play()
 * also schedules readiness on the main queue.
 */
#include "kit/device/MoviePlayer.h"

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"

namespace kit {

std::shared_ptr<MoviePlayer> MoviePlayer::create() {
  // The private constructor keeps the player owned by a shared_ptr, which play() needs for
  // weak_from_this() to lock later.
  std::shared_ptr<MoviePlayer> player(new MoviePlayer());
  player->view_ = std::make_shared<View>();
  player->view_->setBackgroundColor(Color::black());
  player->view_->setClipsToBounds(true);
  player->caption_ = std::make_shared<Label>();
  player->caption_->setTextColor(Color::white(0.8));
  player->caption_->setFont(Font::system(12));
  player->caption_->setTextAlignment(TextAlignment::Center);
  player->caption_->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
  player->view_->addSubview(player->caption_);
  return player;
}

void MoviePlayer::setContentURL(std::string url) {
  if (url == contentURL_) return;
  // Stopping first posts the state notice while contentURL_ still names the old movie.
  if (state_ != MoviePlaybackState::Stopped) setState(MoviePlaybackState::Stopped);
  contentURL_ = std::move(url);
  ready_ = false;
  caption_->setText("");
}

void MoviePlayer::play() {
  if (contentURL_.empty() || state_ == MoviePlaybackState::Playing) return;
  ++playCount_;
  caption_->setFrame(Rect(0, 0, view_->bounds().width(), view_->bounds().height()));
  caption_->setText("▶ 正在播放");
  setState(MoviePlaybackState::Playing);
  // A player already ready, for example resumed after pause with the same address, posts no second
  // readiness notice.
  if (ready_) return;
  // Ready on the next turn of the main queue, as a decoder reports its first frame.
  std::weak_ptr<MoviePlayer> weak = weak_from_this();
  const std::string url = contentURL_;
  mainQueue().async([weak, url] {
    auto player = weak.lock();
    // Drops the callback when the player is gone, its address changed in between, or readiness
    // already came.
    if (!player || player->contentURL_ != url || player->ready_) return;
    player->ready_ = true;
    player->post(kReadyForDisplayDidChange);
  });
}

void MoviePlayer::pause() {
  if (state_ == MoviePlaybackState::Playing) setState(MoviePlaybackState::Paused);
}

void MoviePlayer::stop() {
  if (state_ != MoviePlaybackState::Stopped) setState(MoviePlaybackState::Stopped);
}

void MoviePlayer::setFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  // The exit notice goes out before fullscreen_ changes, so observers still read isFullscreen() as
  // true.
  if (!fullscreen) post(kWillExitFullscreen);
  fullscreen_ = fullscreen;
}

void MoviePlayer::setState(MoviePlaybackState state) {
  state_ = state;
  if (state == MoviePlaybackState::Stopped) caption_->setText("");
  post(kPlaybackStateDidChange);
}

void MoviePlayer::post(const char* name) { NotificationCenter::defaultCenter().post(name, {}, {}, this); }

}  // namespace kit
