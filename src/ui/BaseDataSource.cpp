#include "ui/BaseDataSource.h"

namespace kestrova {

namespace {
const BaseDataSource::Items kNoItems;
const BaseDataSource::Infos kNoInfos;
}  // namespace

BaseDataSource::BaseDataSource() : dataSourceQueue_(kit::makeSerialQueue(kQueueLabel)) {}

void BaseDataSource::updateDatas(std::optional<Items> datas, int page, std::function<void()> completion) {
  if (!datas || !completion) return;
  // The task keeps the data source alive until it has run; one not owned by a shared_ptr cannot be.
  auto self = weak_from_this().lock();
  if (!self) return;
  dataSourceQueue_->async(
      [self, datas = std::move(*datas), page, completion = std::move(completion)]() mutable {
        Items items;
        Infos infos;
        for (const auto& data : datas) {
          if (auto info = self->displayInfoForData(data)) {
            items.push_back(data);
            infos.push_back(std::move(info));
          }
        }
        kit::mainQueue().async([self, items = std::move(items), infos = std::move(infos), page,
                                completion = std::move(completion)]() mutable {
          self->apply(std::move(items), std::move(infos), page);
          completion();
        });
      });
}

void BaseDataSource::apply(Items items, Infos infos, int page) {
  if (page == 0) clearDatas();
  // A later page before any first page has nowhere to go.
  if (!lists_) return;
  lists_->data.insert(lists_->data.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
  lists_->infos.insert(lists_->infos.end(), std::make_move_iterator(infos.begin()),
                       std::make_move_iterator(infos.end()));
}

void BaseDataSource::clearDatas() { lists_.emplace(); }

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
  if (row < 0 || static_cast<size_t>(row) >= infos.size() || !infos[static_cast<size_t>(row)]) return 0.0;
  return infos[static_cast<size_t>(row)]->cellHeight();
}

const BaseDataSource::Items& BaseDataSource::dataArray() const { return lists_ ? lists_->data : kNoItems; }

const BaseDataSource::Infos& BaseDataSource::infoArray() const { return lists_ ? lists_->infos : kNoInfos; }

}  // namespace kestrova
