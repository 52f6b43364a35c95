#pragma once
// The crowdfunding screens' seams to screens of the holdings side that open from the order road.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ViewController.h"

namespace kestrova {

struct CrowdfundEntries {
  // A project's transaction list ("交易明细" of the order form, "查看详情 >" of the result):
  // (project id, project name, the tab to show: 1 for the transactions).
  using ItemDetailScreen =
      std::function<std::shared_ptr<kit::ViewController>(const std::string&, const std::string&, int)>;
  ItemDetailScreen itemDetail;
  // Class names of the transaction lists the payment unwinds to when no order form is in the stack.
  std::vector<std::string> transactionListClasses = {"MyCrowdFundAllDetailController",
                                                     "MyCrowdFundItemDetailController"};
};
CrowdfundEntries& crowdfundEntries();

// Pushes the project's transaction list, or tells the user it is not there yet.
void pushItemDetail(kit::ViewController& from, const std::string& projectId, const std::string& projectName);

}  // namespace kestrova
