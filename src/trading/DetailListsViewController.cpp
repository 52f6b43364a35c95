/*
 * Builds and drives a screen holding two lists. installLists places both child lists in the same
 * frame below the navigation bar. installSegment puts a segmented switch in the bar, and each
 * change of the switch calls clickSegmentedButton, which lets showSegment bring the chosen list
 * forward and hide the other. installLists must run before installSegment, because showSegment
 * does nothing until both lists exist. The detaillists helpers style the switch and pick the
 * screen a tapped transaction row opens, and openScreen pushes that screen.
 */
#include "trading/DetailListsViewController.h"

#include "api/TradingRecords.h"
#include "base/Navigator.h"
#include "kit/ui/NavigationController.h"
#include "products/FinanceManager.h"
#include "trading/KTTransationDetailViewController.h"

namespace kestrova {

namespace detaillists {

namespace {
const kit::Color kSelectedRed = kit::Color::rgba(210 / 255.0, 0, 0);
}

std::shared_ptr<kit::SegmentedControl> makeSegment(const std::vector<std::string>& titles, int selected) {
  auto control = std::make_shared<kit::SegmentedControl>(titles);
  control->setFrame({30, 7, 140, 30});
  control->setTintColor(kit::Color::rgba(252 / 255.0, 237 / 255.0, 237 / 255.0));
  control->setBorderWidth(1);
  control->setBorderColor(kit::Color::white(1.0, 0.8));
  control->setCornerRadius(4);
  control->setBackgroundColor(kit::Color::clear());
  for (size_t i = 0; i < control->numberOfSegments(); ++i)
    control->segmentLabel(i)->setFont(kit::Font::system(14));
  // Any value other than 1 selects the first segment, which matches showSegment's rule that only 1
  // means the transactions.
  control->setSelectedSegmentIndex(selected == 1 ? 1 : 0);
  // Applied once here, because the value-changed action only recolours on later changes.
  markSelected(*control);
  return control;
}

void markSelected(kit::SegmentedControl& control) {
  for (size_t i = 0; i < control.numberOfSegments(); ++i) {
    const bool on = static_cast<int>(i) == control.selectedSegmentIndex();
    control.segmentLabel(i)->setTextColor(on ? kSelectedRed : kit::Color::white());
    control.segmentLabel(i)->setBackgroundColor(on ? kit::Color::white() : kit::Color::clear());
    control.segmentLabel(i)->setTextAlignment(kit::TextAlignment::Center);
    control.segmentLabel(i)->setCornerRadius(3);
  }
}

void showList(kit::View& shown, kit::View& hidden) {
  // Both lists share one frame, so the shown list is raised above the other before the other is
  // hidden.
  if (auto* parent = shown.superview()) parent->bringSubviewToFront(&shown);
  shown.setHidden(false);
  hidden.setHidden(true);
}

std::shared_ptr<kit::ViewController> transactionScreen(const std::any& record, const std::string& itemName) {
  // A pointer any_cast yields null instead of throwing when the record holds some other type, so
  // such records give no screen.
  const auto* item = std::any_cast<std::shared_ptr<BuyDetailItem>>(&record);
  if (!item || !*item) return nullptr;
  const auto& catalogue = FinanceManager::sharedManager().financeDic();
  if (catalogue) {
    auto product = catalogue->find((*item)->itemId);
    // A bank or insurance transaction opens its own feature's order screen, when there is one.
    if (product != catalogue->end() && product->second && product->second->isBankOrInsurance()) {
      // When openScreen gives no screen, the code falls through to the fund transaction detail
      // below.
      if (auto screen = openScreen(screens::InsuranceOrder{*item, product->second->productName})) return screen;
    }
  }
  auto detail = std::make_shared<KTTransationDetailViewController>();
  detail->itemName = itemName;
  detail->item = *item;
  return detail;
}

}  // namespace detaillists

void DetailListsViewController::installLists(const std::shared_ptr<kit::ViewController>& income,
                                             const std::shared_ptr<kit::ViewController>& transactions) {
  income_ = income;
  transactions_ = transactions;
  auto& root = *view();
  const double top = heightNavBar();
  const kit::Rect frame{0, top, root.frame().size.width, root.frame().size.height - top};
  // Both lists get the same frame. Until a segment is shown, the transactions list sits on top
  // because it is added last.
  for (const auto& list : {income_, transactions_}) {
    list->view()->setFrame(frame);
    root.addSubview(list->view());
    addChildViewController(list);
  }
}

void DetailListsViewController::installSegment(const std::vector<std::string>& titles, int selected) {
  // Runs before the switch exists, so the first list is also chosen through the overridable
  // clickSegmentedButton.
  clickSegmentedButton(selected);
  segment_ = detaillists::makeSegment(titles, selected);
  // The action holds the screen weakly because the screen owns the switch, and the switch owns the
  // action. A strong capture would keep the screen alive through its own switch.
  std::weak_ptr<DetailListsViewController> weak =
      std::static_pointer_cast<DetailListsViewController>(shared_from_this());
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

bool DetailListsViewController::showSegment(int segment) {
  if (!income_ || !transactions_) return false;
  if (segment == 1) {
    detaillists::showList(*transactions_->view(), *income_->view());
  } else {
    detaillists::showList(*income_->view(), *transactions_->view());
  }
  bringNavigationBarToFront();
  return true;
}

void DetailListsViewController::backThrough(const std::weak_ptr<MyBuyAndIncomeDetailDelegate>& delegate) {
  if (auto listener = delegate.lock()) {
    // A delegate that answers true has handled the way back itself, so no pop follows.
    if (listener->backAfterTransation()) return;
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void DetailListsViewController::openScreen(const std::shared_ptr<kit::ViewController>& screen) {
  if (!screen) return;
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace kestrova
