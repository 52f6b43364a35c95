#include "crowdfund/mine/MyCrowdFundAllDetailController.h"

#include "crowdfund/mine/MyCrowdFundItemDetailController.h"
#include "kit/ui/NavigationController.h"
#include "trading/MyItemDetailViewController.h"

namespace kestrova {

void MyCrowdFundAllDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& root = *view();
  const double top = heightNavBar();
  const kit::Rect frame{0, top, root.frame().size.width, root.frame().size.height - top};
  auto me = std::static_pointer_cast<MyCrowdFundAllDetailController>(shared_from_this());
  auto listener = std::static_pointer_cast<MyAllBuyDetailViewControllerDelegate>(me);
  const auto holdings = CrowdFundRowTexts::holdingsOf(itemArray);

  incomeList_ = std::make_shared<MyCrowdFundAllIncomeVC>();
  transactionList_ = std::make_shared<MyCrowdFundAllTransationVC>();
  for (MyFinanceAllTransationOrIncomeVC* list : {static_cast<MyFinanceAllTransationOrIncomeVC*>(incomeList_.get()),
                                                 static_cast<MyFinanceAllTransationOrIncomeVC*>(transactionList_.get())}) {
    list->itemArray = holdings;
    list->headerImageDic = headerImageDic;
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
  std::weak_ptr<MyCrowdFundAllDetailController> weak = me;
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

void MyCrowdFundAllDetailController::clickSegmentedButton(int segment) {
  if (!incomeList_ || !transactionList_) return;
  currentIndex = segment == 1 ? 1 : 0;
  if (segment == 1) {
    detaillists::showList(*transactionList_->view(), *incomeList_->view());
  } else {
    detaillists::showList(*incomeList_->view(), *transactionList_->view());
  }
  bringNavigationBarToFront();
}

void MyCrowdFundAllDetailController::selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC&,
                                                                        const std::string& name, const std::any& record) {
  auto screen = crowdfundlists::rowScreen(record, name);
  if (!screen) return;
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace kestrova
