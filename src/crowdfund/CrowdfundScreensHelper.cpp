#include "crowdfund/CrowdfundScreensHelper.h"

#include "base/Seams.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "products/CrowdfundUI.h"

namespace kestrova {

CrowdfundEntries& crowdfundEntries() {
  static CrowdfundEntries entries;
  return entries;
}

namespace {
const SeamRegistration kItemDetailSeam("crowdfunding transaction list entry",
                                       [] { return static_cast<bool>(crowdfundEntries().itemDetail); });
}  // namespace

void pushItemDetail(kit::ViewController& from, const std::string& projectId, const std::string& projectName) {
  auto& entry = crowdfundEntries().itemDetail;
  if (!entry) return crowdfundui::outcomeToast(kit::localizedString("products_entry_unavailable"));
  if (auto* nav = from.navigationController()) nav->pushViewController(entry(projectId, projectName, 1), true);
}

}  // namespace kestrova
