#pragma once
// The typed face of BaseDataSource for the screens: rows of one type, so a row of another type is a
// compile error rather than a failed cast on the work queue.
//
//   class HoldingsSource : public DataSource<std::shared_ptr<HoldingItem>> {
//     std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override {...}   // work queue
//     std::string cellIdentifierForItem(const Row&) override { return "HoldingCell"; }
//   };
//   source->updateItems(std::move(page), pageNumber, [weak] {...});          // completion on main
//   const Row* item = source->itemAt(indexPath.row);

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/BaseDataSource.h"

namespace kestrova {

template <class Item>
class DataSource : public BaseDataSource {
 public:
  using Row = Item;

  // Adds one page of rows (page 0 replaces); `completion` runs on the main thread once they are
  // stored. Rows whose layout gives no display info are left out.
  void updateItems(std::vector<Item> items, int page, std::function<void()> completion) {
    Items rows;
    rows.reserve(items.size());
    for (auto& item : items) rows.emplace_back(std::move(item));
    BaseDataSource::updateDatas(std::move(rows), page, std::move(completion));
  }

  int count() const { return getDataArrayCount(); }
  // The row at `index`; nullptr outside the list.
  const Item* itemAt(int index) const {
    const auto& rows = dataArray();
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) return nullptr;
    return std::any_cast<Item>(&rows[static_cast<size_t>(index)]);
  }

 protected:
  // The layout record of one row, on the work queue (no views). None leaves the row out.
  virtual std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Item& item) = 0;
  // The reuse identifier of the row's cell.
  virtual std::string cellIdentifierForItem(const Item& /*item*/) { return "BaseCell"; }

 private:
  // Untyped rows come in through updateItems() only.
  using BaseDataSource::getDataFromArrayAt;
  using BaseDataSource::updateDatas;

  std::shared_ptr<CellDisplayInfo> displayInfoForData(const std::any& data) final {
    const Item* item = std::any_cast<Item>(&data);
    return item ? displayInfoForItem(*item) : nullptr;
  }
  std::string cellIndentifierForData(const std::any& data) final {
    const Item* item = std::any_cast<Item>(&data);
    return item ? cellIdentifierForItem(*item) : std::string("BaseCell");
  }
};

}  // namespace kestrova
