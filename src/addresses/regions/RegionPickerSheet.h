#pragma once
// The bottom sheet both region pickers are built on: a dimming layer, a toolbar with "取消" and
// "完成" over a wheel, sliding in from the bottom of the host's view and out again.

#include <functional>
#include <memory>

#include "kit/ui/PickerView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"

namespace kestrova::regions {

struct RegionPickerSheet {
  static constexpr double kSlideDuration = 0.3;

  // Builds the layer, the toolbar and the wheel inside `view`.
  void build(kit::View& view, std::function<void()> cancel, std::function<void()> done);
  // Slides the sheet in; `opened` runs when it is up.
  void display(kit::View& view, std::function<void()> opened);
  // Slides the sheet out, then runs `completion`.
  void dismiss(kit::View& view, std::function<void()> completion);

  std::shared_ptr<kit::View> backView;
  std::shared_ptr<kit::View> alertView;
  std::shared_ptr<kit::Toolbar> toolbar;
  std::shared_ptr<kit::PickerView> pickerView;
};

}  // namespace kestrova::regions
