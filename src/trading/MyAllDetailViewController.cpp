#include "trading/MyAllDetailViewController.h"

#include "kit/ui/NavigationController.h"
#include "trading/MyItemDetailViewController.h"

namespace kestrova {

void MyAllDetailViewController::setHoldings(const std::vector<std::shared_ptr<AccountItemAsset>>& holdings) {
  itemArray.clear();
  for (const auto& holding : holdings) {
    if (holding) itemArray.push_back({holding->itemId, holding->itemName, holding});
  }
}

void MyAllDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& root = *view();
  const double top = heightNavBar();
  const kit::Rect frame{0, top, root.frame().size.width, root.frame().size.height - top};
  auto me = std::static_pointer_cast<MyAllDetailViewController>(shared_from_this());

  incomeList_ = std::make_shared<MyFinanceAllIncomeVC>();
  incomeList_->itemArray = itemArray;
  incomeList_->headerImageDic = headerImageDic;
  addChildViewController(incomeList_);
  incomeList_->view()->setFrame(frame);
  root.addSubview(incomeList_->view());

  transactionList_ = std::make_shared<MyFinanceAllTransactionVC>();
  transactionList_->itemArray = itemArray;
  transactionList_->headerImageDic = headerImageDic;
  transactionList_->delegate = std::static_pointer_cast<MyAllBuyDetailViewControllerDelegate>(me);
  addChildViewController(transactionList_);
  transactionList_->view()->setFrame(frame);
  root.addSubview(transactionList_->view());

  clickSegmentedButton(currentIndex);
  segment_ = detaillists::makeSegment(currentIndex);
  std::weak_ptr<MyAllDetailViewController> weak = me;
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

void MyAllDetailViewController::clickSegmentedButton(int segment) {
  if (!incomeList_ || !transactionList_) return;
  if (segment == 1) {
    detaillists::showList(*transactionList_->view(), *incomeList_->view());
  } else {
    detaillists::showList(*incomeList_->view(), *transactionList_->view());
  }
  currentIndex = segment;
  bringNavigationBarToFront();
}

void MyAllDetailViewController::selectMyAllBuyDetailViewController(MyFinanceAllTransationOrIncomeVC&,
                                                                    const std::string& itemName,
                                                                    const std::any& record) {
  auto screen = detaillists::transactionScreen(record, itemName);
  if (!screen) return;
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace kestrova
