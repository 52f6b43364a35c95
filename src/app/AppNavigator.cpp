/*
 * Turns each screen request into a new screen. screen() visits the request variant with one lambda
 * per alternative, and each lambda builds the screen, copies the request's fields onto it and
 * wires its callbacks. Where a screen reports through a delegate, a small adapter class turns the
 * delegate calls into the request's std::function callbacks. Keeping, or a field of the screen,
 * holds that adapter so it lives as long as the screen. Callbacks left empty in a request are
 * skipped, so a caller sets only the ones it needs.
 */
#include "app/AppNavigator.h"

#include <any>
#include <functional>
#include <utility>

#include "account/KTEvaluationResultViewController.h"
#include "account/KTOpenAccountViewController.h"
#include "account/PersonalCenterViewController.h"
#include "account/UploadCardViewController.h"
#include "app/KTMoreViewController.h"
#include "app/KTNoticeCenterViewController.h"
#include "base/KTWebViewController.h"
#include "cards/AccountAndCardManager.h"
#include "crowdfund/mine/MyCrowdFundAllDetailController.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundItemDetailController.h"
#include "crowdfund/mine/MyCrowdFundLists.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/order/MyCrowdFundTransationDetailVC.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "insurance/InsuranceDetailVC.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTInsuranceDetailVC.h"
#include "insurance/KTProductDescriptionController.h"
#include "insurance/MyInsuranceDetailVC.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTSellMoneyViewController.h"
#include "trading/KTTransationDetailViewController.h"
#include "trading/KTTransationResultViewController.h"
#include "trading/MyFinanceController.h"
#include "trading/MyItemDetailViewController.h"

namespace kestrova {

namespace {

// Inherits every lambda passed in and pulls all their call operators into one overload set, so
// std::visit calls the lambda whose parameter matches the alternative the request holds.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduction guide: lets Overloaded{lambda, lambda, ...} be written without naming the lambdas'
// types, which cannot be spelled out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A screen that keeps the helper it reports to (screens hold their delegates weakly).
template <class Screen, class Helper>
class Keeping : public Screen {
 public:
  // Owning pointer to the adapter; the screen's own delegate member is then pointed at it, and
  // without this field the adapter would have no owner and would be gone once the building lambda
  // returned.
  std::shared_ptr<Helper> helper;
};

// "我要赚钱" on my finance or my projects: shows the products the opener's way.
class FinanceShortcut : public MyFinanceControllerDelegate {
 public:
  // Keeps the opener's show callback; an empty function makes the tap do nothing.
  explicit FinanceShortcut(std::function<void()> show) : show_(std::move(show)) {}
  void didClickToShowFinanceProducts(MyFinanceController&) override {
    if (show_) show_();
  }

 private:
  std::function<void()> show_;
};

class CrowdFundShortcut : public MyCrowdFundControllerDelegate {
 public:
  // Same as FinanceShortcut, for the crowdfunding list's products button.
  explicit CrowdFundShortcut(std::function<void()> show) : show_(std::move(show)) {}
  void showCrowdFundProducts(MyCrowdFundController&) override {
    if (show_) show_();
  }

 private:
  std::function<void()> show_;
};

// The opener's side of a project detail: its bar, its web pages, the chosen package and the end of
// the detail go back to it; the detail closes itself.
class ProjectDetailRelay : public KTCrowfundDetailDelegate {
 public:
  // Copies the whole request, so every callback it holds stays valid as long as the relay does.
  explicit ProjectDetailRelay(screens::CrowdfundProject request) : request_(std::move(request)) {}
  // Each override forwards to the matching request callback only when that callback is set; with
  // none set, the detail's calls are dropped.
  void hideHomeNavAction(bool hide) override {
    if (request_.hideOpenerBar) request_.hideOpenerBar(hide);
  }
  void backAction() override {
    if (request_.closed) request_.closed();
  }
  void detailProject(const std::string& url) override {
    if (request_.detailProject) request_.detailProject(url);
  }
  void morePackage(const std::string& url) override {
    if (request_.morePackage) request_.morePackage(url);
  }
  void buyPackage(std::shared_ptr<CrowdFundPackage> package) override {
    if (request_.buyPackage) request_.buyPackage(std::move(package));
  }

 private:
  screens::CrowdfundProject request_;
};

// The badge list reports a chosen badge to the list that opened it.
class BadgeChooser : public MyItemTransationOrIncomeVCDelegate {
 public:
  explicit BadgeChooser(screens::CrowdFundBadges::Choose choose) : choose_(std::move(choose)) {}
  void selectMyItemTransationOrIncomeVC(MyFinanceItemTransationOrIncomeVC&, const std::string& itemName,
                                        const std::any& record) override {
    // any_cast on a pointer yields null instead of throwing when the record holds another type, so
    // records that are not a CrowdFundElement pointer, null pointers and a missing choose callback
    // are all ignored.
    const auto* right = std::any_cast<std::shared_ptr<CrowdFundElement>>(&record);
    if (right && *right && choose_) choose_(itemName, *right);
  }

 private:
  screens::CrowdFundBadges::Choose choose_;
};

// The ID-card upload, reporting to its opener's callbacks.
class NavigatedUploadCardViewController : public UploadCardViewController, public UploadCardDelegate {
 public:
  // Takes its own copy of the request, whose uploaded and left callbacks answer the two delegate
  // calls.
  explicit NavigatedUploadCardViewController(screens::UploadIdCard request) : request_(std::move(request)) {}
  void successUploadCard() override {
    if (request_.uploaded) request_.uploaded();
  }
  void cancelUploadCard() override {
    if (request_.left) request_.left();
  }

 private:
  screens::UploadIdCard request_;
};

}  // namespace

// Builds a fresh screen on each call; nothing is cached, so opening the same request twice gives
// two screens.
std::shared_ptr<kit::ViewController> AppNavigator::screen(const ScreenRequest& request) {
  using Screen = std::shared_ptr<kit::ViewController>;
  // One answer per name: a name left out here does not compile.
  return std::visit(
      Overloaded{
          [](const screens::PersonalCenter&) -> Screen { return PersonalCenterViewController::create(); },
          [](const screens::More&) -> Screen { return std::make_shared<KTMoreViewController>(); },
          [](const screens::MyFinance& r) -> Screen {
            // Keeping adds the owning helper field; the helper is made before delegate is set, so
            // delegate points at an object that already has an owner.
            auto screen = std::make_shared<Keeping<MyFinanceController, FinanceShortcut>>();
            screen->isInMenuFrame = r.inMenuFrame;
            screen->helper = std::make_shared<FinanceShortcut>(r.showProducts);
            screen->delegate = screen->helper;
            return screen;
          },
          [](const screens::MyCrowdFund& r) -> Screen {
            // As for MyFinance, with the crowdfunding list and its own shortcut.
            auto screen = std::make_shared<Keeping<MyCrowdFundController, CrowdFundShortcut>>();
            screen->isInMenuFrame = r.inMenuFrame;
            screen->helper = std::make_shared<CrowdFundShortcut>(r.showProducts);
            screen->delegate = screen->helper;
            return screen;
          },
          [](const screens::NoticeCenter&) -> Screen {
            return std::make_shared<KTNoticeCenterViewController>();
          },
          [](const screens::BuyFund& r) -> Screen { return KTBuyViewController::create(r.itemId, r.title); },
          [](const screens::SellFund& r) -> Screen {
            return KTSellMoneyViewController::create(r.itemId, r.title);
          },
          [](const screens::HoldingLists& r) -> Screen {
            auto lists = std::make_shared<MyItemDetailViewController>();
            lists->itemID = r.itemId;
            lists->itemName = r.itemName;
            lists->currentIndex = r.index;
            return lists;
          },
          [](const screens::TransationResult& r) -> Screen {
            // Created through the screen's factory, then given every field of the request; the
            // request's delegate is passed straight on rather than wrapped.
            auto result = KTTransationResultViewController::create();
            result->itemId = r.itemId;
            result->itemName = r.itemName;
            result->transationState = r.transationState;
            // The plain status text is wrapped as StyledText with an empty second member.
            result->status = StyledText{r.status, {}};
            result->statusDesc = r.statusDesc;
            result->buyTime = r.buyTime;
            result->hasUpload = r.hasUpload;
            result->delegate = r.delegate;
            return result;
          },
          [](const screens::UploadIdCard& r) -> Screen {
            // The upload screen is its own delegate: static_pointer_cast picks the
            // UploadCardDelegate base of the same object, so its delegate calls land in the
            // overrides above and go on to the request's callbacks.
            auto upload = std::make_shared<NavigatedUploadCardViewController>(r);
            upload->setDelegate(std::static_pointer_cast<UploadCardDelegate>(upload));
            return upload;
          },
          [](const screens::RiskEvaluationResult&) -> Screen {
            return KTEvaluationResultViewController::create();
          },
          [](const screens::OpenAccount& r) -> Screen {
            // The open-account screen takes its settings in one OpenAccountSetup, filled field by
            // field from the request before create.
            OpenAccountSetup setup;
            setup.hasCompleted = r.hasCompleted;
            setup.hasAuthenticated = r.hasAuthenticated;
            setup.intoType = r.intoType;
            setup.userCompleteInfo = r.userCompleteInfo;
            setup.delegate = r.delegate;
            return KTOpenAccountViewController::create(setup);
          },
          [](const screens::InsuranceHolding& r) -> Screen {
            auto holding = std::make_shared<MyInsuranceDetailVC>();
            holding->itemAsset = r.asset;
            return holding;
          },
          [](const screens::InsuranceOrder& r) -> Screen {
            auto order = std::make_shared<KTInsuranceDetailVC>();
            order->buyDetail = r.item;
            order->itemName = r.productName;
            return order;
          },
          [](const screens::InsuranceDetail&) -> Screen { return std::make_shared<InsuranceDetailVC>(); },
          [](const screens::InsuranceNotes& r) -> Screen {
            auto notes = std::make_shared<KTProductDescriptionController>();
            // A request without a product leaves the notes with an empty item id instead of
            // dereferencing null.
            notes->itemId = r.product ? r.product->itemId : std::string();
            // Confirming goes on with the buy screen from where the notes were opened.
            notes->setConfirmHandler([confirmed = r.confirmed](KTProductDescriptionController&) {
              // An unset confirmed callback makes confirming do nothing.
              if (confirmed) confirmed();
            });
            return notes;
          },
          [](const screens::InsuranceBuy& r) -> Screen {
            auto buy = std::make_shared<KTInsuranceBuyVC>();
            buy->productItem = r.product;
            return buy;
          },
          [](const screens::CrowdfundProject& r) -> Screen {
            // The detail keeps its ProjectDetailRelay in the Keeping field; project and start
            // frame are set before the delegate, from the same request the relay copies.
            auto detail = std::make_shared<Keeping<KTCrowfundDetailVC, ProjectDetailRelay>>();
            detail->setProject(r.project);
            detail->setStartFrame(r.startFrame);
            detail->helper = std::make_shared<ProjectDetailRelay>(r);
            detail->setDelegate(detail->helper);
            return detail;
          },
          [](const screens::CrowdfundOrder& r) -> Screen {
            // The order screen comes from its factory with the chosen package and the project's id
            // and name.
            return KTCrowfundConfirmOrderVC::create(r.package, r.projectId, r.projectName);
          },
          [](const screens::CrowdFundItemLists& r) -> Screen {
            auto screen = std::make_shared<MyCrowdFundItemDetailController>();
            screen->itemID = r.itemId;
            screen->itemName = r.itemName;
            screen->currentIndex = r.index;
            screen->isIncomeOnly = r.incomeOnly;
            return screen;
          },
          [](const screens::CrowdFundBadges& r) -> Screen {
            // Unlike the screens above, this one has its own chooser field to own the
            // BadgeChooser, so no Keeping wrapper is needed.
            auto screen = std::make_shared<MyCrowdFundItemBonusOnlyVC>();
            screen->itemID = r.itemId;
            screen->itemName = r.itemName;
            screen->chooser = std::make_shared<BadgeChooser>(r.choose);
            screen->delegate = screen->chooser;
            return screen;
          },
          [](const screens::CrowdFundAllLists& r) -> Screen {
            auto screen = std::make_shared<MyCrowdFundAllDetailController>();
            screen->itemArray = r.items;
            screen->currentIndex = r.index;
            return screen;
          },
          [](const screens::CrowdFundOrderDetail& r) -> Screen {
            auto screen = std::make_shared<MyCrowdFundTransationDetailVC>();
            screen->setOrderId(r.orderId);
            return screen;
          },
          [](const screens::CrowdFundConfirmOrder& r) -> Screen {
            auto screen = std::make_shared<KTCrowfundConfirmBuyVC>();
            screen->setOrderId(r.orderId);
            screen->setOriginStatus(r.statusCode);
            return screen;
          },
          [](const screens::WebPage& r) -> Screen {
            auto web = std::make_shared<KTWebViewController>();
            web->urlString = r.url;
            web->setTitle(r.title);
            return web;
          },
      },
      request);
}

}  // namespace kestrova
