#pragma once
// A small diagnostic window for the host app: it floats at the status bar's level, lets touches
// through, and shows every second whether the login-page cache is enabled and which module
// versions it holds. Nothing shows it unless the host app does.
#include <memory>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace koru {

class KORUMonitorWindow : public kit::Window {
 public:
  KORUMonitorWindow();
  ~KORUMonitorWindow() override;

  const std::shared_ptr<kit::Label>& monitorLabel() const { return monitorLabel_; }
  const std::shared_ptr<kit::Timer>& refreshTimer() const { return refreshTimer_.timer(); }

  // "enabled(1), [{id,version}…]" from the stored cache status.
  static std::string statusText();

  std::string className() const override { return "KORUMonitorWindow"; }

 private:
  std::shared_ptr<kit::Label> monitorLabel_;
  kit::TimerHandle refreshTimer_;
};

}  // namespace koru
