#pragma once
// A row of the real-name status: a title and its content, with hairlines above and below.

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class RealNameTableViewCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "RealNameTableViewCell";
  static constexpr int kTopLineTag = 10;
  static constexpr int kBottomLineTag = 11;

  RealNameTableViewCell();
  std::string className() const override { return "RealNameTableViewCell"; }

  void setTitleText(const std::string& text) { titleLabel_->setText(text); }
  void setContentText(const std::string& text) { contentLabel_->setText(text); }
  // The top line only on a section's first row; the bottom line from x 0 on its last, else x 15.
  void setPlace(bool firstInSection, bool lastInSection);

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<kit::View>& topLine() const { return topLine_; }
  const std::shared_ptr<kit::View>& bottomLine() const { return bottomLine_; }

 private:
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> contentLabel_;
  std::shared_ptr<kit::View> topLine_;
  std::shared_ptr<kit::View> bottomLine_;
};

}  // namespace kestrova
