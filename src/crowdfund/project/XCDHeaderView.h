#pragma once
// The four views stacked at the top of a project's detail, and the progress bar the detail and the
// project cards share:
//  - XCDHeaderTitle: the picture at 16:9 with a play button that plays the project's movie in
//    place, the name and the status tag;
//  - XCDHeaderButton: the description, at most four lines, tappable;
//  - XCDHeaderDetail: the progress bar and the raised amount, days left and supporters;
//  - XCDHeaderFooter: the red "选择套餐" button.
// A view created with a frame places itself directly under it (button, detail) or keeps it (title,
// footer); the owning screen stacks them.

#include <functional>
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/device/MoviePlayer.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/CrowFundProgressView.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {


class XCDHeaderTitle : public kit::View {
 public:
  static std::shared_ptr<XCDHeaderTitle> create(const kit::Rect& frame);
  explicit XCDHeaderTitle(const kit::Rect& frame);
  std::string className() const override { return "XCDHeaderTitle"; }

  const std::shared_ptr<CrowdFundProject>& data() const { return data_; }
  void setData(std::shared_ptr<CrowdFundProject> project) { data_ = std::move(project); }
  const std::shared_ptr<CrowdfundCMSItem>& cmsItem() const { return cmsItem_; }
  void setCmsItem(std::shared_ptr<CrowdfundCMSItem> item) { cmsItem_ = std::move(item); }
  const std::shared_ptr<kit::MoviePlayer>& moviePlayer() const { return moviePlayer_; }

  // Builds and places the picture, play button, player, name and tag; sets its own height.
  void updateView();
  void updateData();

  void clickPlayButton();
  void startMovie();
  void moviePlayerStart();
  void moviePlayerPlaybackStateChanged();
  void moviePlayerExitFullscreen();
  // The owning screen closes: the picture comes back over the player.
  void dismissMovie();

  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::Button>& imageButton() const { return imageButton_; }
  const std::shared_ptr<kit::ActivityIndicator>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<kit::Label>& progressLabel() const { return progressLabel_; }
  const std::shared_ptr<kit::ImageView>& progressLabelImageView() const { return progressLabelImageView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  kit::Rect titleRect() const { return titleRect_; }
  kit::Rect progressLabelRect() const { return progressLabelRect_; }
  // How many configuration files were asked for (for tests).
  int cmsRequestCount() const { return cmsRequestCount_; }

 private:
  void observePlayer();

  std::shared_ptr<CrowdFundProject> data_;
  std::shared_ptr<CrowdfundCMSItem> cmsItem_;
  std::shared_ptr<kit::MoviePlayer> moviePlayer_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::Button> imageButton_;
  std::shared_ptr<kit::ActivityIndicator> indicatorView_;
  std::shared_ptr<kit::Label> progressLabel_;
  std::shared_ptr<kit::ImageView> progressLabelImageView_;
  std::shared_ptr<kit::Label> titleLabel_;
  kit::Rect titleRect_;
  kit::Rect progressLabelRect_;
  RemoteImageLoader imageLoader_;
  kit::ObserverToken readyToken_, stateToken_, fullscreenToken_;
  int cmsRequestCount_ = 0;
};

class XCDHeaderButton : public kit::View {
 public:
  explicit XCDHeaderButton(const kit::Rect& frame);
  std::string className() const override { return "XCDHeaderButton"; }
  const std::string& desc() const { return desc_; }
  void setDesc(std::string desc) { desc_ = std::move(desc); }
  void setClickMore(std::function<void()> block) { clickMore_ = std::move(block); }
  void updateView();
  void updateData();
  const std::shared_ptr<kit::Label>& descLabel() const { return descLabel_; }

 private:
  std::string desc_;
  std::function<void()> clickMore_;
  std::shared_ptr<kit::Label> descLabel_;
  std::shared_ptr<kit::Button> button_;
  std::shared_ptr<kit::ImageView> arrow_;
};

class XCDHeaderDetail : public kit::View {
 public:
  explicit XCDHeaderDetail(const kit::Rect& frame);
  std::string className() const override { return "XCDHeaderDetail"; }
  void updateView(std::shared_ptr<CrowdFundProject> project);
  void updateData(std::shared_ptr<CrowdFundProject> project);
  const std::shared_ptr<CrowFundProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<kit::Label>& moneyLabel() const { return moneyLabel_; }
  const std::shared_ptr<kit::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<kit::Label>& supportLabel() const { return supportLabel_; }

 private:
  void fill();
  std::shared_ptr<CrowdFundProject> project_;
  std::shared_ptr<CrowFundProgressView> progressView_;
  std::shared_ptr<kit::Label> moneyLabel_, timeLabel_, supportLabel_;
  std::shared_ptr<kit::Label> moneyTitleLabel_, timeTitleLabel_, supportTitleLabel_;
  std::shared_ptr<kit::View> leftLine_, rightLine_;
};

class XCDHeaderFooter : public kit::View {
 public:
  explicit XCDHeaderFooter(const kit::Rect& frame);
  std::string className() const override { return "XCDHeaderFooter"; }
  void setClickBuy(std::function<void()> block) { clickBuy_ = std::move(block); }
  void updateView();
  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }

 private:
  std::function<void()> clickBuy_;
  std::shared_ptr<kit::Button> buyButton_;
};

}  // namespace kestrova
