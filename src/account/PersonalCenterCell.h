#pragma once
// A row of the personal centre: a title at the left, a detail or the avatar at the right, the
// arrow, and hairlines above and below.

#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class PersonalCenterCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "PersonalCenterCell";

  PersonalCenterCell();
  std::string className() const override { return "PersonalCenterCell"; }

  void setTitleLabelText(const std::string& text) { titleLabel_->setText(text); }
  void setDetailLabelText(const std::string& text);
  void setMoreImageHidden(bool hidden) { moreImageView_->setHidden(hidden); }
  // Shows the avatar (the default portrait for none) in place of the detail.
  void setHeaderImage(kit::ImagePtr image);
  // Lines and height for the row's place in its section.
  void setPlace(bool firstInSection, bool lastInSection, double rowHeight);

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& detailLabel() const { return detailLabel_; }
  const std::shared_ptr<kit::ImageView>& moreImageView() const { return moreImageView_; }
  const std::shared_ptr<kit::ImageView>& headerImageView() const { return headerImageView_; }
  const std::shared_ptr<kit::View>& topLine() const { return topLine_; }
  const std::shared_ptr<kit::View>& bottomLine() const { return bottomLine_; }

  static constexpr const char* kDefaultPortrait = "koru_default_portrait.jpg";

 private:
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> detailLabel_;
  std::shared_ptr<kit::ImageView> moreImageView_;
  std::shared_ptr<kit::ImageView> headerImageView_;
  std::shared_ptr<kit::View> topLine_;
  std::shared_ptr<kit::View> bottomLine_;
};

}  // namespace kestrova
