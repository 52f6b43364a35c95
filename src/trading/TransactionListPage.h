#pragma once
// What the paged transaction and income lists share: a holding as a list knows it, and one page
// as a loader hands it over. A loader runs on a worker thread and touches no list state: the list
// stores the page it returns on the main queue.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrova {

struct ListHolding {
  std::string itemId;
  std::string itemName;
  std::any record;  // the subclass's own record of the holding (AccountItemAsset for the fund lists)
};

struct ListPage {
  int32_t resultCode = 0;
  int32_t total = 0;        // the rows of every page together
  std::vector<std::any> rows;  // the records of this page, in answer order
};

using ListPageLoader = std::function<ListPage()>;

}  // namespace kestrova
