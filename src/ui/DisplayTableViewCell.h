#pragma once
// A form row with a title, a styled value and a right arrow; the account-opening form's
// security-question row (mode 1).
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "ui/StyledText.h"

namespace kestrova {

class DisplayTableViewCell : public kit::TableViewCell {
 public:
  static constexpr int kModeQuestion = 1;

  explicit DisplayTableViewCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                                std::string reuseIdentifier = "DisplayTableViewCell");

  void setMode(int mode);
  // Shown at once in the question row; ignored in other modes.
  void setAttributedString(const StyledText& text);
  void updateView();
  void drawSeprator();

  int mode() const { return mode_; }
  unsigned sepratorState() const { return sepratorState_; }
  void setSepratorState(unsigned state) { sepratorState_ = state; }
  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string text) { titleText_ = std::move(text); }

  const std::shared_ptr<kit::View>& cellContentView() const { return cellContentView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::View>& topLineView() const { return topLineView_; }
  const std::shared_ptr<kit::View>& bottomLineView() const { return bottomLineView_; }
  const std::shared_ptr<kit::ImageView>& arrowImageView() const { return arrowImageView_; }

 private:
  int mode_ = 0;
  unsigned sepratorState_ = 0;
  std::string titleText_;
  // What the value label shows again on updateView: the question prompt or the chosen value.
  StyledText value_;
  std::shared_ptr<kit::View> cellContentView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> valueLabel_;
  std::shared_ptr<kit::View> topLineView_;
  std::shared_ptr<kit::View> bottomLineView_;
  std::shared_ptr<kit::ImageView> arrowImageView_;
};

}  // namespace kestrova
