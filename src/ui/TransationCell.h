#pragma once
// A row of an order form: a title on the left and optional separator lines. The screen sets the
// properties and calls updateView; the first update builds the views.
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class TransationCell : public kit::TableViewCell {
 public:
  explicit TransationCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                          std::string reuseIdentifier = "");

  virtual void initContentView();
  virtual void updateView();
  void drawSeprator();

  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string text) { titleText_ = std::move(text); }
  unsigned sepratorState() const { return sepratorState_; }
  void setSepratorState(unsigned state) { sepratorState_ = state; }

  const std::shared_ptr<kit::View>& cellContentView() const { return cellContentView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::View>& topLineView() const { return topLineView_; }
  const std::shared_ptr<kit::View>& bottomLineView() const { return bottomLineView_; }

 protected:
  double screenWidth_ = 0;
  std::shared_ptr<kit::View> cellContentView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::View> topLineView_;
  std::shared_ptr<kit::View> bottomLineView_;

 private:
  std::string titleText_;
  unsigned sepratorState_ = 0;
};

}  // namespace kestrova
