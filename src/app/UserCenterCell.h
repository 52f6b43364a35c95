#pragma once
// One row of the user centre: an icon, a title, an arrow and a hairline below. The selected row's
// mark is the user centre's red line, not drawn by the cell.

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class UserCenterCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "UserCenterCell";
  static double cellHeight() { return 50; }

  UserCenterCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);
  std::string className() const override { return "UserCenterCell"; }

  const std::shared_ptr<kit::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  bool cellSelected() const { return cellSelected_; }
  void setCellSelected(bool selected) { cellSelected_ = selected; }

 private:
  std::shared_ptr<kit::ImageView> iconView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::ImageView> arrowView_;
  std::shared_ptr<kit::View> separator_;
  bool cellSelected_ = false;
};

}  // namespace kestrova
