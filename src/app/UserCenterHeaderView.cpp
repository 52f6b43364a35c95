/*
 * Builds the menu header from the screen width minus the 44 points of centre screen left visible.
 * It stacks a tappable background, the avatar ring with a round image inside, an arrow, three
 * centred white labels, a VIP flag and a login button. setState switches between the login button
 * for a visitor and the account views for a user. Taps go to the delegate: the button always asks
 * for a login, while the background opens the personal centre only in state 1.
 */
#include "app/UserCenterHeaderView.h"

#include "base/SystemVersion.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Window.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

kit::ImagePtr named(const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); }

// Every text row of the header is white, centred and on a clear background.
std::shared_ptr<kit::Label> headerLabel(const kit::Rect& frame, double fontSize) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setTextColor(kit::Color::white());
  label->setBackgroundColor(kit::Color::clear());
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setFont(kit::Font::system(fontSize));
  return label;
}

}  // namespace

UserCenterHeaderView::UserCenterHeaderView(const kit::Rect& frame) : kit::View(frame) {
  const double width = kit::mainScreenSize().width;
  // The part of the centre screen that stays visible beside the open menu is left out.
  const double menuWidth = width - 44;
  const bool modern = systemVersionAtLeast("7.0");

  backgroundImageView_ = std::make_shared<kit::ImageView>(bounds());
  backgroundImageView_->setImage(named("userCenter_header_bg"));
  backgroundImageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  backgroundImageView_->setClipsToBounds(true);
  backgroundImageView_->setUserInteractionEnabled(true);
  backgroundImageView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  auto tap = std::make_shared<kit::TapGesture>();
  tap->addAction([this](kit::GestureRecognizer&) { backgroundTapped(); });
  backgroundImageView_->addGestureRecognizer(tap);
  addSubview(backgroundImageView_);

  // The ring is centred in the menu width: (276 − 80) / 2 = 98. Its top is at y 60 from 7.0 on and
  // 40 before.
  const kit::Rect ring((menuWidth - 80) / 2, modern ? 60 : 40, 80, 80);
  ringView_ = std::make_shared<kit::ImageView>(ring);
  ringView_->setImage(named("userCenter_avartar_bg"));
  addSubview(ringView_);

  // An 8-point inset gives 64 × 64, and a radius of 32 makes the image a circle.
  imageView_ = std::make_shared<kit::ImageView>(ring.insetBy(8, 8));
  imageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setCornerRadius(imageView_->frame().width() / 2);
  addSubview(imageView_);

  // The x is width − 83. The centre is then moved to the ring's height, which replaces the y
  // computed here.
  arrowView_ = std::make_shared<kit::ImageView>(
      kit::Rect(width - 44 - 9 - 30, (backgroundImageView_->frame().height() - 17) / 2, 9, 17));
  arrowView_->setImage(named("userCenter_header_arrow"));
  arrowView_->setCenter(kit::Point{arrowView_->center().x, ringView_->center().y});
  addSubview(arrowView_);

  // The name sits 19 points below the ring, and each following label 13 points below the one above
  // it.
  nameLabel_ = headerLabel(kit::Rect(0, ring.maxY() + 19, menuWidth, 21), 17);
  addSubview(nameLabel_);
  varnoNameLabel_ = headerLabel(kit::Rect(0, nameLabel_->frame().maxY() + 13, menuWidth, 17), 13);
  addSubview(varnoNameLabel_);
  styleLabel_ = headerLabel(kit::Rect(0, varnoNameLabel_->frame().maxY() + 13, menuWidth, 17), 13);
  addSubview(styleLabel_);

  // Only its top is set here; the controller sets its x for VIP users.
  flagImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, nameLabel_->frame().minY(), 41, 14));
  flagImageView_->setImage(named("mine_header_vip_flag"));
  addSubview(flagImageView_);

  // Centred in the menu width at y 170 from 7.0 on and 150 before.
  loginButton_ = std::make_shared<kit::Button>(kit::Rect((menuWidth - 150) / 2, modern ? 170 : 150, 150, 44));
  loginButton_->setBackgroundImage(stretchableImageByCenter(kit::Image::named("userCenter_login_bg")));
  loginButton_->setBackgroundImage(stretchableImageByCenter(kit::Image::named("userCenter_login_bg_hl")),
                                   kit::controlstate::Highlighted);
  loginButton_->setTitle(std::string(kLoginTitle));
  loginButton_->setTitleColor(kit::Color::white());
  loginButton_->titleLabel()->setFont(kit::Font::system(16));
  loginButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { loginTapped(); });
  addSubview(loginButton_);
}

void UserCenterHeaderView::setState(uint32_t state) {
  state_ = state;
  const bool loggedIn = state != 0;
  loginButton_->setHidden(loggedIn);
  nameLabel_->setHidden(!loggedIn);
  varnoNameLabel_->setHidden(!loggedIn);
  styleLabel_->setHidden(!loggedIn);
  flagImageView_->setHidden(true);  // the owner shows it for VIP users
  arrowView_->setHidden(!loggedIn);
  // Clearing the visitor's texts matters: updateHeader keeps a non-empty name, so a stale one
  // would otherwise survive into the next login.
  if (!loggedIn) {
    imageView_->setImage(nullptr);
    nameLabel_->setText("");
    varnoNameLabel_->setText("");
    styleLabel_->setText("");
  }
}

void UserCenterHeaderView::backgroundTapped() {
  // In any state other than 1, background taps are ignored.
  if (state_ != 1) return;
  if (auto receiver = delegate()) receiver->didClickToEnterUserCenter();
}

void UserCenterHeaderView::loginTapped() {
  if (auto receiver = delegate()) receiver->didClickToLogin();
}

}  // namespace kestrova
