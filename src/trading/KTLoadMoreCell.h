#pragma once
// The last row of an open section of an all-holdings list while more rows can be loaded: a centred
// text with an activity indicator to its left while a page loads.
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicator.h"
#include "trading/KTItemDetailCell.h"

namespace kestrova {

class KTLoadMoreCell : public KTItemDetailCell {
 public:
  static constexpr const char* kReuseIdentifier = "MyLoadMoreCell";

  explicit KTLoadMoreCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                          std::string reuseIdentifier = kReuseIdentifier);

  void setMoreLoadText(const std::string& text);
  void setStartActivityIndicator(bool start);
  void setLineColor(const kit::Color& color) override;
  void layoutSubviews() override;

  const std::shared_ptr<kit::Label>& moreTextLabel() const { return moreTextLabel_; }
  const std::shared_ptr<kit::ActivityIndicator>& activityIndicator() const { return activityIndicator_; }
  const std::shared_ptr<kit::View>& lineView() const { return lineView_; }

 private:
  std::shared_ptr<kit::Label> moreTextLabel_;
  std::shared_ptr<kit::ActivityIndicator> activityIndicator_;
  std::shared_ptr<kit::View> lineView_;
};

}  // namespace kestrova
