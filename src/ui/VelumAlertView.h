#pragma once
// A modal dialog of plain views: a dimmed full-screen view holding, centred, a rounded white box of
// the caller's content above a row of equal-width buttons. It pops in and shrinks out over 0.2 s of
// the clock, and moves up while the keyboard shows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Asker.h"
#include "kit/ui/Button.h"

namespace kestrova {

class VelumAlertView;

class VelumAlertViewDelegate {
 public:
  virtual ~VelumAlertViewDelegate() = default;
  virtual void velumdialogButtonTouchUpInside(VelumAlertView& dialog, int buttonIndex) = 0;
};

class VelumAlertView : public kit::View, public VelumAlertViewDelegate {
 public:
  using ButtonCallback = std::function<void(VelumAlertView& dialog, int buttonIndex)>;

  // `asker` is whose question this is: it decides whether the dialog outlives a session's end.
  explicit VelumAlertView(kit::Asker asker);
  // Shown in `parentView` (at its frame) when given, else in the key window's root screen.
  VelumAlertView(kit::Asker asker, std::shared_ptr<kit::View> parentView);
  ~VelumAlertView() override;

  const kit::Asker& asker() const { return asker_; }
  std::shared_ptr<kit::ViewController> screenAskedFor() const override { return asker_.screen(); }
  bool servesAccount() const override { return asker_.servesAccount(); }

  void setSubView(std::shared_ptr<kit::View> view) { containerView_ = std::move(view); }
  void show();
  // Starts the 0.2 s close; from then on the dialog takes no taps and a second close does nothing.
  void close();
  bool isClosing() const { return closing_; }
  // Takes the dialog off the screen at once, telling nobody: its asker is gone.
  void withdraw();

  // A button of the dialog was pressed: tells the delegate, then the callback.
  void buttonTouchUpInside(const kit::Button& button);
  // The dialog's own answer as its delegate: it closes.
  void velumdialogButtonTouchUpInside(VelumAlertView& dialog, int buttonIndex) override;

  std::shared_ptr<kit::View> createContainerView();
  void addButtonsToView(kit::View& dialogView);
  kit::Size countScreenSize();
  kit::Size countDialogSize() const;
  void applyMotionEffects();

  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);

  const std::shared_ptr<kit::View>& parentView() const { return parentView_; }
  void setParentView(std::shared_ptr<kit::View> view) { parentView_ = std::move(view); }
  const std::shared_ptr<kit::View>& containerView() const { return containerView_; }
  void setContainerView(std::shared_ptr<kit::View> view) { containerView_ = std::move(view); }
  const std::shared_ptr<kit::View>& dialogView() const { return dialogView_; }
  const ButtonCallback& onButtonTouchUpInside() const { return onButtonTouchUpInside_; }
  void setOnButtonTouchUpInside(ButtonCallback callback) { onButtonTouchUpInside_ = std::move(callback); }
  // Replaces the dialog itself as the delegate; an empty pointer leaves the buttons to the callback.
  void setDelegate(std::weak_ptr<VelumAlertViewDelegate> delegate);
  const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
  void setButtonTitles(std::vector<std::string> titles) { buttonTitles_ = std::move(titles); }
  bool useMotionEffects() const { return useMotionEffects_; }
  void setUseMotionEffects(bool on) { useMotionEffects_ = on; }
  double buttonHeight() const { return buttonHeight_; }
  double buttonSpacerHeight() const { return buttonSpacerHeight_; }

 private:
  kit::Rect centredDialogFrame(double keyboardHeight);

  kit::Asker asker_;
  std::shared_ptr<kit::View> parentView_;
  std::shared_ptr<kit::View> containerView_;
  std::shared_ptr<kit::View> dialogView_;
  ButtonCallback onButtonTouchUpInside_;
  bool selfDelegate_ = true;
  bool closing_ = false;
  std::weak_ptr<VelumAlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_{"Close"};
  bool useMotionEffects_ = false;
  double buttonHeight_ = 0;
  double buttonSpacerHeight_ = 0;
  kit::ObserverToken keyboardShowObserver_;
  kit::ObserverToken keyboardHideObserver_;
};

}  // namespace kestrova
