#include "base/SessionBoundary.h"

#include <memory>
#include <vector>

#include "base/XJMenuFrameController.h"
#include "base/XJNavBaseViewController.h"
#include "kit/ui/ModalPanel.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "ui/VelumAlertView.h"

namespace kestrova {

namespace {

// Alerts and sheets anywhere, dialogs, and the progress boxes laid over the window or the root
// screen (a screen's own progress box goes with the screen, or with its logged-out state). Toasts
// ask nothing and are gone in seconds; the one that says why the session ended must be read.
// `level` is the depth of `view`'s subviews: 0 the window's own, 1 those of the root screen's view.
// Overlays that stay because the screen they ask for serves no account are noted in `asked`: they
// follow that screen.
void withdrawSessionViews(kit::View& view, int level, std::vector<std::shared_ptr<kit::View>>& out,
                          std::vector<std::shared_ptr<kit::View>>& asked) {
  for (const auto& sub : view.subviews()) {
    const bool windowWide = level <= 1;
    const bool overlay = dynamic_cast<kit::ModalPanel*>(sub.get()) ||
                         dynamic_cast<VelumAlertView*>(sub.get()) ||
                         (windowWide && dynamic_cast<kit::ProgressOverlay*>(sub.get()));
    if (overlay && sub->servesAccount()) {
      out.push_back(sub);
      continue;
    }
    if (overlay && sub->screenAskedFor()) asked.push_back(sub);
    withdrawSessionViews(*sub, level + 1, out, asked);
  }
}

// Whether `screen` is still among the window's screens: its container's chain leads to the root,
// directly or through the screens presenting it.
bool heldByWindow(const kit::ViewController& screen, const kit::ViewController* root) {
  const kit::ViewController* at = &screen;
  while (at) {
    while (at->parentViewController()) at = at->parentViewController();
    if (at == root) return true;
    at = at->presentingViewController().get();
  }
  return false;
}

void withdraw(const std::shared_ptr<kit::View>& view) {
  if (auto* panel = dynamic_cast<kit::ModalPanel*>(view.get())) return panel->withdraw();
  if (auto* dialog = dynamic_cast<VelumAlertView*>(view.get())) return dialog->withdraw();
  view->removeFromSuperview();
}

// A screen that stays (a stack's first, the menu frame's centre): what it holds of the account goes,
// through its stack, its centre or its own logged-out state.
void endSessionInKept(kit::ViewController& screen) {
  if (auto* nav = dynamic_cast<kit::NavigationController*>(&screen)) {
    const auto stack = nav->viewControllers();
    for (size_t i = 1; i < stack.size(); ++i) {
      if (!stack[i]->servesAccount()) continue;
      nav->popToViewController(stack[i - 1].get(), false);
      break;
    }
    if (!stack.empty()) endSessionInKept(*stack.front());
    return;
  }
  if (auto* frame = dynamic_cast<XJMenuFrameController*>(&screen)) {
    if (auto centre = frame->centerViewController()) endSessionInKept(*centre);
    return;
  }
  if (auto* kept = dynamic_cast<XJNavBaseViewController*>(&screen); kept && kept->servesAccount())
    kept->sessionDidEnd();
}

// The screens: presented ones from the first that serves the account all go (a public one stays
// without the account's screens pushed onto it); then those under them, the menu frame's centre or
// a navigation at the root.
void endSessionInScreens(kit::ViewController& root) {
  for (kit::ViewController* presenter = &root; auto* presented = presenter->presentedViewController();
       presenter = presented) {
    if (screenServesAccount(*presented)) {
      presenter->dismissViewController(false);
      break;
    }
    if (dynamic_cast<kit::NavigationController*>(presented)) endSessionInKept(*presented);
  }
  endSessionInKept(root);
}

}  // namespace

bool screenServesAccount(const kit::ViewController& screen) {
  if (const auto* nav = dynamic_cast<const kit::NavigationController*>(&screen)) {
    const auto& stack = nav->viewControllers();
    return !stack.empty() && stack.front()->servesAccount();
  }
  return screen.servesAccount();
}

void endSessionOnScreen(kit::Window& window) {
  std::vector<std::shared_ptr<kit::View>> views, asked;
  withdrawSessionViews(window, 0, views, asked);
  // The root screen's view and the presented ones' are searched too: a screen presented over the
  // whole window (the lock) takes the one under it off the window until it goes.
  auto root = window.rootViewController();
  for (kit::ViewController* at = root.get(); at; at = at->presentedViewController()) {
    if (!at->isViewLoaded() || at->view()->window()) continue;
    withdrawSessionViews(*at->view(), at == root.get() ? 1 : 2, views, asked);
  }
  for (const auto& view : views) withdraw(view);
  if (root) endSessionInScreens(*root);
  // A public screen's question stays as long as its screen does.
  for (const auto& view : asked) {
    auto screen = view->screenAskedFor();
    if (!screen || !heldByWindow(*screen, root.get())) withdraw(view);
  }
}

}  // namespace kestrova
