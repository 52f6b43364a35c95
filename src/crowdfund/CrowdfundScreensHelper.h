#pragma once
// What the order road knows of the holdings side: the transaction lists it unwinds to, and the
// project's transaction list it opens.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

struct CrowdfundEntries {
  // Class names of the transaction lists the payment unwinds to when no order form is in the stack.
  std::vector<std::string> transactionListClasses = {"MyCrowdFundAllDetailController",
                                                     "MyCrowdFundItemDetailController"};
};
CrowdfundEntries& crowdfundEntries();

// Pushes the project's transaction list ("交易明细" of the order form, "查看详情 >" of the result),
// or tells the user it is not there yet.
void pushItemDetail(kit::ViewController& from, const std::string& projectId, const std::string& projectName);

// The window-wide overlay of a request on its way (on the screen's own view when it is in no
// window). The caller keeps it and hides it with hideOverlay when the answer comes, whatever became
// of the screen meanwhile: one that has left is in no window, and the answer may no longer reach it.
std::shared_ptr<kit::ProgressOverlay> showWindowOverlay(kit::ViewController& screen);
void hideOverlay(const std::shared_ptr<kit::ProgressOverlay>& overlay, bool animated = true);

}  // namespace kestrova
