/*
 * Shows the outcome of a payment from fields that must be set before the view loads, because
 * viewDidLoad reads them only once. initData maps transationState to a status image and to whether
 * the detail button is hidden. initView then places the status header below the navigation bar,
 * the confirm button under the header, and the detail button under that. Navigation-bar dragging
 * is turned off while the screen is visible and turned back on when it disappears or when the user
 * confirms.
 */
#include "crowdfund/order/MyCrowdFundTransationResultVC.h"

#include "crowdfund/CrowdfundScreensHelper.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"
#include "ui/TransationStatusView.h"

namespace kestrova {

void MyCrowdFundTransationResultVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::rgba(0.937, 0.937, 0.937));
  setTitle("结果详情");
  initData();
  initView();
  bringNavigationBarToFront();
}

void MyCrowdFundTransationResultVC::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Dragging stays off only while the screen is shown; viewDidDisappear turns it back on.
  setNavBarCanDrag(false);
}

void MyCrowdFundTransationResultVC::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  setNavBarCanDrag(true);
}

void MyCrowdFundTransationResultVC::initData() {
  // Any value other than kFailure and kProcessing, including unknown ones, is shown as a success.
  switch (transationState) {
    case kFailure:
      statusImageName_ = "transation_status_faield.png";
      // Only a failure hides "查看详情 >".
      displayButtonHidden_ = true;
      break;
    case kProcessing:
      statusImageName_ = "transation_detail_waiting.png";
      displayButtonHidden_ = false;
      break;
    default:
      statusImageName_ = "transation_status_success.png";
      displayButtonHidden_ = false;
      break;
  }
}

void MyCrowdFundTransationResultVC::initView() {
  const double w = view()->bounds().width();
  auto header = std::make_shared<TransationStatusView>(
      kit::Rect{0, heightNavBar(), w, TransationStatusView::viewHeight()});
  header->setBackgroundColor(kit::Color::white());
  header->setImage(crowdfundui::packageImage(statusImageName_));
  header->setStatus(status);
  header->setStatusDesc(statusDesc);
  view()->addSubview(header);
  buttonConfirm_ = crowdfundui::redButton({10, header->frame().maxY() + 20, w - 20, 46}, "我知道了");
  buttonConfirm_->addTarget(std::static_pointer_cast<MyCrowdFundTransationResultVC>(shared_from_this()),
                            &MyCrowdFundTransationResultVC::backAction, kit::ControlEvent::TouchUpInside);
  view()->addSubview(buttonConfirm_);
  // The gap is 10 points on screens at least 568 high and 5 on shorter ones.
  const double gap = kit::mainScreenSize().height >= 568 ? 10 : 5;
  // The button is 75 wide and starts 89 from the right edge, which leaves a 14-point right margin.
  buttonDisplay_ = std::make_shared<kit::Button>(kit::Rect{w - 89, buttonConfirm_->frame().maxY() + gap, 75, 30});
  buttonDisplay_->setTitle("查看详情 >");
  buttonDisplay_->setTitleColor(crowdfundui::kBlue);
  buttonDisplay_->titleLabel()->setFont(kit::Font::system(15));
  buttonDisplay_->setHidden(displayButtonHidden_);
  buttonDisplay_->addTarget(std::static_pointer_cast<MyCrowdFundTransationResultVC>(shared_from_this()),
                            &MyCrowdFundTransationResultVC::displayItemDetail, kit::ControlEvent::TouchUpInside);
  view()->addSubview(buttonDisplay_);
}

void MyCrowdFundTransationResultVC::backAction() {
  // Dragging is restored here as well as on disappear. If the delegate is gone, the tap only
  // restores dragging.
  setNavBarCanDrag(true);
  // The payment screen unwinds the purchase; this screen never pops itself.
  if (auto d = delegate.lock()) d->backTransationResult();
}

// The project id and name come from the public fields set by the payment screen.
void MyCrowdFundTransationResultVC::displayItemDetail() { pushItemDetail(*this, projectId, projectName); }

}  // namespace kestrova
