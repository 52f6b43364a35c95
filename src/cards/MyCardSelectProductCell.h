#pragma once
// A row of the card-binding product choice: the product's name and a check mark on the chosen one.

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class MyCardSelectProductCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MyCardSelectProductCell";
  static double cellheight() { return 50; }

  explicit MyCardSelectProductCell(std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "MyCardSelectProductCell"; }

  void setProductString(const std::string& text);
  void setHasSelected(bool selected);
  bool hasSelected() const { return !checkView_->isHidden(); }

  void layoutSubviews() override;

 private:
  std::shared_ptr<kit::Label> productLabel_;
  std::shared_ptr<kit::ImageView> checkView_;
  std::shared_ptr<kit::View> bottomLine_;
};

}  // namespace kestrova
