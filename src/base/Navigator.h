#pragma once
// The screens one feature opens of another, by name. A feature asks the navigator the app installs
// at start-up for a screen and pushes or presents what it gets; only the app knows which class
// stands behind each name, so no feature includes a feature above it. A name's arguments are what
// the opener knows; what the opener wants back comes as callbacks or a weak delegate.
//
// The app's navigator answers every name (the compiler holds it to that, and a test asks it for
// each). Tests install a recording one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/AccountRecords.h"
#include "api/CrowdFundRecords.h"
#include "api/ProductRecords.h"
#include "api/TradingRecords.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

// The delegates some screens report to, declared by the features that own them.
class OpenAccountDelegate;
class TransationResultDelegate;

namespace screens {

// The side menu's destinations.
struct PersonalCenter {
  static constexpr const char* name = "PersonalCenter";
};
struct More {
  static constexpr const char* name = "More";
};
// My finance: from the side menu (inMenuFrame) or pushed over the home screen. "我要赚钱" on it
// shows the fund products the opener's way.
struct MyFinance {
  static constexpr const char* name = "MyFinance";
  bool inMenuFrame = false;
  std::function<void()> showProducts;
};
// My projects, likewise, with the crowdfunding products.
struct MyCrowdFund {
  static constexpr const char* name = "MyCrowdFund";
  bool inMenuFrame = false;
  std::function<void()> showProducts;
};
struct NoticeCenter {
  static constexpr const char* name = "NoticeCenter";
};

// Fund trading.
struct BuyFund {
  static constexpr const char* name = "BuyFund";
  std::string itemId;
  std::string title;
};
struct SellFund {
  static constexpr const char* name = "SellFund";
  std::string itemId;
  std::string title;
};
// One holding's income (index 0) or transaction (index 1) list.
struct HoldingLists {
  static constexpr const char* name = "HoldingLists";
  std::string itemId;
  std::string itemName;
  int index = 1;
};
// A purchase's result, pushed; its delegate leads back to where the purchase began.
struct TransationResult {
  static constexpr const char* name = "TransationResult";
  std::string itemId;
  std::string itemName;
  std::optional<int> transationState;  // none: not known
  std::string status;
  std::string statusDesc;
  std::string buyTime;
  bool hasUpload = false;
  std::weak_ptr<TransationResultDelegate> delegate;
};

// Identity.
// The ID-card upload: `uploaded` once the audit was applied for and the user closed the
// confirmation, `left` when the user confirmed leaving without submitting.
struct UploadIdCard {
  static constexpr const char* name = "UploadIdCard";
  std::function<void()> uploaded;
  std::function<void()> left;
};
struct RiskEvaluationResult {
  static constexpr const char* name = "RiskEvaluationResult";
};
// The account-opening form behind the bind-card gate.
struct OpenAccount {
  static constexpr const char* name = "OpenAccount";
  bool hasCompleted = false;
  bool hasAuthenticated = false;
  int intoType = 0;
  std::shared_ptr<UserCompleteInfoItem> userCompleteInfo;
  std::weak_ptr<OpenAccountDelegate> delegate;
};

// Insurance.
struct InsuranceHolding {
  static constexpr const char* name = "InsuranceHolding";
  std::shared_ptr<AccountItemAsset> asset;
};
// A bank or insurance transaction's order.
struct InsuranceOrder {
  static constexpr const char* name = "InsuranceOrder";
  std::shared_ptr<BuyDetailItem> item;
  std::string productName;
};
// The detail of an insurance product, laid over the home screen like the fund detail.
struct InsuranceDetail {
  static constexpr const char* name = "InsuranceDetail";
};
// The purchase notes, presented; confirming them goes on with `confirmed`.
struct InsuranceNotes {
  static constexpr const char* name = "InsuranceNotes";
  std::shared_ptr<ProductItem> product;
  std::function<void()> confirmed;
};
struct InsuranceBuy {
  static constexpr const char* name = "InsuranceBuy";
  std::shared_ptr<ProductItem> product;
};

// Crowdfunding.
// A project's detail, laid over the opener's view: it grows out of `startFrame` (the tapped row on
// screen; empty: from its own top) and removes its view when closed. Its web pages, the chosen
// package, the opener's bar (hidden once open, shown as it starts closing) and its end (`closed`,
// after its view has left) go back to the opener.
struct CrowdfundProject {
  static constexpr const char* name = "CrowdfundProject";
  std::shared_ptr<CrowdFundProject> project;
  std::function<void(const std::string& url)> detailProject;
  std::function<void(const std::string& url)> morePackage;
  std::function<void(std::shared_ptr<CrowdFundPackage> package)> buyPackage;
  kit::Rect startFrame;
  std::function<void(bool hide)> hideOpenerBar;
  std::function<void()> closed;
};
// The order form of a package.
struct CrowdfundOrder {
  static constexpr const char* name = "CrowdfundOrder";
  std::shared_ptr<CrowdFundPackage> package;
  std::string projectId;
  std::string projectName;
};

// My projects' lists.
// One project's rights (index 0) or transactions (index 1); incomeOnly: rights without badges.
struct CrowdFundItemLists {
  static constexpr const char* name = "CrowdFundItemLists";
  std::string itemId;
  std::string itemName;
  unsigned index = 1;
  bool incomeOnly = false;
};
// One project's producer badges; a chosen badge comes back through `choose` (project name, right).
struct CrowdFundBadges {
  static constexpr const char* name = "CrowdFundBadges";
  using Choose = std::function<void(const std::string& itemName, std::shared_ptr<CrowdFundElement> right)>;
  std::string itemId;
  std::string itemName;
  Choose choose;
};
// All held projects' rights (index 0) or transactions (index 1).
struct CrowdFundAllLists {
  static constexpr const char* name = "CrowdFundAllLists";
  std::vector<std::shared_ptr<CrowdFundProjectAsset>> items;
  unsigned index = 0;
};
// A transaction line's order (order id, the line's state): its detail, and the confirmation of an
// order that awaits payment.
struct CrowdFundOrderDetail {
  static constexpr const char* name = "CrowdFundOrderDetail";
  std::string orderId;
  uint32_t statusCode = 0;
};
struct CrowdFundConfirmOrder {
  static constexpr const char* name = "CrowdFundConfirmOrder";
  std::string orderId;
  uint32_t statusCode = 0;
};

// A web page (address, title), pushed.
struct WebPage {
  static constexpr const char* name = "WebPage";
  std::string url;
  std::string title;
};

}  // namespace screens

using ScreenRequest =
    std::variant<screens::PersonalCenter, screens::More, screens::MyFinance, screens::MyCrowdFund,
                 screens::NoticeCenter, screens::BuyFund, screens::SellFund, screens::HoldingLists,
                 screens::TransationResult, screens::UploadIdCard, screens::RiskEvaluationResult,
                 screens::OpenAccount, screens::InsuranceHolding, screens::InsuranceOrder,
                 screens::InsuranceDetail, screens::InsuranceNotes, screens::InsuranceBuy,
                 screens::CrowdfundProject, screens::CrowdfundOrder, screens::CrowdFundItemLists,
                 screens::CrowdFundBadges, screens::CrowdFundAllLists, screens::CrowdFundOrderDetail,
                 screens::CrowdFundConfirmOrder, screens::WebPage>;

// The request's name, as its struct says.
std::string screenName(const ScreenRequest& request);

class Navigator {
 public:
  virtual ~Navigator() = default;
  // The screen behind the request, not yet shown; none when it cannot be opened.
  virtual std::shared_ptr<kit::ViewController> screen(const ScreenRequest& request) = 0;
};

// The one navigator; none before start-up (or a test) installs it.
void installNavigator(std::shared_ptr<Navigator> navigator);
std::shared_ptr<Navigator> installedNavigator();

// The installed navigator's screen for the request; none when no navigator is installed or it has
// none, and the opener tells the user the entry is not available.
std::shared_ptr<kit::ViewController> openScreen(const ScreenRequest& request);

}  // namespace kestrova
