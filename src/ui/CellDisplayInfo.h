#pragma once
// The layout record of one list row: computed once per item on a data source's work queue, then read
// on the main thread by the cell and the table. Subclasses add the frames, fonts and flags of their
// content view.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/foundation/Geometry.h"

namespace kestrova {

class BaseCell;

// Makes a cell of a row kind with the given reuse identifier.
using CellClass = std::function<std::shared_ptr<BaseCell>(const std::string& reuseIdentifier)>;

class CellDisplayInfo {
 public:
  virtual ~CellDisplayInfo() = default;

  CellClass cellClass() const {
    std::lock_guard lock(mutex_);
    return cellClass_;
  }
  void setCellClass(CellClass cellClass) {
    std::lock_guard lock(mutex_);
    cellClass_ = std::move(cellClass);
  }
  double cellHeight() const {
    std::lock_guard lock(mutex_);
    return cellHeight_;
  }
  void setCellHeight(double height) {
    std::lock_guard lock(mutex_);
    cellHeight_ = height;
  }
  kit::Rect contentViewFrame() const {
    std::lock_guard lock(mutex_);
    return contentViewFrame_;
  }
  void setContentViewFrame(const kit::Rect& frame) {
    std::lock_guard lock(mutex_);
    contentViewFrame_ = frame;
  }

 private:
  mutable std::mutex mutex_;
  CellClass cellClass_;
  double cellHeight_ = 0;
  kit::Rect contentViewFrame_;
};

}  // namespace kestrova
