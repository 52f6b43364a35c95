/*
 * The display info is the only link between measuring and drawing. displayInfoForData fills every
 * rect, the data source sets backType as it hands out a cell, and the content view reads both in
 * update. The cell and its content view are built by the BaseCell machinery through
 * contentViewClass and initContentView. Taps pass through two delegate interfaces, content view to
 * cell and cell to screen, both held weakly so neither keeps the other alive.
 */
#pragma once
// The package cards of a project's detail: share price, name, supporters, total and remaining
// shares, the brief text and the "制片人权益章" link; a sold-out or closed package is greyed and
// stamped. Each card's layout is measured once per package on the data source's queue.

#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/CellDisplayInfo.h"
#include "ui/DataSource.h"

namespace kestrova {

class CrowfundPackageCell;

// Implemented by CrowfundPackageCell, which becomes its content view's delegate in
// initContentView.
class CrowfundPackageContentDelegate {
 public:
  virtual ~CrowfundPackageContentDelegate() = default;
  virtual void clickMore() = 0;
};

// Implemented by the screen that shows the cards, which receives the tapped cell. The data source
// assigns it to each cell it hands out.
class CrowfundPackageCellDelegate {
 public:
  virtual ~CrowfundPackageCellDelegate() = default;
  virtual void clickMoreBy(CrowfundPackageCell& cell) = 0;
};

// Built by CrowfundPackageCell::displayInfoForData. cellForRow writes backType on the same object
// the cell later reads in update.
class CrowfundPackageDisplayInfo : public CellDisplayInfo {
 public:
  // The card's place in the list: 0 first, 1 middle, 2 last; set when the cell is handed out.
  unsigned backType = 0;
  // All rects are in content-view coordinates. morelabelRect and moreImageRect place the link's
  // text and icon, and moreButtonRect is the wider tap area covering both.
  kit::Rect titleRect, moneyRect, unitRect, sepLineRect, profitRect, supportRect, vLineRect, buyCountRect,
      remainCountRect, descRect, lineRect, backRect, moreButtonRect, moreImageRect, morelabelRect;
};

// Draws one card from its display info and a shared CrowdFundPackage held as its data. Subviews
// are made once in initSubviews and only placed and filled in update.
class CrowfundPackageContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  std::string className() const override { return "CrowfundPackageContentView"; }
  void initSubviews() override;
  void update() override;
  void setHilighted(bool hilighted) override;
  // Called by the more button's action and forwarded to the delegate.
  void clickMoreButton();

  // Held weakly and set by the owning cell in initContentView.
  void setDelegate(std::weak_ptr<CrowfundPackageContentDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& moneyLabel() const { return moneyLabel_; }
  const std::shared_ptr<kit::Label>& remainCountLabel() const { return remainCountLabel_; }
  const std::shared_ptr<kit::ImageView>& soldOutImageView() const { return soldOutImageView_; }
  const std::shared_ptr<kit::ImageView>& rightArrowView() const { return rightArrowView_; }
  const std::shared_ptr<kit::ImageView>& backImageView() const { return backImageView_; }
  const std::shared_ptr<kit::View>& bottomLineView() const { return bottomLineView_; }
  const std::shared_ptr<kit::Button>& moreButton() const { return moreButton_; }

 private:
  std::weak_ptr<CrowfundPackageContentDelegate> delegate_;
  // Every label listed here is opaque white until setHilighted clears it.
  std::shared_ptr<kit::Label> titleLabel_, moneyLabel_, unitLabel_, supportLabel_, buyCountLabel_, remainCountLabel_,
      descLabel_, moreLabel_;
  std::shared_ptr<kit::View> sepLineView_, vLineView_, bottomLineView_;
  std::shared_ptr<kit::Button> moreButton_;
  // backImageView_ is sized and given images in update but is not added as a subview.
  std::shared_ptr<kit::ImageView> moreImageView_, soldOutImageView_, rightArrowView_, profitImageView_, backImageView_;
};

class CrowfundPackageCell : public BaseCell, public CrowfundPackageContentDelegate {
 public:
  explicit CrowfundPackageCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                               std::string reuseIdentifier = "CrowfundPackageCell");
  std::string className() const override { return "CrowfundPackageCell"; }
  ContentViewClass contentViewClass() const override;
  void initContentView() override;
  void clickMore() override;

  void setDelegate(std::weak_ptr<CrowfundPackageCellDelegate> delegate) { delegate_ = std::move(delegate); }
  // Null when the content view has not been made yet or is of another class.
  std::shared_ptr<CrowfundPackageContentView> packageContentView() const {
    return std::dynamic_pointer_cast<CrowfundPackageContentView>(cellContentView());
  }

  // The card of one package on a screen `screenWidth` wide; safe off the main thread.
  static std::shared_ptr<CrowfundPackageDisplayInfo> displayInfoForData(const CrowdFundPackage& package,
                                                                       double screenWidth);

 private:
  // Set by the data source each time the cell is handed out.
  std::weak_ptr<CrowfundPackageCellDelegate> delegate_;
};

// Rows are shared package pointers; each row's display info is computed at the main screen's
// width.
class CrowfundPackageDataSource : public DataSource<std::shared_ptr<CrowdFundPackage>> {
 public:
  // Applied to cells only as cellForRow hands them out.
  void setCellDelegate(std::weak_ptr<CrowfundPackageCellDelegate> delegate) { cellDelegate_ = std::move(delegate); }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  // Every row uses the same reuse identifier, which matches the cell's default.
  std::string cellIdentifierForItem(const Row&) override { return "CrowfundPackageCell"; }

 private:
  std::weak_ptr<CrowfundPackageCellDelegate> cellDelegate_;
};

}  // namespace kestrova
