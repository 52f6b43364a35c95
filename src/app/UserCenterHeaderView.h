#pragma once
// The head of the side menu: a background picture, the avatar in its ring, the display name, the
// login name, the risk style and the VIP mark for a logged-in user, or a login button for a visitor.
// The owner fills the texts and the picture; the header reports taps to its delegate.

#include <cstdint>
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kestrova {

class UserCenterHeaderViewDelegate {
 public:
  virtual ~UserCenterHeaderViewDelegate() = default;
  virtual void didClickToEnterUserCenter() {}
  virtual void didClickToLogin() {}
  // The owner's own avatar change; the header never sends it.
  virtual void didClickToChangeAvartar() {}
};

class UserCenterHeaderView : public kit::View {
 public:
  static constexpr const char* kLoginTitle = "登  录";

  explicit UserCenterHeaderView(const kit::Rect& frame);
  std::string className() const override { return "UserCenterHeaderView"; }

  // 0 visitor, 1 logged in.
  uint32_t state() const { return state_; }
  void setState(uint32_t state);

  const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<kit::Label>& varnoNameLabel() const { return varnoNameLabel_; }
  const std::shared_ptr<kit::Label>& styleLabel() const { return styleLabel_; }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::ImageView>& backgroundImageView() const { return backgroundImageView_; }
  const std::shared_ptr<kit::ImageView>& flagImageView() const { return flagImageView_; }
  const std::shared_ptr<kit::Button>& loginButton() const { return loginButton_; }
  const std::shared_ptr<kit::ImageView>& avatarRingView() const { return ringView_; }
  const std::shared_ptr<kit::ImageView>& arrowView() const { return arrowView_; }

  std::shared_ptr<UserCenterHeaderViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UserCenterHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void backgroundTapped();
  void loginTapped();

 private:
  uint32_t state_ = 0;
  std::shared_ptr<kit::ImageView> backgroundImageView_;
  std::shared_ptr<kit::ImageView> ringView_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::ImageView> arrowView_;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::Label> varnoNameLabel_;
  std::shared_ptr<kit::Label> styleLabel_;
  std::shared_ptr<kit::ImageView> flagImageView_;
  std::shared_ptr<kit::Button> loginButton_;
  std::weak_ptr<UserCenterHeaderViewDelegate> delegate_;
};

}  // namespace kestrova
