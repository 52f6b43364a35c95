/*
 * Sets up four list screens: one holding's list and every holding's list, each for transactions
 * and for income. Their differences sit in two static RowKind records, and each override forwards
 * to shared helpers with its kind. A fetcher sends one request with the fixed start date and turns
 * the answer into a ListPage; a filler turns a stored record into cell texts, with amounts divided
 * by 100 and shown to two decimals.
 */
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
  // For example, an amount of 12345 with type 1 reads "+123.45" followed by the localized unit.
  const double yuan = item.amount / 100.0;
  // A negative or NaN amount is printed as is, whatever its type.
  if (item.amount < 0 || std::isnan(item.amount)) return kit::stringWithFormat("%.2f%s", yuan, unit.c_str());
  if (item.type == 2) return kit::stringWithFormat("-%.2f%s", yuan, unit.c_str());
  if (item.type == 1) return kit::stringWithFormat("+%.2f%s", yuan, unit.c_str());
  // Types other than 1 and 2 get an empty text.
  return std::string();
}

std::string TransactionTexts::incomeText(const IncomeDetailItem& item) {
  const std::string unit = kit::localizedString("unit_money");
  const double yuan = item.incomeAmount / 100.0;
  // A negative income carries its own minus; anything else gets a plus, so 250 reads "+2.50"
  // followed by the unit.
  return kit::stringWithFormat(item.incomeAmount < 0 ? "%.2f%s" : "+%.2f%s", yuan, unit.c_str());
}

namespace {

// One page of a holding's rows: `rows` reads them from the answered request.
template <class Request, class Rows>
ListPage fetchPage(const std::string& itemId, int32_t page, Rows rows) {
  // The request is built, sent and read here, on the thread that runs the loader.
  Request request;
  request.startDate = TransactionTexts::kStartDate;
  request.pageNum = page;
  request.itemID = itemId;
  request.sendHttpRequest();
  ListPage result{request.resultCode(), 0, {}};
  // On failure the page keeps the result code, with a total of 0 and no rows.
  if (result.resultCode != KTResultCodeSuccess) return result;
  result.total = request.totalCount();
  // An empty row read still gives a page with its total and no rows.
  if (auto read = rows(request)) {
    for (auto& row : *read) result.rows.emplace_back(std::move(row));
  }
  return result;
}

}  // namespace

ListPage TransactionTexts::fetchTransactions(const std::string& itemId, int32_t page) {
  return fetchPage<KestrovaBuyDetailRequest>(itemId, page, [](auto& r) { return r.buyDetailArray(); });
}

ListPage TransactionTexts::fetchIncome(const std::string& itemId, int32_t page) {
  return fetchPage<KestrovaIncomeDetailRequest>(itemId, page, [](auto& r) { return r.incomeDetailArray(); });
}

namespace {

std::shared_ptr<BuyDetailItem> buyRecord(const std::any& record) {
  // The pointer form of any_cast yields null for a record of another type, so a mismatched record
  // gives nullptr.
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
  // With the wrong cell kind or record, the cell keeps its previous contents.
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
  // Kind 0 sets the type before the texts, kind 1 after them, and any other kind leaves it
  // unchanged.
  if (kind == 0) row->setType(0);
  row->setTextIncome(TransactionTexts::incomeText(*item));
  row->setTextDate(item->logDate.value_or(""));
  row->setTextChannel(item->channelName.value_or(""));
  if (kind == 1) row->setType(1);
}

void fillHeader(MyFinanceItemHeaderView& header, const ListHolding& holding, const kit::ImagePtr& image,
                bool open, bool assetFigure) {
  // A picture already at hand is used directly; otherwise it is loaded from an address built from
  // the item id, with the packaged default image passed along.
  if (image) {
    header.headerImageView()->setImage(image);
  } else {
    header.headerImageView()->setImageURL(resourceBaseAddress() + "/p_img/thumb_" + holding.itemId + ".jpg",
                                          packageImage("product_list_default_image.png"));
  }
  header.titleLabel()->setText(holding.itemName);
  double fen = 0;
  // A record that is not a holding asset, or a null one, shows 0.
  if (const auto* asset = std::any_cast<std::shared_ptr<AccountItemAsset>>(&holding.record); asset && *asset) {
    fen = assetFigure ? (*asset)->itemAsset : (*asset)->itemTotalIncome;
  }
  // For example, 123456 reads "1234.56", and that amount is the part highlighted within the
  // caption line.
  const std::string amount = kit::stringWithFormat("%.2f", fen / 100.0);
  const std::string caption = kit::localizedString(assetFigure ? "asset_title_string" : "income_title_string");
  highlighted(caption + amount + kit::localizedString("unit_money"), amount).applyTo(*header.descLabel());
  // The arrow follows the section's open state on every fill, since headers are refilled.
  if (open) {
    header.openArrow();
  } else {
    header.closeArrow();
  }
}

template <class Cell>
MyFinanceItemTransationOrIncomeVC::CellClass cellOf() {
  // The factory makes a cell of Default style with the reuse identifier it is given.
  return [](const std::string& identifier) -> std::shared_ptr<KTItemDetailCell> {
    return std::make_shared<Cell>(kit::TableViewCellStyle::Default, identifier);
  };
}

// What sets the transaction lists apart from the income lists: the cell, the page, the row filling,
// the texts and the header's figure (the holding's asset, or its income).
struct RowKind {
  MyFinanceItemTransationOrIncomeVC::CellClass cellClass;
  ListPage (*fetch)(const std::string& itemId, int32_t page);
  void (*fill)(KTItemDetailCell& cell, const std::any& record, unsigned kind);
  const char* emptyText;
  const char* loadingText;
  bool assetFigure;
};

// The function-local static is built once, on first use, and shared by every list of this kind.
const RowKind& transactionRows() {
  static const RowKind kind{cellOf<KTBuyDetailCell>(), &TransactionTexts::fetchTransactions, &fillTransaction,
                            "暂无交易记录", "正在查询交易明细...", true};
  return kind;
}

const RowKind& incomeRows() {
  static const RowKind kind{cellOf<KTIncomeDetailCell>(), &TransactionTexts::fetchIncome, &fillIncome,
                            "暂无收益记录", "正在查询收益明细...", false};
  return kind;
}

ListPageLoader pageOf(const RowKind& kind, const std::string& itemId, int32_t page) {
  // The loader captures the fetcher, id and page by value, not the list, so it can run on a
  // worker.
  return [fetch = kind.fetch, itemId, page] { return fetch(itemId, page); };
}

// One holding's list: rows of kind 0.
void setUpList(MyFinanceItemTransationOrIncomeVC& list, const RowKind& kind) {
  // The constructors call this, so the fields are set before the view loads.
  list.cellClass = kind.cellClass;
  list.notFoundText = kind.emptyText;
}

void fillRow(const MyFinanceItemTransationOrIncomeVC& list, const RowKind& kind, KTItemDetailCell& cell,
             kit::IndexPath indexPath) {
  // Rows outside the loaded range are left unfilled.
  if (indexPath.row < 0 || indexPath.row >= list.currentDataArrayCount()) return;
  kind.fill(cell, list.dataArray()[static_cast<size_t>(indexPath.row)], 0);
}

// Every holding's list: rows of kind 1, a header a holding.
void setUpList(MyFinanceAllTransationOrIncomeVC& list, const RowKind& kind) {
  list.cellClass = kind.cellClass;
  list.moreLoadText = kind.loadingText;
  list.nullAlertText = kind.emptyText;
}

void fillRow(const MyFinanceAllTransationOrIncomeVC& list, const RowKind& kind, KTItemDetailCell& cell,
             kit::IndexPath indexPath) {
  // Rows in the every-holding lists are filled as kind 1.
  kind.fill(cell, list.recordAt(indexPath.section, indexPath.row), 1);
}

void fillSectionHeader(const MyFinanceAllTransationOrIncomeVC& list, const RowKind& kind,
                       MyFinanceItemHeaderView& header, int section) {
  // A section with no holding keeps its header unchanged.
  if (const ListHolding* holding = list.currentAccountItemAssetOnSection(section)) {
    fillHeader(header, *holding, list.currentHeaderImageOnSection(section), list.currentDisplayState(section),
               kind.assetFigure);
  }
}

}  // namespace

// --- One holding -----------------------------------------------------------------------------------------

MyFinanceItemTransactionVC::MyFinanceItemTransactionVC() { setUpList(*this, transactionRows()); }

ListPageLoader MyFinanceItemTransactionVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  return pageOf(transactionRows(), itemID, page);
}

void MyFinanceItemTransactionVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillRow(*this, transactionRows(), cell, indexPath);
}

MyFinanceItemIncomeVC::MyFinanceItemIncomeVC() { setUpList(*this, incomeRows()); }

ListPageLoader MyFinanceItemIncomeVC::loadNextPageBuyDetail(const std::string& itemID, int32_t page) const {
  return pageOf(incomeRows(), itemID, page);
}

void MyFinanceItemIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillRow(*this, incomeRows(), cell, indexPath);
}

// --- Every holding ---------------------------------------------------------------------------------------

MyFinanceAllTransactionVC::MyFinanceAllTransactionVC() { setUpList(*this, transactionRows()); }

// The every-holding loader fetches the given holding's pages by its item id.
ListPageLoader MyFinanceAllTransactionVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  return pageOf(transactionRows(), holding.itemId, page);
}

void MyFinanceAllTransactionVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillRow(*this, transactionRows(), cell, indexPath);
}

void MyFinanceAllTransactionVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  fillSectionHeader(*this, transactionRows(), header, section);
}

MyFinanceAllIncomeVC::MyFinanceAllIncomeVC() { setUpList(*this, incomeRows()); }

ListPageLoader MyFinanceAllIncomeVC::loadNextPageIncomeDetail(const ListHolding& holding, int32_t page) const {
  return pageOf(incomeRows(), holding.itemId, page);
}

void MyFinanceAllIncomeVC::configueCell(KTItemDetailCell& cell, kit::IndexPath indexPath) {
  fillRow(*this, incomeRows(), cell, indexPath);
}

void MyFinanceAllIncomeVC::configueHeaderView(MyFinanceItemHeaderView& header, int section) {
  fillSectionHeader(*this, incomeRows(), header, section);
}

}  // namespace kestrova
