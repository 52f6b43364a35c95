#pragma once
// The base of the app's full screens: its own navigation bar inside the screen's view (the system
// bar is never drawn), back and menu actions, and clean-up of the screen's delayed calls and
// notification observers when it goes away.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/XJMenuFrameController.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class XJNavBaseViewController : public kit::ViewController, public XJMenuChildController {
 public:
  XJNavBaseViewController();
  ~XJNavBaseViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  std::shared_ptr<XJMenuFrameController> frameController() const override { return frameController_.lock(); }
  void setFrameController(const std::shared_ptr<XJMenuFrameController>& frame) override {
    frameController_ = frame;
  }

  // The bar, made when the view loads.
  const std::shared_ptr<XJNavigationBarView>& navigationBar() const { return navigationBar_; }

  // Each setting is kept and passed on to the bar (or, for dragging, the navigation controller).
  bool navBarCanDrag() const { return navBarCanDrag_; }
  virtual void setNavBarCanDrag(bool canDrag);
  bool navBarHidden() const { return navBarHidden_; }
  virtual void setNavBarHidden(bool hidden);
  bool navBarBlur() const { return navBarBlur_; }
  virtual void setNavBarBlur(bool blur);
  bool navBarTransparent() const { return navBarTransparent_; }
  virtual void setNavBarTransparent(bool transparent);
  double navBarAlpha() const { return navBarAlpha_; }
  virtual void setNavBarAlpha(double alpha);
  const std::string& navBarTitle() const { return navBarTitle_; }
  virtual void setNavBarTitle(const std::string& title);
  const kit::Color& navBarColor() const { return navBarColor_; }
  virtual void setNavBarColor(const kit::Color& color);
  const std::shared_ptr<kit::Button>& leftBarButton() const { return leftBarButton_; }
  virtual void setLeftBarButton(std::shared_ptr<kit::Button> button);
  const std::shared_ptr<kit::Button>& rightBarButton() const { return rightBarButton_; }
  virtual void setRightBarButton(std::shared_ptr<kit::Button> button);

  virtual void bringNavigationBarToFront();
  virtual void navBarShowNavView(const std::shared_ptr<kit::View>& view);
  virtual void navBarHideNavView(const std::shared_ptr<kit::View>& view);
  virtual void navBarAddTitleView(const std::shared_ptr<kit::View>& view);

  // Pops this screen, animated; screens override it for their own way back.
  virtual void backAction();
  // Opens the side menu of the root frame.
  virtual void menuAction();

  // Runs `task` on the main loop after `seconds` unless the screen is gone by then; pending calls
  // are cancelled with the screen.
  void performAfterDelay(double seconds, std::function<void()> task);
  // Screens serve the account unless they say otherwise (kit::ViewController::servesAccount()):
  // at a session end such a screen leaves with what lies above it (base/SessionBoundary). One that
  // stays as the first of its stack (the menu's centre) gets sessionDidEnd() instead, to return to
  // its logged-out state; by default it does nothing more.
  virtual void sessionDidEnd() {}

  // Observes `name` for as long as the screen lives; the registration ends with the screen.
  void observeNotification(const std::string& name, kit::NotificationCenter::Callback callback,
                           const void* sender = nullptr);

 private:
  std::shared_ptr<XJNavigationBarView> navigationBar_;
  std::weak_ptr<XJMenuFrameController> frameController_;
  std::vector<kit::ObserverToken> observers_;
  bool navBarCanDrag_ = false;
  bool navBarHidden_ = false;
  bool navBarBlur_ = false;
  bool navBarTransparent_ = false;
  double navBarAlpha_ = 0;
  std::string navBarTitle_;
  kit::Color navBarColor_ = kit::Color::clear();
  std::shared_ptr<kit::Button> leftBarButton_;
  std::shared_ptr<kit::Button> rightBarButton_;
};

}  // namespace kestrova
