#include "session/KORUControlPlugin.h"

#include "kit/ui/NavigationController.h"

namespace kestrova {

KORUControlPlugin::KORUControlPlugin() {
  registerCommand("finish", [this](const koru::KORUInvokeCommand& command) { finish(command); });
}

void KORUControlPlugin::finish(const koru::KORUInvokeCommand& command) {
  auto keep = shared_from_this();  // popping the screen releases its web view and this plugin
  if (auto screen = webViewController_.lock()) {
    // At the root of its navigation controller nothing is popped.
    if (auto* navigation = screen->navigationController()) navigation->popViewController(true);
  }
  toCallBackSuccessWithCommand(command);
}

}  // namespace kestrova
