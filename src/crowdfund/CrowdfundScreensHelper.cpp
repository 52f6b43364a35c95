/*
 * Holds the shared list of transaction-list class names and small helpers for the crowdfunding
 * screens. pushItemDetail opens a project's transaction list through openScreen. showWindowOverlay
 * and hideOverlay show and later remove a progress overlay.
 */
#include "crowdfund/CrowdfundScreensHelper.h"

#include "base/Navigator.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"

namespace kestrova {

CrowdfundEntries& crowdfundEntries() {
  static CrowdfundEntries entries;
  return entries;
}

void pushItemDetail(kit::ViewController& from, const std::string& projectId, const std::string& projectName) {
  // Index 1 asks for the transaction list; a null screen means the entry is not available yet.
  auto lists = openScreen(screens::CrowdFundItemLists{projectId, projectName, 1, false});
  if (!lists) return crowdfundui::outcomeToast(kit::localizedString("products_entry_unavailable"));
  if (auto* nav = from.navigationController()) nav->pushViewController(lists, true);
}

std::shared_ptr<kit::ProgressOverlay> showWindowOverlay(kit::ViewController& screen) {
  kit::View* window = screen.view()->window();
  // Falls back to the screen's own view when it is in no window, so an overlay is always shown
  // somewhere.
  return kit::ProgressOverlay::showOn(window ? *window : *screen.view());
}

void hideOverlay(const std::shared_ptr<kit::ProgressOverlay>& overlay, bool animated) {
  if (!overlay) return;
  // Set before hiding, so the overlay leaves its superview once hidden.
  overlay->setRemovesFromSuperviewOnHide(true);
  overlay->hide(animated);
}

}  // namespace kestrova
