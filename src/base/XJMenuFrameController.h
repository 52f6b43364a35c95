#pragma once
// The root frame of the app: a menu lying underneath and a centre screen that slides right to uncover
// it, by the menu button, by a drag, or to swap in another centre screen.

#include <functional>
#include <memory>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewController.h"

namespace kit {
class PanGesture;
class TapGesture;
}  // namespace kit

namespace kestrova {

class XJMenuFrameController;

// A controller that can sit in the frame; it keeps the frame weakly.
class XJMenuChildController {
 public:
  virtual ~XJMenuChildController() = default;
  virtual std::shared_ptr<XJMenuFrameController> frameController() const = 0;
  virtual void setFrameController(const std::shared_ptr<XJMenuFrameController>& frame) = 0;
};

// What the frame tells its menu and centre; every call is optional.
class XJMenuFrameControllerDelegate {
 public:
  virtual ~XJMenuFrameControllerDelegate() = default;
  virtual void frameControllerWillOpen(XJMenuFrameController& /*frame*/) {}
  virtual void frameControllerDidOpen(XJMenuFrameController& /*frame*/) {}
  virtual void frameControllerWillClose(XJMenuFrameController& /*frame*/) {}
  virtual void frameControllerDidClose(XJMenuFrameController& /*frame*/) {}
  virtual void frameControllerDidChangeCenter(XJMenuFrameController& /*frame*/) {}
  // Asked of the centre only: NO keeps a drag from opening or closing the menu.
  virtual bool frameControllerPanGestureShouldBegin(kit::GestureRecognizer& /*recognizer*/) { return true; }
};

// The container that slides; no behaviour of its own.
class XJMenuShadowView : public kit::View {
 public:
  using kit::View::View;
};

class XJMenuFrameController : public kit::ViewController, public kit::GestureRecognizerDelegate {
 public:
  enum State : unsigned { Closed = 0, Opening = 1, Open = 2, Closing = 3 };

  // The strip of the centre left visible when open, and the menu's parallax.
  static constexpr double kOpenGap = 44;
  static constexpr double kOpenDuration = 0.3;
  static constexpr double kSwapDuration = 0.25;
  static constexpr double kCoverAlpha = 0.3;

  // Makes the frame and hands it to both controllers that can hold it.
  static std::shared_ptr<XJMenuFrameController> create(std::shared_ptr<kit::ViewController> left,
                                                       std::shared_ptr<kit::ViewController> center);

  struct Token {
    explicit Token() = default;
  };
  XJMenuFrameController(Token, std::shared_ptr<kit::ViewController> left,
                        std::shared_ptr<kit::ViewController> center);
  ~XJMenuFrameController() override;

  const std::shared_ptr<kit::ViewController>& leftViewController() const { return left_; }
  const std::shared_ptr<kit::ViewController>& centerViewController() const { return center_; }
  bool forbidenOpenMenu() const { return forbidenOpenMenu_; }
  void setForbidenOpenMenu(bool forbiden) { forbidenOpenMenu_ = forbiden; }
  unsigned state() const { return state_; }

  const std::shared_ptr<kit::View>& leftView() const { return leftView_; }
  const std::shared_ptr<XJMenuShadowView>& shadowView() const { return shadowView_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::TapGesture>& tapGestureRecognizer() const { return tap_; }
  const std::shared_ptr<kit::PanGesture>& panGestureRecognizer() const { return pan_; }
  kit::Point panGestureStartLocation() const { return panStart_; }

  void openMenu();
  void closeMenu();
  void replaceCenterViewControllerWithViewController(std::shared_ptr<kit::ViewController> controller);
  void reloadCenterViewControllerUsingBlock(std::function<void()> block);

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return kit::orientation::Portrait; }
  kit::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  kit::ViewController* childViewControllerForStatusBarStyle() const override;

  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;

 protected:
  void willOpenWithOriginX(double x);
  void willOpen();
  void didOpen();
  void animateOpening();
  void willClose();
  void didClose();
  void animateClosing();
  void addCenterViewController();
  void setupGestureRecognizers();
  void addCloseGestureRecognizers();
  void removeCloseGestureRecognizers();
  void tapGestureRecognized(kit::GestureRecognizer& recognizer);
  void panGestureRecognized(kit::GestureRecognizer& recognizer);

 private:
  // The open x of the centre: the screen width less the visible strip.
  static double openX();
  static void setOriginX(kit::View& view, double x);
  void tellDelegates(void (XJMenuFrameControllerDelegate::*message)(XJMenuFrameController&));

  std::shared_ptr<kit::ViewController> left_;
  std::shared_ptr<kit::ViewController> center_;
  bool forbidenOpenMenu_ = false;
  unsigned state_ = Closed;
  std::shared_ptr<kit::View> leftView_;
  std::shared_ptr<XJMenuShadowView> shadowView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<kit::TapGesture> tap_;
  std::shared_ptr<kit::PanGesture> pan_;
  kit::Point panStart_;
};

}  // namespace kestrova
