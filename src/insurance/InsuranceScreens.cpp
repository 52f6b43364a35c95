#include "insurance/InsuranceScreens.h"

#include "insurance/InsuranceArt.h"
#include "insurance/InsuranceDetailVC.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTProductDescriptionController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "products/KTHomeViewController.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

InsuranceEntries& insuranceEntries() {
  static InsuranceEntries entries;
  return entries;
}

void insuranceEntryUnavailable() {
  kit::Toast::show(kit::localizedString("insurance_entry_unavailable"), 3.0, kit::ToastPosition::Center);
}

namespace {

// The home screen inside a presenter: itself, or among the screens it holds.
KTHomeViewController* findHome(kit::ViewController* controller) {
  if (!controller) return nullptr;
  if (auto* home = dynamic_cast<KTHomeViewController*>(controller)) return home;
  if (auto* nav = dynamic_cast<kit::NavigationController*>(controller)) {
    for (auto it = nav->viewControllers().rbegin(); it != nav->viewControllers().rend(); ++it) {
      if (auto* home = findHome(it->get())) return home;
    }
  }
  for (const auto& child : controller->childViewControllers()) {
    if (auto* home = findHome(child.get())) return home;
  }
  return nullptr;
}

}  // namespace

void installInsuranceScreens() {
  auto& home = homeEntries();
  home.insuranceDetail = [] { return std::make_shared<InsuranceDetailVC>(); };
  home.insuranceNotes = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    auto notes = std::make_shared<KTProductDescriptionController>();
    notes->itemId = product ? product->itemId : std::string();
    // The home screen presents the notes; confirming goes on with the buy screen from there.
    notes->setConfirmHandler([](KTProductDescriptionController& shown) {
      auto presenter = shown.navigationController() ? shown.navigationController()->presentingViewController()
                                                    : shown.presentingViewController();
      if (auto* home = findHome(presenter.get())) home->productDescriptionControllerDidClickConfirm();
    });
    return notes;
  };
  home.insuranceBuy = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    auto buy = std::make_shared<KTInsuranceBuyVC>();
    buy->productItem = std::move(product);
    return buy;
  };
}

// --- The result screen.

InsuranceResultViewController::InsuranceResultViewController(InsuranceResultInfo info, std::function<void()> back)
    : info_(std::move(info)), back_(std::move(back)) {}

InsuranceResultViewController::Shown InsuranceResultViewController::shownFor(const InsuranceResultInfo& info) {
  Shown shown{info.status, info.statusDesc, stateMarkName(InsuranceStateMark::Waiting), "完成"};
  const int state = info.transationState.value_or(-1);
  if (state >= 0 && state <= 2) {
    shown.status = "预约成功";
    shown.desc = info.buyTime.empty() ? info.statusDesc : "投钱时间 " + info.buyTime;
    shown.markName = stateMarkName(InsuranceStateMark::Success);
  } else if (state == 5) {
    shown.status = "预约失败";
    shown.markName = stateMarkName(InsuranceStateMark::Failed);
  } else if (state == 7) {
    shown.button = "我知道了";
  }
  return shown;
}

void InsuranceResultViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("交易结果");
  view()->setBackgroundColor(rgb255(239, 239, 239));
  const double width = view()->bounds().width();
  const double top = heightNavBar();
  const Shown shown = shownFor(info_);

  auto card = std::make_shared<kit::View>(kit::Rect(0, top, width, TransationStatusView::viewHeight() + 60));
  card->setBackgroundColor(kit::Color::white());
  view()->addSubview(card);
  statusView_ = std::make_shared<TransationStatusView>(kit::Rect(0, 0, width, TransationStatusView::viewHeight()));
  const InsuranceStateMark mark = shown.markName == stateMarkName(InsuranceStateMark::Success) ? InsuranceStateMark::Success
                                  : shown.markName == stateMarkName(InsuranceStateMark::Failed)
                                      ? InsuranceStateMark::Failed
                                      : InsuranceStateMark::Waiting;
  statusView_->setImage(stateMarkImage(mark));
  statusView_->setStatus(shown.status);
  statusView_->setStatusDesc(shown.desc);
  card->addSubview(statusView_);
  auto name = std::make_shared<kit::Label>(kit::Rect(15, TransationStatusView::viewHeight() + 10, width - 30, 20));
  name->setFont(kit::Font::system(14));
  name->setTextColor(rgb255(102, 102, 102));
  name->setTextAlignment(kit::TextAlignment::Center);
  name->setText(info_.itemName);
  card->addSubview(name);

  doneButton_ = std::make_shared<kit::Button>(kit::Rect(10, card->frame().maxY() + 25, width - 20, 45));
  auto normal = kit::imageNamed("btn_default_red.png");
  auto focus = kit::imageNamed("btn_focus_red.png");
  if (normal) doneButton_->setBackgroundImage(stretchableImageByCenter(*normal));
  if (focus) doneButton_->setBackgroundImage(stretchableImageByCenter(*focus), kit::controlstate::Highlighted);
  doneButton_->setTitle(shown.button);
  doneButton_->setTitleColor(kit::Color::white());
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  doneButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<InsuranceResultViewController>(weak.lock())) self->backAction();
  });
  view()->addSubview(doneButton_);
  setLeftBarButton(nullptr);
}

void InsuranceResultViewController::backAction() {
  if (back_) {
    back_();
  } else if (auto* nav = navigationController()) {
    nav->popViewController(true);
  }
}

}  // namespace kestrova
