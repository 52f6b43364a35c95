#pragma once
// The header of one holding's section in the all-holdings lists: the product picture, its name, a
// figure line and an arrow that points up while the section is open. The list taps it to open and
// close the section.
#include <memory>

#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kestrova {

class MyFinanceItemHeaderView : public kit::Control {
 public:
  explicit MyFinanceItemHeaderView(const kit::Rect& frame);

  void openArrow();
  void closeArrow();
  bool arrowOpen() const;

  const std::shared_ptr<kit::View>& lineView() const { return lineView_; }
  const std::shared_ptr<kit::ImageView>& headerImageView() const { return headerImageView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& descLabel() const { return descLabel_; }
  const std::shared_ptr<kit::ImageView>& arrowView() const { return arrowView_; }

 private:
  std::shared_ptr<kit::View> lineView_;
  std::shared_ptr<kit::ImageView> headerImageView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> descLabel_;
  std::shared_ptr<kit::ImageView> arrowView_;
};

}  // namespace kestrova
