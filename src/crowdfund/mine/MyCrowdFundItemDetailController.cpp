#include "crowdfund/mine/MyCrowdFundItemDetailController.h"

#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"

namespace kestrova {

namespace crowdfundlists {

std::shared_ptr<kit::SegmentedControl> makeSegment(unsigned selected) {
  auto control = std::make_shared<kit::SegmentedControl>(std::vector<std::string>{"权益明细", "交易明细"});
  control->setFrame({30, 7, 140, 30});
  control->setTintColor(kit::Color::rgba(252 / 255.0, 237 / 255.0, 237 / 255.0));
  control->setBorderWidth(1);
  control->setBorderColor(kit::Color::white(1.0, 0.8));
  control->setCornerRadius(4);
  control->setBackgroundColor(kit::Color::clear());
  for (size_t i = 0; i < control->numberOfSegments(); ++i) control->segmentLabel(i)->setFont(kit::Font::system(14));
  control->setSelectedSegmentIndex(selected == 1 ? 1 : 0);
  detaillists::markSelected(*control);
  return control;
}

std::shared_ptr<kit::ViewController> rowScreen(const std::any& record, const std::string& itemName) {
  if (const auto* element = std::any_cast<std::shared_ptr<CrowdFundElement>>(&record); element && *element) {
    CrowdFundElement& right = **element;
    right.projectName = itemName;
    if (dynamic_cast<CrowdFundBonus*>(&right)) {
      auto detail = std::make_shared<MyCrowdFundBonusDetailVC>();
      detail->orderId = right.orderId;
      detail->elementId = right.elementId;
      detail->projectCode = right.projectId;
      detail->projectName = right.projectName;
      return detail;
    }
    auto detail = std::make_shared<MyCrowdFundElementDetailVC>();
    if (auto* goods = dynamic_cast<CrowdFundGoods*>(&right)) detail->link = goods->link.value_or("");
    detail->orderId = right.orderId;
    detail->elementId = right.elementId;
    detail->projectCode = right.projectId;
    detail->projectName = right.projectName;
    return detail;
  }
  if (const auto* line = std::any_cast<std::shared_ptr<CrowdFundBuyDetail>>(&record); line && *line) {
    auto& entries = crowdFundListEntries();
    auto& open = (*line)->statusCode == 1 ? entries.confirmOrder : entries.orderDetail;
    if (!open) {
      kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
      return nullptr;
    }
    return open((*line)->orderId, (*line)->statusCode);
  }
  return nullptr;
}

}  // namespace crowdfundlists

void MyCrowdFundItemDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& root = *view();
  const double top = heightNavBar();
  const kit::Rect frame{0, top, root.frame().size.width, root.frame().size.height - top};
  auto me = std::static_pointer_cast<MyCrowdFundItemDetailController>(shared_from_this());
  auto listener = std::static_pointer_cast<MyItemTransationOrIncomeVCDelegate>(me);

  incomeList_ = isIncomeOnly ? std::make_shared<MyCrowdFundItemIncomeOnlyVC>() : std::make_shared<MyCrowdFundItemIncomeVC>();
  transactionList_ = std::make_shared<MyCrowdFundItemTransationVC>();
  for (MyFinanceItemTransationOrIncomeVC* list :
       {static_cast<MyFinanceItemTransationOrIncomeVC*>(incomeList_.get()),
        static_cast<MyFinanceItemTransationOrIncomeVC*>(transactionList_.get())}) {
    list->itemID = itemID;
    list->itemName = itemName;
    list->delegate = listener;
  }
  incomeList_->view()->setFrame(frame);
  root.addSubview(incomeList_->view());
  addChildViewController(incomeList_);
  transactionList_->view()->setFrame(frame);
  root.addSubview(transactionList_->view());
  addChildViewController(transactionList_);

  clickSegmentedButton(static_cast<int>(currentIndex));
  segment_ = crowdfundlists::makeSegment(currentIndex);
  std::weak_ptr<MyCrowdFundItemDetailController> weak = me;
  segment_->addAction(kit::ControlEvent::ValueChanged, [weak](kit::Control& control) {
    auto screen = weak.lock();
    auto* segment = dynamic_cast<kit::SegmentedControl*>(&control);
    if (!screen || !segment) return;
    detaillists::markSelected(*segment);
    screen->clickSegmentedButton(segment->selectedSegmentIndex());
  });
  navBarAddTitleView(segment_);
  bringNavigationBarToFront();
}

void MyCrowdFundItemDetailController::clickSegmentedButton(int segment) {
  if (!incomeList_ || !transactionList_) return;
  if (segment == 1) {
    detaillists::showList(*transactionList_->view(), *incomeList_->view());
  } else {
    detaillists::showList(*incomeList_->view(), *transactionList_->view());
  }
  bringNavigationBarToFront();
}

void MyCrowdFundItemDetailController::backAction() {
  if (auto listener = delegate.lock()) {
    if (listener->backAfterTransation()) return;
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void MyCrowdFundItemDetailController::selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&,
                                                                       const std::string& name, const std::any& record) {
  auto screen = crowdfundlists::rowScreen(record, name);
  if (!screen) return;
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace kestrova
