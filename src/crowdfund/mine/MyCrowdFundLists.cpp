/*
 * Fills the six crowdfund lists' cells and section headers, and hands their bases the page loaders
 * they run. Each loader captures its request, project id and page number in a closure that calls
 * CrowdFundRowTexts::fetch only when run, so the request is built on the calling side and sent
 * later. Rows are kept as std::any and unwrapped by exact type here; a record of another type
 * leaves the cell untouched. The two transaction lists also watch BuyDetailStatusDidChange and
 * patch the matching loaded line in place before reloading their table.
 */
#include "crowdfund/mine/MyCrowdFundLists.h"

#include <cmath>

#include "api/ApiHosts.h"
#include "base/KTWebViewController.h"
#include "base/XJNavigationBarView.h"
#include "crowdfund/mine/CrowdFundDetailCells.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Text.h"
#include "products/CrowdfundNotifications.h"
#include "trading/MyFinanceItemHeaderView.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

// any_cast on a pointer matches only the exact stored type and returns null otherwise, so a row
// holding anything but a shared_ptr<CrowdFundElement> yields null instead of throwing; lineOf,
// assetOf and orderOf below work the same way.
std::shared_ptr<CrowdFundElement> rightOf(const std::any& record) {
  const auto* right = std::any_cast<std::shared_ptr<CrowdFundElement>>(&record);
  return right ? *right : nullptr;
}

std::shared_ptr<CrowdFundBuyDetail> lineOf(const std::any& record) {
  const auto* line = std::any_cast<std::shared_ptr<CrowdFundBuyDetail>>(&record);
  return line ? *line : nullptr;
}

// Reads back the asset that holdingsOf stored as the holding's record; null if the record holds
// anything else.
std::shared_ptr<CrowdFundProjectAsset> assetOf(const ListHolding& holding) {
  const auto* asset = std::any_cast<std::shared_ptr<CrowdFundProjectAsset>>(&holding.record);
  return asset ? *asset : nullptr;
}

// Does nothing when the cell is not an income-detail cell or the record is not a right. kind is 0
// from the single-project list and 1 from the all-projects list, and goes to setType.
void fillRight(KTItemDetailCell& cell, const std::any& record, unsigned kind) {
  auto* row = dynamic_cast<KTIncomeDetailCell*>(&cell);
  auto right = rightOf(record);
  if (!row || !right) return;
  row->setType(kind);
  row->setTextTitle(right->name);
  row->setTextDate(right->createTime);
  row->setTextStatus(right->statusDesc);
  row->setTextIncome(CrowdFundRowTexts::rightAmount(*right));
}

// The transaction counterpart of fillRight: here kind goes to setCellType, while setType stays
// fixed.
void fillLine(KTItemDetailCell& cell, const std::any& record, unsigned kind) {
  auto* row = dynamic_cast<KTBuyDetailCell*>(&cell);
  auto line = lineOf(record);
  if (!row || !line) return;
  row->setCellType(kind);
  row->setType(1);  // the buy colour for the amount
  row->setTextTitle(line->packageName);
  row->setTextDate(line->buyTime);
  row->setTextStatus(line->statusDesc);
  row->setTextIncome(CrowdFundRowTexts::transactionAmount(*line));
}

void fillHeader(MyFinanceItemHeaderView& header, const ListHolding& holding, const kit::ImagePtr& image, bool open,
                bool rights) {
  // A loaded header image is used as is; otherwise the project's thumbnail is fetched by address
  // with the default package icon as placeholder, e.g. itemId 42 gives an address ending in
  // /p_img/thumb_42.jpg.
  if (image) {
    header.headerImageView()->setImage(image);
  } else {
    header.headerImageView()->setImageURL(resourceBaseAddress() + "/p_img/thumb_" + holding.itemId + ".jpg",
                                          std::make_shared<const kit::Image>(kit::Image::named("icon_default_package")));
  }
  header.titleLabel()->setText(holding.itemName);
  auto asset = assetOf(holding);
  std::string figure;
  std::string text;
  if (rights) {
    // Without an asset both figures read zero, e.g. "权益 : 0项".
    figure = kit::stringWithFormat("%d", asset ? asset->elementCount : 0);
    text = "权益 : " + figure + "项";
  } else {
    // payAmount is divided by 100 and shown with two decimals: 12345 becomes "123.45".
    figure = kit::stringWithFormat("%.2f", (asset ? asset->payAmount : 0) / 100.0);
    text = "投资 : " + figure + kit::localizedString("unit_money");
  }
  // The figure (its first occurrence) in orange, the rest in the label's own colour.
  const size_t at = text.find(figure);
  kit::TextStyleRun run;
  // The run's range is counted in UTF-16 units, not bytes: in "权益 : 3项" the prefix "权益 : " is 5
  // units, so the run starts at 5 with length 1.
  run.range = kit::TextRange{kit::utf16Length(text.substr(0, at)), kit::utf16Length(figure)};
  run.color = kit::Color::rgba(1, 114 / 255.0, 0);
  header.descLabel()->setStyledText(text, {run});
  // open chooses which way the header's arrow points for the section's shown or hidden state.
  if (open) {
    header.openArrow();
  } else {
    header.closeArrow();
  }
}

// Gives the base a cell factory; each call builds a fresh cell of type Cell with the reuse
// identifier it is given.
template <class Cell>
std::function<std::shared_ptr<KTItemDetailCell>(const std::string&)> cellOf() {
  return [](const std::string& identifier) -> std::shared_ptr<KTItemDetailCell> {
    return std::make_shared<Cell>(kit::TableViewCellStyle::Default, identifier);
  };
}

std::shared_ptr<OrderModel> orderOf(const std::any& object) {
  const auto* order = std::any_cast<std::shared_ptr<OrderModel>>(&object);
  return order ? *order : nullptr;
}

// Gives the line of the order the order's state; true when one was found.
bool applyOrder(const std::vector<std::any>& rows, const OrderModel& order) {
  // Stops at the first line with the order's id. The lines are shared pointers, so writing through
  // them changes the very rows the table shows, with no copy of the vector.
  for (const auto& row : rows) {
    auto line = lineOf(row);
    if (!line || line->orderId != order.orderId) continue;
    line->statusCode = order.status;
    line->statusDesc = order.statusDesc;
    return true;
  }
  return false;
}

}  // namespace

// --- Texts and pages --------------------------------------------------------------------------------------

std::string CrowdFundRowTexts::rightAmount(const CrowdFundElement& right) {
  // Chosen by the right's dynamic type, so a right of neither subclass gets an empty string.
  if (dynamic_cast<const CrowdFundBonus*>(&right)) return kit::stringWithFormat("%d个", right.count);
  if (dynamic_cast<const CrowdFundGoods*>(&right)) return kit::stringWithFormat("%d项", right.count);
  return std::string();
}

std::string CrowdFundRowTexts::transactionAmount(const CrowdFundBuyDetail& line) {
  const std::string unit = kit::localizedString("unit_money");
  // A non-finite amount prints as 0.00, while the plus sign is still chosen from the raw amount:
  // +infinity reads "+0.00" and NaN "0.00".
  const double yuan = std::isfinite(line.amount) ? line.amount / 100.0 : 0.0;
  return kit::stringWithFormat(line.amount >= 0 ? "+%.2f%s" : "%.2f%s", yuan, unit.c_str());
}

std::vector<ListHolding> CrowdFundRowTexts::holdingsOf(const std::vector<std::shared_ptr<CrowdFundProjectAsset>>& assets) {
  std::vector<ListHolding> holdings;
  for (const auto& asset : assets) {
    // Null assets are dropped, so there can be fewer holdings than assets; the asset itself is
    // kept as the record for fillHeader to read back.
    if (!asset) continue;
    holdings.push_back({asset->itemId(), asset->itemName(), asset});
  }
  return holdings;
}

// --- One project's rights ---------------------------------------------------------------------------------

MyCrowdFundItemIncomeVC::MyCrowdFundItemIncomeVC() {
  notFoundText = "暂无权益记录";
  cellClass = cellOf<CrowdFundIncomeDetailCell>();
  // The full element list; the two subclasses replace only this factory.
  requestClass = [] { return std::make_shared<KTCrowdFundElementListRequest>(); };
}

ListPageLoader MyCrowdFundItemIncomeVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  // The request is built now and captured by the loader. Without a requestClass the loader carries
  // a null request, which fetch answers with KTResultCodeBadResponse and no rows.
  auto request = requestClass ? requestClass() : nullptr;
  return [request, itemID, page] { return CrowdFundRowTexts::fetch(request, itemID, page); };
}

void MyCrowdFundItemIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  // A row index outside the loaded data leaves the cell as it is.
  if (indexPath.row < 0 || indexPath.row >= currentDataArrayCount()) return;
  fillRight(cell, dataArray()[static_cast<size_t>(indexPath.row)], 0);
}

MyCrowdFundItemIncomeOnlyVC::MyCrowdFundItemIncomeOnlyVC() {
  requestClass = [] { return std::make_shared<KTCrowdFundElementWithoutBonusListRequest>(); };
}

MyCrowdFundItemBonusOnlyVC::MyCrowdFundItemBonusOnlyVC() {
  notFoundText = "暂无制片人权益章记录";
  requestClass = [] { return std::make_shared<KTCrowdFundBonusListRequest>(); };
}

void MyCrowdFundItemBonusOnlyVC::viewDidLoad() {
  // The parent lays the list out without a bar. This list shows its own, so the table, cover and
  // empty-state label are moved below heightNavBar() and the label is centred in what is left:
  // with a 667-high view and a 64-high bar, the table gets 603.
  MyCrowdFundItemIncomeVC::viewDidLoad();
  setTitle("制片人权益章");
  setNavBarHidden(false);
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  const kit::Rect below{0, top, bounds.size.width, bounds.size.height - top};
  tableView()->setFrame(below);
  if (coverView()) coverView()->setFrame(below);
  if (auto label = notFoundLabel()) {
    auto frame = label->frame();
    frame.origin.y = top + (below.size.height - frame.size.height) / 2;
    label->setFrame(frame);
  }
  // The button holds the list weakly, so it does not keep the list alive and a tap after the list
  // is gone does nothing.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setRightBarButton(XJNavigationBarView::infomationButtonWithTarget([weak](kit::Control&) {
    if (auto s = std::dynamic_pointer_cast<MyCrowdFundItemBonusOnlyVC>(weak.lock())) s->infoMationAction();
  }));
  bringNavigationBarToFront();
}

void MyCrowdFundItemBonusOnlyVC::infoMationAction() {
  auto web = std::make_shared<KTWebViewController>();
  // The badge page is built from itemID, e.g. itemID 42 gives …/crowdfund/rights_42.html; without
  // a navigation controller nothing is pushed.
  web->urlString = resourceBaseAddress() + "/crowdfund/rights_" + itemID + ".html";
  web->setTitle("制片人权益章");
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

// --- One project's transactions ---------------------------------------------------------------------------

MyCrowdFundItemTransationVC::MyCrowdFundItemTransationVC() {
  notFoundText = "暂无交易记录";
  cellClass = cellOf<CrowdFundBuyDetailCell>();
}

void MyCrowdFundItemTransationVC::viewDidLoad() {
  MyFinanceItemTransationOrIncomeVC::viewDidLoad();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // The observer holds the list weakly, so a notification that arrives once the list is gone is
  // dropped; changeToken_ keeps the registration.
  changeToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      BuyDetailStatusDidChange, [weak](const kit::Notification& n) {
        if (auto s = std::dynamic_pointer_cast<MyCrowdFundItemTransationVC>(weak.lock())) s->buyDetailDidChange(n.object);
      });
}

ListPageLoader MyCrowdFundItemTransationVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  // Unlike the rights lists this always builds its request, so the null-request case cannot arise
  // here.
  auto request = std::make_shared<KTCrowdFundBuyDetailListRequest>();
  return [request, itemID, page] { return CrowdFundRowTexts::fetch(request, itemID, page); };
}

void MyCrowdFundItemTransationVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= currentDataArrayCount()) return;
  fillLine(cell, dataArray()[static_cast<size_t>(indexPath.row)], 0);
}

void MyCrowdFundItemTransationVC::buyDetailDidChange(const std::any& object) {
  auto order = orderOf(object);
  if (!order) return;
  // The table reloads only when a loaded line matched; an order not among the loaded rows changes
  // nothing.
  if (applyOrder(dataArray(), *order) && tableView()) tableView()->reloadData();
}

// --- Every project ------------------------------------------------------------------------------------------

MyCrowdFundAllIncomeVC::MyCrowdFundAllIncomeVC() {
  cellClass = cellOf<CrowdFundIncomeDetailCell>();
  moreLoadText = "正在查询权益明细...";
  nullAlertText = "暂无权益记录";
}

ListPageLoader MyCrowdFundAllIncomeVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  auto request = std::make_shared<KTCrowdFundElementListRequest>();
  // The holding's itemId is copied into the loader, so the holding need not outlive it.
  return [request, itemId = holding.itemId, page] { return CrowdFundRowTexts::fetch(request, itemId, page); };
}

void MyCrowdFundAllIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  // recordAt gives the row's record within the section's project; kind 1 marks the all-projects
  // style.
  fillRight(cell, recordAt(indexPath.section, indexPath.row), 1);
}

void MyCrowdFundAllIncomeVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  // A section without a holding keeps its header as it is; true makes the header show the rights
  // count.
  if (const ListHolding* holding = currentAccountItemAssetOnSection(section)) {
    fillHeader(header, *holding, currentHeaderImageOnSection(section), currentDisplayState(section), true);
  }
}

MyCrowdFundAllTransationVC::MyCrowdFundAllTransationVC() {
  cellClass = cellOf<CrowdFundBuyDetailCell>();
  moreLoadText = "正在查询交易明细...";
  nullAlertText = "暂无交易记录";
}

void MyCrowdFundAllTransationVC::viewDidLoad() {
  MyFinanceAllTransationOrIncomeVC::viewDidLoad();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  changeToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      BuyDetailStatusDidChange, [weak](const kit::Notification& n) {
        if (auto s = std::dynamic_pointer_cast<MyCrowdFundAllTransationVC>(weak.lock())) s->buyDetailDidChange(n.object);
      });
}

ListPageLoader MyCrowdFundAllTransationVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  auto request = std::make_shared<KTCrowdFundBuyDetailListRequest>();
  return [request, itemId = holding.itemId, page] { return CrowdFundRowTexts::fetch(request, itemId, page); };
}

void MyCrowdFundAllTransationVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillLine(cell, recordAt(indexPath.section, indexPath.row), 1);
}

void MyCrowdFundAllTransationVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  if (const ListHolding* holding = currentAccountItemAssetOnSection(section)) {
    // false makes the header show the invested amount instead of the rights count.
    fillHeader(header, *holding, currentHeaderImageOnSection(section), currentDisplayState(section), false);
  }
}

void MyCrowdFundAllTransationVC::buyDetailDidChange(const std::any& object) {
  auto order = orderOf(object);
  if (!order) return;
  // Section by section in project order: the first that has loaded rows and holds the order.
  for (const auto& holding : itemArray) {
    auto rows = resultDic().find(holding.itemId);
    if (rows == resultDic().end() || rows->second.empty()) continue;
    if (applyOrder(rows->second, *order)) {
      // One reload of the whole table, since the changed line can lie in any section.
      if (tableView()) tableView()->reloadData();
      return;
    }
  }
}

}  // namespace kestrova
