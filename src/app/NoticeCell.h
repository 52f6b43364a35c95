/*
 * Declares the notice row's layout record, its content view, the cell and the table data source.
 * The record holds eleven frames behind one mutex, so a layout written off the main thread can be
 * read while the row updates. The cell's static layout function fills the record, the content view
 * reads it in update, and the data source asks for it per row and gives every row one cell
 * identifier.
 */
#pragma once
// The notice rows of the notice centre: their layout record (computed on the data source's work
// queue), the cell, its content view and the data source.

#include <memory>
#include <mutex>

#include "api/ContentRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/CellDisplayInfo.h"
#include "ui/DataSource.h"

namespace kestrova {

class NoticeCellDisplayInfo : public CellDisplayInfo {
 public:
// Each expansion gives a locked getter returning a copy and a locked setter; each call locks on
// its own, so no lock spans several rects.
#define KT_NOTICE_RECT(name, setter)            \
  kit::Rect name() const {                      \
    std::lock_guard lock(rectMutex_);           \
    return name##_;                             \
  }                                             \
  void setter(const kit::Rect& rect) {          \
    std::lock_guard lock(rectMutex_);           \
    name##_ = rect;                             \
  }
  KT_NOTICE_RECT(titleRect, setTitleRect)
  KT_NOTICE_RECT(dateRect, setDateRect)
  KT_NOTICE_RECT(imageRect, setImageRect)
  KT_NOTICE_RECT(descRect, setDescRect)
  KT_NOTICE_RECT(lineRect, setLineRect)
  KT_NOTICE_RECT(checkRect, setCheckRect)
  KT_NOTICE_RECT(arrowRect, setArrowRect)
  KT_NOTICE_RECT(iconRect, setIconRect)
  KT_NOTICE_RECT(backgroundRect, setBackgroundRect)
  KT_NOTICE_RECT(horLineFrameOnTop, setHorLineFrameOnTop)
  KT_NOTICE_RECT(horLineFrameOnBottom, setHorLineFrameOnBottom)
#undef KT_NOTICE_RECT

 private:
  // Mutable so the const getters can lock it.
  mutable std::mutex rectMutex_;
  kit::Rect titleRect_, dateRect_, imageRect_, descRect_, lineRect_, checkRect_, arrowRect_, iconRect_,
      backgroundRect_, horLineFrameOnTop_, horLineFrameOnBottom_;
};

class NoticeCellContentView : public CellContentView {
 public:
  static constexpr const char* kCheckTitle = "立即查看";
  using CellContentView::CellContentView;
  // Static so the layout can measure the description with the font the labels draw it in.
  static kit::Font descFont() { return kit::Font::system(12); }
  void initSubviews() override;
  void update() override;
  void setHilighted(bool hilighted) override;

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<kit::Label>& descLabel() const { return descLabel_; }
  const std::shared_ptr<kit::Label>& checkLabel() const { return checkLabel_; }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }

 private:
  std::shared_ptr<kit::View> backgroundView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> dateLabel_;
  std::shared_ptr<kit::Label> descLabel_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::View> lineView_;
  std::shared_ptr<kit::Label> checkLabel_;
  std::shared_ptr<kit::ImageView> arrowView_;
  std::shared_ptr<kit::View> topLine_;
  std::shared_ptr<kit::View> bottomLine_;
  // Set on the first press and kept; it picks the check label's colour on release.
  bool pressedOnce_ = false;
};

class NoticeCell : public BaseCell {
 public:
  explicit NoticeCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default, std::string identifier = "");
  ContentViewClass contentViewClass() const override;
  // The row's layout for the screen width; every item gets one.
  static std::shared_ptr<NoticeCellDisplayInfo> displayInfoForData(const NoticeItem& item);
};

// Rows are shared NoticeItem pointers, which may be null.
class NoticeDataSource : public DataSource<std::shared_ptr<NoticeItem>> {
 public:
  // Keeps the table (not owned) and gives it the grey 10-point header and an empty footer.
  void setTableView(const std::shared_ptr<kit::TableView>& tableView);
  // Null once the table is gone.
  std::shared_ptr<kit::TableView> tableView() const { return tableView_.lock(); }

 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  // Every row shares one identifier.
  std::string cellIdentifierForItem(const Row&) override { return "NoticeCell"; }

 private:
  // Weak: the data source does not keep the table alive.
  std::weak_ptr<kit::TableView> tableView_;
};

}  // namespace kestrova
