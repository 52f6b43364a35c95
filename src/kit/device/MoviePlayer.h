#pragma once
// The in-place movie player: a black view that shows a movie from a content address. There is no
// video decoder here: play() makes the player ready for display on the next turn of the main
// queue and playing; the simulator and tests end or stop playback themselves. The player posts its
// notices on the default centre with itself as the sender.

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

enum class MoviePlaybackState { Stopped, Playing, Paused };
enum class MovieScalingMode { None, AspectFit, AspectFill, Fill };

class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
 public:
  // Posted when the first frame can be shown, on every change of the playback state, and when
  // the player is about to leave full screen.
  static constexpr const char* kReadyForDisplayDidChange = "MoviePlayerReadyForDisplayDidChange";
  static constexpr const char* kPlaybackStateDidChange = "MoviePlayerPlaybackStateDidChange";
  static constexpr const char* kWillExitFullscreen = "MoviePlayerWillExitFullscreen";

  static std::shared_ptr<MoviePlayer> create();

  const std::shared_ptr<View>& view() const { return view_; }
  const std::string& contentURL() const { return contentURL_; }
  // A new address stops what plays; an empty one leaves the player without a movie.
  void setContentURL(std::string url);
  MovieScalingMode scalingMode() const { return scalingMode_; }
  void setScalingMode(MovieScalingMode mode) { scalingMode_ = mode; }

  void play();
  void pause();
  void stop();
  MoviePlaybackState playbackState() const { return state_; }
  bool readyForDisplay() const { return ready_; }
  bool isFullscreen() const { return fullscreen_; }
  void setFullscreen(bool fullscreen);
  // How many times play() started a movie (for tests).
  int playCount() const { return playCount_; }

 private:
  MoviePlayer() = default;
  void setState(MoviePlaybackState state);
  void post(const char* name);

  std::shared_ptr<View> view_;
  std::shared_ptr<Label> caption_;
  std::string contentURL_;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;
  bool ready_ = false;
  bool fullscreen_ = false;
  int playCount_ = 0;
};

}  // namespace kit
