#pragma once
// A list of choices sliding up from the bottom of the window: a destructive button first, then the
// others, the cancel button last. A tap outside the buttons chooses cancel.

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

class ActionSheet;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButton(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
  virtual void actionSheetWillPresent(ActionSheet& /*sheet*/) {}
  virtual void actionSheetDidPresent(ActionSheet& /*sheet*/) {}
  virtual void actionSheetWillDismiss(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
  virtual void actionSheetDidDismiss(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
};

class ActionSheet : public ModalPanel {
 public:
  using Handler = std::function<void(ActionSheet& sheet, int buttonIndex)>;

  // `asker` is whose question this is: it decides whether the sheet outlives a session's end.
  ActionSheet(Asker asker, std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  int addButton(std::string title);
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitle(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index);
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(int index);
  int firstOtherButtonIndex() const;

  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const Asker& asker() const { return asker_; }
  std::shared_ptr<ViewController> screenAskedFor() const override { return asker_.screen(); }
  bool servesAccount() const override { return asker_.servesAccount(); }

  // Shows the sheet over the window of `view` (the key window when it has none).
  void showInView(const View& view);
  void dismissWithClickedButtonIndex(int index, bool animated);
  std::shared_ptr<Button> buttonView(int index) const;

  static constexpr double kButtonHeight = 44;
  static constexpr double kMargin = 8;

  void layoutSubviews() override;

 protected:
  void touchesEnded(const Touches& touches) override;

 private:
  void buildButtons();
  void clicked(int index);

  Asker asker_;
  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  Handler handler_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  std::shared_ptr<View> panel_;
  std::shared_ptr<Label> titleLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace kit
