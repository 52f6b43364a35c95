#include "trading/MyFinanceLists.h"

#include <cmath>

#include "api/AccountRecords.h"
#include "api/ApiHosts.h"
#include "api/TradingRequests.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

// --- Shared texts and pages ------------------------------------------------------------------------------

std::string TransactionTexts::amountText(const BuyDetailItem& item) {
  const std::string unit = kit::localizedString("unit_money");
  const double yuan = item.amount / 100.0;
  if (item.amount < 0 || std::isnan(item.amount)) return kit::stringWithFormat("%.2f%s", yuan, unit.c_str());
  if (item.type == 2) return kit::stringWithFormat("-%.2f%s", yuan, unit.c_str());
  if (item.type == 1) return kit::stringWithFormat("+%.2f%s", yuan, unit.c_str());
  return std::string();
}

std::string TransactionTexts::incomeText(const IncomeDetailItem& item) {
  const std::string unit = kit::localizedString("unit_money");
  const double yuan = item.incomeAmount / 100.0;
  return kit::stringWithFormat(item.incomeAmount < 0 ? "%.2f%s" : "+%.2f%s", yuan, unit.c_str());
}

ListPage TransactionTexts::fetchTransactions(const std::string& itemId, int32_t page) {
  KestrovaBuyDetailRequest request;
  request.startDate = kStartDate;
  request.pageNum = page;
  request.itemID = itemId;
  request.sendHttpRequest();
  ListPage result{request.resultCode(), 0, {}};
  if (result.resultCode != KTResultCodeSuccess) return result;
  result.total = request.totalCount();
  if (auto rows = request.buyDetailArray()) {
    for (auto& row : *rows) result.rows.emplace_back(std::move(row));
  }
  return result;
}

ListPage TransactionTexts::fetchIncome(const std::string& itemId, int32_t page) {
  KestrovaIncomeDetailRequest request;
  request.startDate = kStartDate;
  request.pageNum = page;
  request.itemID = itemId;
  request.sendHttpRequest();
  ListPage result{request.resultCode(), 0, {}};
  if (result.resultCode != KTResultCodeSuccess) return result;
  result.total = request.totalCount();
  if (auto rows = request.incomeDetailArray()) {
    for (auto& row : *rows) result.rows.emplace_back(std::move(row));
  }
  return result;
}

namespace {

std::shared_ptr<BuyDetailItem> buyRecord(const std::any& record) {
  const auto* item = std::any_cast<std::shared_ptr<BuyDetailItem>>(&record);
  return item ? *item : nullptr;
}

std::shared_ptr<IncomeDetailItem> incomeRecord(const std::any& record) {
  const auto* item = std::any_cast<std::shared_ptr<IncomeDetailItem>>(&record);
  return item ? *item : nullptr;
}

void fillTransaction(KTItemDetailCell& cell, const std::any& record, unsigned kind) {
  auto* row = dynamic_cast<KTBuyDetailCell*>(&cell);
  auto item = buyRecord(record);
  if (!row || !item) return;
  row->setCellType(kind);
  row->setType(item->type);  // before the amount, which it colours
  row->setTextDate(item->date.value_or(""));
  row->setTextStatus(item->status.value_or(""));
  row->setTextIncome(TransactionTexts::amountText(*item));
}

void fillIncome(KTItemDetailCell& cell, const std::any& record, unsigned kind) {
  auto* row = dynamic_cast<KTIncomeDetailCell*>(&cell);
  auto item = incomeRecord(record);
  if (!row || !item) return;
  if (kind == 0) row->setType(0);
  row->setTextIncome(TransactionTexts::incomeText(*item));
  row->setTextDate(item->logDate.value_or(""));
  row->setTextChannel(item->channelName.value_or(""));
  if (kind == 1) row->setType(1);
}

void fillHeader(MyFinanceItemHeaderView& header, const ListHolding& holding, const kit::ImagePtr& image,
                bool open, bool assetFigure) {
  if (image) {
    header.headerImageView()->setImage(image);
  } else {
    header.headerImageView()->setImageURL(resourceBaseAddress() + "/p_img/thumb_" + holding.itemId + ".jpg",
                                          packageImage("product_list_default_image.png"));
  }
  header.titleLabel()->setText(holding.itemName);
  double fen = 0;
  if (const auto* asset = std::any_cast<std::shared_ptr<AccountItemAsset>>(&holding.record); asset && *asset) {
    fen = assetFigure ? (*asset)->itemAsset : (*asset)->itemTotalIncome;
  }
  const std::string amount = kit::stringWithFormat("%.2f", fen / 100.0);
  const std::string caption = kit::localizedString(assetFigure ? "asset_title_string" : "income_title_string");
  highlighted(caption + amount + kit::localizedString("unit_money"), amount).applyTo(*header.descLabel());
  if (open) {
    header.openArrow();
  } else {
    header.closeArrow();
  }
}

template <class Cell>
MyFinanceItemTransationOrIncomeVC::CellClass cellOf() {
  return [](const std::string& identifier) -> std::shared_ptr<KTItemDetailCell> {
    return std::make_shared<Cell>(kit::TableViewCellStyle::Default, identifier);
  };
}

}  // namespace

// --- One holding -----------------------------------------------------------------------------------------

MyFinanceItemTransactionVC::MyFinanceItemTransactionVC() {
  cellClass = cellOf<KTBuyDetailCell>();
  notFoundText = "暂无交易记录";
}

ListPageLoader MyFinanceItemTransactionVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  return [itemID, page] { return TransactionTexts::fetchTransactions(itemID, page); };
}

void MyFinanceItemTransactionVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= currentDataArrayCount()) return;
  fillTransaction(cell, dataArray()[static_cast<size_t>(indexPath.row)], 0);
}

MyFinanceItemIncomeVC::MyFinanceItemIncomeVC() {
  cellClass = cellOf<KTIncomeDetailCell>();
  notFoundText = "暂无收益记录";
}

ListPageLoader MyFinanceItemIncomeVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  return [itemID, page] { return TransactionTexts::fetchIncome(itemID, page); };
}

void MyFinanceItemIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= currentDataArrayCount()) return;
  fillIncome(cell, dataArray()[static_cast<size_t>(indexPath.row)], 0);
}

// --- Every holding ---------------------------------------------------------------------------------------

MyFinanceAllTransactionVC::MyFinanceAllTransactionVC() {
  cellClass = cellOf<KTBuyDetailCell>();
  moreLoadText = "正在查询交易明细...";
  nullAlertText = "暂无交易记录";
}

ListPageLoader MyFinanceAllTransactionVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  return [itemId = holding.itemId, page] { return TransactionTexts::fetchTransactions(itemId, page); };
}

void MyFinanceAllTransactionVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillTransaction(cell, recordAt(indexPath.section, indexPath.row), 1);
}

void MyFinanceAllTransactionVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  if (const ListHolding* holding = currentAccountItemAssetOnSection(section)) {
    fillHeader(header, *holding, currentHeaderImageOnSection(section), currentDisplayState(section), true);
  }
}

MyFinanceAllIncomeVC::MyFinanceAllIncomeVC() {
  cellClass = cellOf<KTIncomeDetailCell>();
  moreLoadText = "正在查询收益明细...";
  nullAlertText = "暂无收益记录";
}

ListPageLoader MyFinanceAllIncomeVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  return [itemId = holding.itemId, page] { return TransactionTexts::fetchIncome(itemId, page); };
}

void MyFinanceAllIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillIncome(cell, recordAt(indexPath.section, indexPath.row), 1);
}

void MyFinanceAllIncomeVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  if (const ListHolding* holding = currentAccountItemAssetOnSection(section)) {
    fillHeader(header, *holding, currentHeaderImageOnSection(section), currentDisplayState(section), false);
  }
}

}  // namespace kestrova
