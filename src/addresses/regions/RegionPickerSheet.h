#pragma once
// The bottom sheet both region pickers are built on: a dimming layer, a toolbar with "取消" and
// "完成" over a wheel, sliding in from the bottom of the host's view and out again. While the
// region tables cannot be read (another process holds the store) it says so over the wheel, and
// the picker reads them again on the app's clock until they answer.

#include <functional>
#include <memory>
#include <string>

#include "kit/dispatch/DelayedCall.h"
#include "kit/ui/Label.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"

namespace kestrova::regions {

struct RegionPickerSheet {
  static constexpr double kSlideDuration = 0.3;
  // How long an unreadable store is left alone before the regions are read again.
  static constexpr double kRereadInterval = 1.0;
  // The string table's key of what the sheet says while the regions cannot be read.
  static constexpr const char* kUnreadableKey = "region_unreadable_string";

  static std::string unreadableMessage();

  // Builds the layer, the toolbar and the wheel inside `view`.
  void build(kit::View& view, std::function<void()> cancel, std::function<void()> done);
  // Slides the sheet in; `opened` runs when it is up.
  void display(kit::View& view, std::function<void()> opened);
  // Slides the sheet out, then runs `completion`.
  void dismiss(kit::View& view, std::function<void()> completion);

  // Shows or hides the message over the wheel. While shown and the sheet is displayed, `reread`
  // runs after each interval (one call pending at a time) until the message goes or the sheet
  // does; a sheet displayed again is the picker's to read at once.
  void showUnreadable(bool unreadable, std::function<void()> reread);
  // Done with nothing to choose: says why, briefly, on top of the sheet.
  void toastUnreadable(kit::View& view);

  std::shared_ptr<kit::View> backView;
  std::shared_ptr<kit::View> alertView;
  std::shared_ptr<kit::Toolbar> toolbar;
  std::shared_ptr<kit::PickerView> pickerView;
  std::shared_ptr<kit::Label> messageLabel;
  // From display() until dismiss(); opened() from the end of the slide-in.
  bool displayed() const { return shown_->displayed; }
  bool opened() const { return shown_->opened; }

  kit::DelayedCall reread;

 private:
  // Shared with the slide-in's completion, which may come after the picker is gone.
  struct Shown {
    bool displayed = false;
    bool opened = false;
  };
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
};

}  // namespace kestrova::regions
