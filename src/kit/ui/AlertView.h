#pragma once
// A modal alert: title, message and buttons over a dimmed window. A tapped button is reported to
// the delegate and the handler with its index, then the alert goes away.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Asker.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ModalPanel.h"

namespace kit {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButton(AlertView& /*alert*/, int /*buttonIndex*/) {}
  virtual void alertViewWillPresent(AlertView& /*alert*/) {}
  virtual void alertViewDidPresent(AlertView& /*alert*/) {}
  virtual void alertViewWillDismiss(AlertView& /*alert*/, int /*buttonIndex*/) {}
  virtual void alertViewDidDismiss(AlertView& /*alert*/, int /*buttonIndex*/) {}
};

class AlertView : public ModalPanel {
 public:
  using Handler = std::function<void(AlertView& alert, int buttonIndex)>;

  // The cancel button, when given, is button 0; the other titles follow in order.
  // `asker` is whose question this is: it decides whether the alert outlives a session's end.
  AlertView(Asker asker, std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);

  // Returns the new button's index.
  int addButton(std::string title);
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitle(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index);
  // The first button that is not the cancel button, or -1.
  int firstOtherButtonIndex() const;

  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  // Called after the delegate with the tapped button's index.
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const Asker& asker() const { return asker_; }
  std::shared_ptr<ViewController> screenAskedFor() const override { return asker_.screen(); }
  bool servesAccount() const override { return asker_.servesAccount(); }

  // Shows the alert on the key window, above everything else.
  void show();
  // Closes the alert as if that button had been chosen, without reporting a click.
  void dismissWithClickedButtonIndex(int index, bool animated);
  // The view of button `index` (for tests), or nullptr.
  std::shared_ptr<Button> buttonView(int index) const;

  static constexpr double kWidth = 270;
  static constexpr double kButtonHeight = 44;

  void layoutSubviews() override;

 private:
  void buildButtons();
  void clicked(int index);

  Asker asker_;
  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  Handler handler_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace kit
