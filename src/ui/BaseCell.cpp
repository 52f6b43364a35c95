/*
 * Builds a row's content view lazily on its first update, then refills that same view for every
 * later row the cell is reused for. It also passes the cell's pressed state on to that view.
 */
#include "ui/BaseCell.h"

namespace kestrova {

BaseCell::BaseCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {}

BaseCell::ContentViewClass BaseCell::contentViewClass() const {
  return [](const kit::Rect& frame) { return CellContentView::create<CellContentView>(frame); };
}

std::shared_ptr<CellDisplayInfo> BaseCell::displayInfoForData(const std::any&) { return nullptr; }

void BaseCell::initContentView() {
  const kit::Rect frame = displayInfo_ ? displayInfo_->contentViewFrame() : kit::Rect();
  // contentViewClass is virtual, so a row kind's own view type is built here. The frame comes from
  // the display info when one is set.
  cellContentView_ = contentViewClass()(frame);
  contentView()->addSubview(cellContentView_);
}

void BaseCell::updateWithData(const std::any& data, std::shared_ptr<CellDisplayInfo> displayInfo) {
  displayInfo_ = std::move(displayInfo);
  if (!cellContentView_) initContentView();
  cellContentView_->setData(data);
  cellContentView_->setDisplayInfo(displayInfo_);
  // A reused cell takes the new row's frame before its content is filled.
  cellContentView_->setFrame(displayInfo_ ? displayInfo_->contentViewFrame() : kit::Rect());
  cellContentView_->update();
}

void BaseCell::setHighlighted(bool highlighted, bool animated) {
  kit::TableViewCell::setHighlighted(highlighted, animated);
  // The state is passed on only when it differs, so a row kind's setHilighted override runs once
  // per change. Before the first update there is no content view to tell.
  if (cellContentView_ && cellContentView_->hilighted() != highlighted) {
    cellContentView_->setHilighted(highlighted);
  }
}

}  // namespace kestrova
