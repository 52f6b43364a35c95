#pragma once
// A screen's own navigation bar, drawn inside the screen's view: a centred title, one button on each
// side, and a background that is either the title-bar picture or a tinted translucent bar. Its class
// factories make the bar buttons every screen uses.

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kestrova {

class XJNavigationBar;

class XJNavigationBarView : public kit::View {
 public:
  using Action = std::function<void(kit::Control&)>;
  using BackActionBlock = std::function<void(kit::Control* sender)>;

  static constexpr double kItemHeight = 40;

  // The bar's height and the y of its content row, for the running system (44 and 2 below 7.0,
  // 64 and 22 from 7.0, under the status bar).
  static double barHeight();
  static double rowY();

  // --- Button factories; each action runs on touch-up inside.
  static std::shared_ptr<kit::Button> createNavTextButtonWithTarget(Action action, const std::string& title);
  // Empty image names leave that state without an image.
  static std::shared_ptr<kit::Button> createNavImageButtonWithTarget(Action action,
                                                                     const std::string& normalName,
                                                                     const std::string& highlightName,
                                                                     bool isBackgroundImage);
  static std::shared_ptr<kit::Button> userButtonWithTarget(Action action);  // the menu button
  static std::shared_ptr<kit::Button> shareButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> backButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> moreButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> noticeButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> noticeDotButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> infomationButtonWithTarget(Action action);
  static std::shared_ptr<kit::Button> arrowCloseButtonWithTarget(Action action);

  explicit XJNavigationBarView(const kit::Rect& frame);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Button>& leftButton() const { return leftButton_; }
  void setLeftButton(std::shared_ptr<kit::Button> button);
  const std::shared_ptr<kit::Button>& rightButton() const { return rightButton_; }
  void setRightButton(std::shared_ptr<kit::Button> button);
  const kit::Color& navBackColor() const { return navBackColor_; }
  void setNavBackColor(const kit::Color& color);
  const BackActionBlock& backActionBlock() const { return backActionBlock_; }
  void setBackActionBlock(BackActionBlock block) { backActionBlock_ = std::move(block); }

  bool isBlur() const { return isBlur_; }
  void setIsBlur(bool blur);
  bool isTransparent() const { return isTransparent_; }
  void setIsTransparent(bool transparent);
  const std::shared_ptr<kit::View>& backView() const { return backView_; }
  const std::shared_ptr<kit::ImageView>& backImageView() const { return backImageView_; }
  const std::shared_ptr<XJNavigationBar>& navigationBar() const { return navigationBar_; }

  // The default back button's action: runs the back block with the sender.
  void clickBackButton(kit::Control* sender);
  // Shows `view` in place of the bar items (fading in over 0.2 s when animated), and back.
  void showNavigationView(const std::shared_ptr<kit::View>& view, bool animated);
  void hideNavigationView(const std::shared_ptr<kit::View>& view);
  // A custom title: the label hides and `view` is centred where it was.
  void addTitleView(const std::shared_ptr<kit::View>& view);
  void hideBarItem(bool hidden);

  std::string className() const override { return "XJNavigationBarView"; }

 private:
  std::string title_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Button> leftButton_;
  std::shared_ptr<kit::Button> rightButton_;
  kit::Color navBackColor_ = kit::Color::clear();
  BackActionBlock backActionBlock_;
  bool isBlur_ = false;
  bool isTransparent_ = false;
  std::shared_ptr<kit::View> backView_;
  std::shared_ptr<kit::ImageView> backImageView_;
  std::shared_ptr<XJNavigationBar> navigationBar_;
};

}  // namespace kestrova
