/*
 * Fills the crowdfunding list entry table with factories, each building a new screen from its
 * arguments, and points the order side's itemDetail entry at the list table's own itemDetail. The
 * BadgeChooser adapter turns the badge list's delegate call into the Choose callback and is owned
 * by the badge screen's chooser field. Entries of either table that are not assigned here keep
 * whatever they held.
 */
#include "app/CrowdFundMineScreens.h"

#include <functional>
#include <memory>

#include "crowdfund/CrowdfundScreensHelper.h"
#include "crowdfund/mine/MyCrowdFundAllDetailController.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundItemDetailController.h"
#include "crowdfund/mine/MyCrowdFundLists.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "crowdfund/order/MyCrowdFundTransationDetailVC.h"

namespace kestrova {

namespace {

// The badge list reports a chosen badge to the list that opened it.
class BadgeChooser : public MyItemTransationOrIncomeVCDelegate {
 public:
  explicit BadgeChooser(CrowdFundListEntries::Choose choose) : choose_(std::move(choose)) {}
  void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&, const std::string& itemName,
                                        const std::any& record) override {
    // A record of another type or a null pointer fails the pointer any_cast check and is ignored,
    // as is a missing choose callback.
    const auto* right = std::any_cast<std::shared_ptr<CrowdFundElement>>(&record);
    if (right && *right && choose_) choose_(itemName, *right);
  }

 private:
  CrowdFundListEntries::Choose choose_;
};

}  // namespace

void installCrowdFundMineScreens() {
  auto& lists = crowdFundListEntries();
  lists.itemDetail = [](const std::string& itemID, const std::string& itemName, unsigned currentIndex,
                        bool incomeOnly) -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundItemDetailController>();
    screen->itemID = itemID;
    screen->itemName = itemName;
    screen->currentIndex = currentIndex;
    screen->isIncomeOnly = incomeOnly;
    return screen;
  };
  lists.bonusList = [](const std::string& itemID, const std::string& itemName,
                       CrowdFundListEntries::Choose choose) -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundItemBonusOnlyVC>();
    screen->itemID = itemID;
    screen->itemName = itemName;
    // The screen's chooser field owns the adapter; delegate is only pointed at it.
    screen->chooser = std::make_shared<BadgeChooser>(std::move(choose));
    screen->delegate = screen->chooser;
    return screen;
  };
  // The status code is unused here; only the confirmation screen below takes it.
  lists.orderDetail = [](const std::string& orderId, uint32_t) -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundTransationDetailVC>();
    screen->setOrderId(orderId);
    return screen;
  };
  lists.confirmOrder = [](const std::string& orderId, uint32_t statusCode) -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<KTCrowfundConfirmBuyVC>();
    screen->setOrderId(orderId);
    screen->setOriginStatus(statusCode);
    return screen;
  };
  // The order road's links to a project's transactions.
  crowdfundEntries().itemDetail = [](const std::string& projectId, const std::string& projectName,
                                     int tab) -> std::shared_ptr<kit::ViewController> {
    // Looks the list entry up at call time, so a later replacement of lists.itemDetail is
    // followed; when it is empty the answer is nullptr. The tab is passed on as the list index,
    // with incomeOnly false.
    auto& entry = crowdFundListEntries().itemDetail;
    return entry ? entry(projectId, projectName, static_cast<unsigned>(tab), false) : nullptr;
  };
  lists.allDetail = [](const std::vector<std::shared_ptr<CrowdFundProjectAsset>>& items,
                       unsigned currentIndex) -> std::shared_ptr<kit::ViewController> {
    auto screen = std::make_shared<MyCrowdFundAllDetailController>();
    screen->itemArray = items;
    screen->currentIndex = currentIndex;
    return screen;
  };
}

}  // namespace kestrova
