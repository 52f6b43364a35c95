#pragma once
// A list row that owns one CellContentView, created on its first update and kept across reuse.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/TableViewCell.h"
#include "ui/CellContentView.h"
#include "ui/CellDisplayInfo.h"

namespace kestrova {

class BaseCell : public kit::TableViewCell {
 public:
  using ContentViewClass = std::function<std::shared_ptr<CellContentView>(const kit::Rect& frame)>;

  explicit BaseCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                    std::string reuseIdentifier = "");

  // Makes a cell of type T; the base's cellClass for display infos.
  template <class T = BaseCell>
  static CellClass cellClassOf() {
    return [](const std::string& identifier) -> std::shared_ptr<BaseCell> {
      return std::make_shared<T>(kit::TableViewCellStyle::Default, identifier);
    };
  }

  // The row's content-view class; a row kind returns its own.
  virtual ContentViewClass contentViewClass() const;
  // The layout record of one item; the base keeps no item. A row kind hides this with its own
  // (it runs on a work queue and must not touch views).
  static std::shared_ptr<CellDisplayInfo> displayInfoForData(const std::any& data);

  virtual void initContentView();
  virtual void updateWithData(const std::any& data, std::shared_ptr<CellDisplayInfo> displayInfo);
  void setHighlighted(bool highlighted, bool animated = false) override;

  const std::shared_ptr<CellContentView>& cellContentView() const { return cellContentView_; }
  const std::shared_ptr<CellDisplayInfo>& displayInfo() const { return displayInfo_; }

 private:
  std::shared_ptr<CellContentView> cellContentView_;
  std::shared_ptr<CellDisplayInfo> displayInfo_;
};

}  // namespace kestrova
