/*
 * Lays out each page of items on the data source's serial queue, then stores the kept items and
 * their display infos on the main thread. Item i always matches info i, so the row, cell and
 * height callbacks can index both lists together. Page 0 resets the lists first, and later pages
 * append to them.
 */
#include "ui/BaseDataSource.h"

#include <exception>
#include <iostream>

#include "kit/dispatch/TaskAndReply.h"
#include "kit/ui/View.h"

namespace kestrova {

namespace {
// dataArray and infoArray return these before any lists exist, so callers always get a reference
// to a list.
const BaseDataSource::Items kNoItems;
const BaseDataSource::Infos kNoInfos;
}  // namespace

BaseDataSource::BaseDataSource() : dataSourceQueue_(kit::makeSerialQueue(kQueueLabel)) {}

void BaseDataSource::updateDatas(std::optional<Items> datas, int page, std::function<void()> completion) {
  if (!datas || !completion) return;
  // One not owned by a shared_ptr cannot be called back.
  auto self = weak_from_this().lock();
  if (!self) return;
  // The laid-out page holds the data source until it is stored, so every completion runs.
  struct Laid {
    std::shared_ptr<BaseDataSource> source;
    Items items;
    Infos infos;
    std::vector<std::string> errors;
  };
  kit::postTaskAndReply(
      *dataSourceQueue_, self,
      [self, datas = std::move(*datas)] {
        // The worker fills only this local record; nothing stored on the data source changes off
        // the main thread.
        Laid laid{self, {}, {}, {}};
        for (size_t row = 0; row < datas.size(); ++row) {
          std::shared_ptr<CellDisplayInfo> info;
          try {
            info = self->displayInfoForData(datas[row]);
          } catch (const std::exception& e) {
            laid.errors.push_back("row " + std::to_string(row) + ": " + e.what());
          } catch (...) {
            laid.errors.push_back("row " + std::to_string(row) + ": unknown exception");
          }
          // A row whose hook throws or returns null is dropped from both lists. So 10 items with
          // one failing layout store 9 rows.
          if (info) {
            laid.items.push_back(datas[row]);
            laid.infos.push_back(std::move(info));
          }
        }
        for (const auto& error : laid.errors)
          std::cerr << self->className() << " layout failed, " << error << "\n";
        return laid;
      },
      [page, completion = std::move(completion)](BaseDataSource& source, Laid laid) {
        source.layoutErrors_ = std::move(laid.errors);
        source.apply(std::move(laid.items), std::move(laid.infos), page);
        completion();
      });
}

void BaseDataSource::apply(Items items, Infos infos, int page) {
  kit::requireMainThread("a data source's lists change on the main thread");
  // Page 0 swaps in fresh empty lists, which also creates them the first time. Any other page
  // appends after the rows already stored.
  if (page == 0) clearDatas();
  // A later page before any first page has nowhere to go.
  if (!lists_) return;
  lists_->data.insert(lists_->data.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
  lists_->infos.insert(lists_->infos.end(), std::make_move_iterator(infos.begin()),
                       std::make_move_iterator(infos.end()));
}

void BaseDataSource::clearDatas() {
  kit::requireMainThread("a data source's lists change on the main thread");
  lists_.emplace();
}

int BaseDataSource::getDataArrayCount() const { return static_cast<int>(dataArray().size()); }

std::any BaseDataSource::getDataFromArrayAt(int index) const {
  const auto& data = dataArray();
  if (index < 0 || static_cast<size_t>(index) >= data.size()) return {};
  return data[static_cast<size_t>(index)];
}

std::shared_ptr<CellDisplayInfo> BaseDataSource::displayInfoForData(const std::any& data) {
  return BaseCell::displayInfoForData(data);
}

std::string BaseDataSource::cellIndentifierForData(const std::any&) { return "BaseCell"; }

std::string BaseDataSource::className() const { return kit::classNameOf(typeid(*this)); }

int BaseDataSource::numberOfRows(kit::TableView&, int) { return getDataArrayCount(); }

std::shared_ptr<kit::TableViewCell> BaseDataSource::cellForRow(kit::TableView& tableView,
                                                               kit::IndexPath indexPath) {
  const auto& data = dataArray();
  const auto& infos = infoArray();
  const int row = indexPath.row;
  if (row < 0 || static_cast<size_t>(row) >= data.size() || static_cast<size_t>(row) >= infos.size()) {
    // The table asked for a row that is gone: an empty row rather than a fault.
    return std::make_shared<BaseCell>(kit::TableViewCellStyle::Default, "BaseCell");
  }
  const auto& item = data[static_cast<size_t>(row)];
  const auto& info = infos[static_cast<size_t>(row)];
  const std::string identifier = cellIndentifierForData(item);
  std::shared_ptr<BaseCell> cell =
      std::dynamic_pointer_cast<BaseCell>(tableView.dequeueReusableCell(identifier));
  if (!cell) {
    // A new cell comes from the info's cellClass. It is a plain BaseCell when the info or its
    // cellClass is missing.
    const CellClass cellClass = info ? info->cellClass() : CellClass();
    cell = cellClass ? cellClass(identifier)
                     : std::make_shared<BaseCell>(kit::TableViewCellStyle::Default, identifier);
  }
  cell->updateWithData(item, info);
  return cell;
}

std::optional<double> BaseDataSource::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  const auto& infos = infoArray();
  const int row = indexPath.row;
  // An unknown row, or one without an info, gets height 0 rather than nullopt.
  if (row < 0 || static_cast<size_t>(row) >= infos.size() || !infos[static_cast<size_t>(row)]) return 0.0;
  return infos[static_cast<size_t>(row)]->cellHeight();
}

const BaseDataSource::Items& BaseDataSource::dataArray() const { return lists_ ? lists_->data : kNoItems; }

const BaseDataSource::Infos& BaseDataSource::infoArray() const { return lists_ ? lists_->infos : kNoInfos; }

}  // namespace kestrova
