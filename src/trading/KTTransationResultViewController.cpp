/*
 * Drives the result screen in two passes. prepareContent turns the caller's fields into the
 * picture name, status line, step lists and button settings, and buildViews draws those into a
 * fresh scroll view. viewDidLoad runs both once, and refreshContent runs them again after the
 * caller changes the outcome. The buttons capture only a weak pointer, so taps after the screen is
 * gone do nothing. Leaving through the main button goes through backAction to the delegate, which
 * re-enables navigation-bar dragging first.
 */
#include "trading/KTTransationResultViewController.h"

#include <utility>

#include "base/Navigator.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "trading/FundCardList.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

// Orange, used only for the amount inside the success line.
const kit::Color KTTransationResultViewController::kMoneyColor = kit::Color::rgba(1, 114.0 / 255, 0);

namespace {

const kit::Color kBackground = kit::Color::white(239.0 / 255);
const kit::Color kStepText = kit::Color::white(102.0 / 255);
const kit::Color kLineColor = kit::Color::white(224.0 / 255);
const kit::Color kLinkColor = kit::Color::white(49.0 / 255);

// A text with no style runs.
StyledText plain(std::string text) { return StyledText{std::move(text), {}}; }

// A missing image yields null; otherwise it stretches from its centre so it fills the button's
// width.
kit::ImagePtr stretched(const std::string& name) {
  auto image = kit::imageNamed(name);
  return image ? stretchableImageByCenter(*image) : nullptr;
}

}  // namespace

std::shared_ptr<KTTransationResultViewController> KTTransationResultViewController::create() {
  return std::make_shared<KTTransationResultViewController>();
}

bool KTTransationResultViewController::isBankOrInsurance() const { return isBankOrInsuranceProduct(itemId); }

void KTTransationResultViewController::prepareContent() {
  const bool bankOrInsurance = isBankOrInsurance();
  // Only the known states say anything; an outcome nobody reported (-1 here) is still waiting.
  const int32_t state =
      transationState && *transationState >= 0 && *transationState <= kStateTimedOut ? *transationState : -1;
  // 0–2 are purchases or bookings, 3–4 sales, 5 failed, 6 processing, 7 timed out.
  const bool bought = state >= 0 && state <= 2;
  const bool sold = state == 3 || state == 4;
  const bool succeeded = bought || sold;

  if (state == kStateFailed) {
    statusImageName = "transation_status_faield.png";
  } else if (succeeded) {
    statusImageName = "transation_status_success.png";
    // Only a success replaces statusDesc with buyTime; otherwise the caller's text stays.
    statusDesc = buyTime;
  } else {
    // Processing, timed out, or not known: the waiting picture, never the success one.
    statusImageName = "transation_detail_waiting.png";
  }

  if (bankOrInsurance) {
    if (state == kStateFailed) {
      status = plain("预约失败");
    } else if (bought) {
      status = plain("预约成功");
    } else if (status.empty()) {
      status = plain(state == kStateTimedOut ? "受理超时" : "预约中");
    }
  } else if (state == kStateFailed) {
    status = plain("受理失败");
  } else if (succeeded) {
    const std::string head = std::string("成功") + (bought ? "投钱" : "收钱");
    StyledText line{head + money + kit::localizedString("unit_money"), {}};
    if (!money.empty()) {
      kit::TextStyleRun run;
      // Ranges count UTF-16 units: head is 4 units, so money "100.00" gives the run {4, 6}, which
      // colours only the amount and not the unit.
      run.range = kit::TextRange{kit::utf16Length(head), kit::utf16Length(money)};
      run.color = kMoneyColor;
      line.runs.push_back(run);
    }
    status = line;
  } else if (state == kStateTimedOut) {
    // A timed-out state keeps the caller's status; processing and unknown states below always
    // overwrite it.
    if (status.empty()) status = plain("受理超时");
  } else {
    status = plain("受理中");
  }

  // Cleared so that refreshContent rebuilds the lists instead of appending to them.
  titleArray.clear();
  dateArray.clear();
  iconArray.clear();
  if (bought) {
    // Each list ends at its first missing entry.
    for (const auto* title : {&textTitleOne, &textTitleTwo, &textTitleThree}) {
      if (!*title) break;
      titleArray.push_back(**title);
    }
    for (const auto* date : {&textDateOne, &textDateTwo, &textDateThree}) {
      if (!*date) break;
      dateArray.push_back(**date);
    }
    if (bankOrInsurance) {
      iconArray = {"trans_insurance_effect_start", "trans_insurance_effect_end", "trans_insurance_received"};
    } else {
      iconArray = {"transation_status_start_normal.png", "transation_status_display_normal.png",
                   "transation_status_display_normal.png"};
    }
  } else if (sold) {
    // The title is fixed, so a sale shows its one step only when the caller gave textDateOne.
    textTitleOne = "预计到账时间";
    titleArray = {*textTitleOne};
    if (textDateOne) dateArray = {*textDateOne};
    iconArray = {"transation_status_recieve_normal.png"};
  }

  confirmButtonTitle = state == kStateTimedOut ? "我知道了" : "完成";
  confirmRunsUpload = false;
  displayButtonTitle = "查看详情 >";
  displayButtonHidden = state == kStateFailed;
  // After a booking whose upload has not been done, the main button leads to the ID-card upload
  // instead of ending the flow.
  if (bought && bankOrInsurance && !hasUpload) {
    confirmButtonTitle = "设置收钱方式";
    confirmRunsUpload = true;
  }
}

void KTTransationResultViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("结果详情");
  setNavBarCanDrag(false);
  view()->setBackgroundColor(kBackground);
  prepareContent();
  buildViews();
  bringNavigationBarToFront();
}

void KTTransationResultViewController::refreshContent() {
  // Before the view loads there is nothing to redraw; viewDidLoad will prepare the content anyway.
  if (!isViewLoaded()) return;
  prepareContent();
  // The old scroll view goes away whole; buildViews replaces every view pointer.
  if (scrollView_) scrollView_->removeFromSuperview();
  buildViews();
  bringNavigationBarToFront();
}

void KTTransationResultViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setNavBarCanDrag(false);
}

void KTTransationResultViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setNavBarCanDrag(true);
}

void KTTransationResultViewController::buildViews() {
  const auto bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = heightNavBar();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, width, bounds.size.height - top));
  scrollView_->setBackgroundColor(kBackground);
  scrollView_->setShowsVerticalScrollIndicator(false);
  view()->addSubview(scrollView_);

  statusView_ = std::make_shared<TransationStatusView>(kit::Rect(0, 0, width, TransationStatusView::viewHeight()));
  statusView_->setBackgroundColor(kit::Color::white());
  statusView_->setImage(kit::imageNamed(statusImageName));
  statusView_->setStatus(status);
  statusView_->setStatusDesc(statusDesc);
  scrollView_->addSubview(statusView_);

  // The timeline: a step is drawn only when both its texts are there; the shorter list ends it.
  const double headerBottom = statusView_->frame().maxY();
  double y = headerBottom + 36;
  double lastBlockBottom = headerBottom;
  drawnSteps_ = 0;
  const size_t steps = std::min(titleArray.size(), dateArray.size());
  for (size_t i = 0; i < steps; ++i) {
    // A skipped step does not advance y, so no gap is left, but icons stay matched by list
    // position: with titles ["a", ""] only step 0 is drawn.
    if (titleArray[i].empty() || dateArray[i].empty()) continue;
    const double left = (width - 120) / 2;
    auto icon = std::make_shared<kit::ImageView>(kit::Rect(left, y, 30, 30));
    if (i < iconArray.size()) icon->setImage(kit::imageNamed(iconArray[i]));
    auto title = std::make_shared<kit::Label>(kit::Rect(left + 40, y - 2, width - left - 50, 18));
    title->setFont(kit::Font::system(14));
    title->setTextColor(kStepText);
    title->setText(titleArray[i]);
    // The date sits 4 points below the title.
    auto date = std::make_shared<kit::Label>(kit::Rect(left + 40, title->frame().maxY() + 10 - 6, width - left - 50, 16));
    date->setFont(kit::Font::system(12));
    date->setTextColor(kStepText);
    date->setText(dateArray[i]);
    scrollView_->addSubview(icon);
    scrollView_->addSubview(title);
    scrollView_->addSubview(date);
    lastBlockBottom = std::max(icon->frame().maxY(), date->frame().maxY());
    y += 72;
    ++drawnSteps_;
  }
  double contentTop = headerBottom + 20;
  if (drawnSteps_ > 0) {
    auto line = std::make_shared<kit::View>(
        kit::Rect((width - 92) / 2, headerBottom, 2, std::max(0.0, lastBlockBottom - 20 - headerBottom)));
    line->setBackgroundColor(kLineColor);
    scrollView_->insertSubview(line, 0);
    contentTop = lastBlockBottom + 30;
  }

  std::weak_ptr<KTTransationResultViewController> weak =
      std::static_pointer_cast<KTTransationResultViewController>(shared_from_this());
  buttonConfirm_ = std::make_shared<kit::Button>(kit::Rect(10, contentTop, width - 20, 46));
  buttonConfirm_->setBackgroundImage(stretched("btn_default_red.png"), kit::controlstate::Normal);
  buttonConfirm_->setBackgroundImage(stretched("btn_focus_red.png"), kit::controlstate::Highlighted);
  buttonConfirm_->setTitleColor(kit::Color::white());
  buttonConfirm_->setTitle(confirmButtonTitle);
  buttonConfirm_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    auto self = weak.lock();
    if (!self) return;
    if (self->confirmRunsUpload) {
      self->clickUpload();
    } else {
      self->backAction();
    }
  });
  scrollView_->addSubview(buttonConfirm_);

  buttonDisplay_ = std::make_shared<kit::Button>(kit::Rect(width - 14 - 75, buttonConfirm_->frame().maxY() + 10, 75, 30));
  buttonDisplay_->setTitle(displayButtonTitle);
  buttonDisplay_->setTitleColor(kLinkColor);
  buttonDisplay_->titleLabel()->setFont(kit::Font::system(15));
  buttonDisplay_->setHidden(displayButtonHidden);
  buttonDisplay_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->clickDisplay();
  });
  scrollView_->addSubview(buttonDisplay_);
  // The content ends 16 points below the link so the whole page can scroll into view.
  scrollView_->setContentSize(kit::Size{width, buttonDisplay_->frame().maxY() + 16});
}

void KTTransationResultViewController::backAction() {
  setNavBarCanDrag(true);
  if (auto d = delegate.lock()) d->backTransationResult();
}

void KTTransationResultViewController::clickDisplay() {
  // When the screen cannot be opened, a centred toast shows for 3 seconds instead.
  auto screen = openScreen(screens::HoldingLists{itemId, itemName, 1});
  if (!screen) {
    kit::Toast::show(kit::localizedString("products_entry_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  screen->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void KTTransationResultViewController::clickUpload() {
  // However the customer leaves the upload, this result learns once that the upload step is over.
  std::weak_ptr<KTTransationResultViewController> weak =
      std::static_pointer_cast<KTTransationResultViewController>(shared_from_this());
  // Shared by both callbacks: std::exchange returns the old value, so only the first call goes on
  // to backAction.
  auto once = std::make_shared<bool>(false);
  auto finished = [weak, once] {
    if (std::exchange(*once, true)) return;
    if (auto self = weak.lock()) self->backAction();
  };
  // Finishing and leaving the upload use the same closure, so either path ends this result once.
  auto screen = openScreen(screens::UploadIdCard{finished, finished});
  if (!screen) {
    kit::Toast::show(kit::localizedString("products_entry_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  screen->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace kestrova
