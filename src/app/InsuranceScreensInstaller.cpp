/*
 * Wires the insurance screens into the rest of the app by filling factory slots. These are the
 * home screen's entries, the insurance entries used by other features, and the static screen hooks
 * of my finance and of the transaction detail. The home entries are overwritten on every call.
 * Each insurance entry is set only when it is still empty, so a factory installed earlier stays.
 * The purchase notes reach back to the home screen that presented them through findHome.
 */
#include "app/InsuranceScreensInstaller.h"

#include "account/KTEvaluationResultViewController.h"
#include "insurance/InsuranceDetailVC.h"
#include "insurance/InsuranceScreens.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTInsuranceDetailVC.h"
#include "insurance/KTProductDescriptionController.h"
#include "insurance/MyInsuranceDetailVC.h"
#include "kit/ui/NavigationController.h"
#include "products/KTHomeViewController.h"
#include "trading/KTTransationDetailViewController.h"
#include "trading/MyFinanceController.h"
#include "trading/MyItemDetailViewController.h"

namespace kestrova {

namespace {

// The home screen inside a presenter: itself, or among the screens it holds.
KTHomeViewController* findHome(kit::ViewController* controller) {
  // The search is depth first: the controller itself, then a navigation stack from its top screen
  // down, then the child controllers. The first home screen found wins.
  if (!controller) return nullptr;
  if (auto* home = dynamic_cast<KTHomeViewController*>(controller)) return home;
  if (auto* nav = dynamic_cast<kit::NavigationController*>(controller)) {
    // The loop walks in reverse, so the most recently pushed screen is checked before the stack's
    // root.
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
    // With no product the notes get an empty item id rather than failing.
    notes->itemId = product ? product->itemId : std::string();
    // The home screen presents the notes; confirming goes on with the buy screen from there.
    notes->setConfirmHandler([](KTProductDescriptionController& shown) {
      // When the notes sit in a navigation controller, that controller is what was presented, so
      // its presenter is asked. Otherwise the notes were presented bare.
      auto presenter = shown.navigationController() ? shown.navigationController()->presentingViewController()
                                                    : shown.presentingViewController();
      // If no home screen is found under the presenter, confirming does nothing.
      if (auto* home = findHome(presenter.get())) home->productDescriptionControllerDidClickConfirm();
    });
    return notes;
  };
  auto& entries = insuranceEntries();
  // The guard keeps a transaction-result factory set by another installer; the same holds for the
  // three entries below.
  if (!entries.transationResult) {
    entries.transationResult = [](const InsuranceResultInfo& info, std::weak_ptr<TransationResultDelegate> delegate) {
      auto result = KTTransationResultViewController::create();
      result->itemId = info.itemId;
      result->itemName = info.itemName;
      result->transationState = info.transationState;
      // The status becomes styled text with no styling added.
      result->status = StyledText{info.status, {}};
      result->statusDesc = info.statusDesc;
      result->buyTime = info.buyTime;
      result->hasUpload = info.hasUpload;
      result->delegate = std::move(delegate);
      return result;
    };
  }
  if (!entries.riskEvaluation) entries.riskEvaluation = [] { return KTEvaluationResultViewController::create(); };
  if (!entries.uploadCard) {
    entries.uploadCard = [](std::weak_ptr<UploadCardDelegate> delegate) {
      auto upload = std::make_shared<UploadCardViewController>();
      upload->setDelegate(std::move(delegate));
      return upload;
    };
  }
  if (!entries.itemDetail) {
    // The index is handed through unchanged as the list screen's current index.
    entries.itemDetail = [](const std::string& itemId, const std::string& itemName, int index) {
      auto lists = std::make_shared<MyItemDetailViewController>();
      lists->itemID = itemId;
      lists->itemName = itemName;
      lists->currentIndex = index;
      return lists;
    };
  }
  // My finance opens an insurance holding, and a bank or insurance transaction, here.
  MyFinanceController::setInsuranceHoldingScreen([](std::shared_ptr<AccountItemAsset> asset) {
    auto holding = std::make_shared<MyInsuranceDetailVC>();
    holding->itemAsset = std::move(asset);
    return holding;
  });
  KTTransationDetailViewController::setInsuranceOrderScreen(
      [](std::shared_ptr<BuyDetailItem> item, const std::string& productName) {
        auto order = std::make_shared<KTInsuranceDetailVC>();
        order->buyDetail = std::move(item);
        order->itemName = productName;
        return order;
      });
  // The buy screen takes ownership of the shared product; a null product is passed on as null.
  home.insuranceBuy = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    auto buy = std::make_shared<KTInsuranceBuyVC>();
    buy->productItem = std::move(product);
    return buy;
  };
}

}  // namespace kestrova
