#pragma once
// The data source and delegate of a single-section list whose rows are laid out ahead of time: each
// page of items gets its display infos computed on the data source's own serial queue, then the
// results are stored on the main thread (page 0 replaces, later pages append). Screens use the typed
// layer over it, DataSource<Item> (ui/DataSource.h), so a row of the wrong type does not compile.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/TableView.h"
#include "ui/BaseCell.h"
#include "ui/CellDisplayInfo.h"

namespace kestrova {

class BaseDataSource : public kit::TableViewDataSource,
                       public kit::TableViewDelegate,
                       public std::enable_shared_from_this<BaseDataSource> {
 public:
  using Items = std::vector<std::any>;
  using Infos = std::vector<std::shared_ptr<CellDisplayInfo>>;

  static constexpr const char* kQueueLabel = "com.varno.finance.baseDataSource";

  BaseDataSource();
  ~BaseDataSource() override = default;

  // Adds one page of items. Without a list or a completion nothing happens. The layout is
  // computed off the main thread; the lists change and `completion` runs on the main thread. The
  // data source must be owned by a shared_ptr.
  void updateDatas(std::optional<Items> datas, int page, std::function<void()> completion);
  // Replaces both lists with empty ones (before the first call there are no lists at all).
  void clearDatas();
  int getDataArrayCount() const;
  // The item at `index`; an empty value for an index outside the list.
  std::any getDataFromArrayAt(int index) const;

  // Hooks of a row kind. displayInfoForData runs on the work queue; a row whose layout throws is
  // left out and reported (layoutErrors()), never the end of the process.
  virtual std::shared_ptr<CellDisplayInfo> displayInfoForData(const std::any& data);
  virtual std::string cellIndentifierForData(const std::any& data);

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  const Items& dataArray() const;
  const Infos& infoArray() const;
  // What the layout hook threw for the rows of the last stored page ("row N: what"); main thread.
  const std::vector<std::string>& layoutErrors() const { return layoutErrors_; }
  bool hasLists() const { return lists_.has_value(); }
  const std::shared_ptr<kit::Queue>& dataSourceQueue() const { return dataSourceQueue_; }
  // The most derived class's name, for reports.
  std::string className() const;

 private:
  struct Lists {
    Items data;
    Infos infos;
  };
  void apply(Items items, Infos infos, int page);

  std::shared_ptr<kit::Queue> dataSourceQueue_;
  std::optional<Lists> lists_;
  std::vector<std::string> layoutErrors_;
};

}  // namespace kestrova
