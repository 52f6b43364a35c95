/*
 * Declares the display row as a TransationCell subclass whose setters only store values. The views
 * exist only after the first updateView, and they show stored values only when updateView runs.
 * The icon comes from imageUrl through the cell's own loader, and the right image comes from
 * image_ directly.
 */
#pragma once
// A form row showing a styled value, with an optional icon (a bank logo) before it and an optional
// image at the right end.
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/RemoteImageLoader.h"
#include "ui/StyledText.h"
#include "ui/TransationCell.h"

namespace kestrova {

class TransationDisplayCell : public TransationCell {
 public:
  explicit TransationDisplayCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = "");

  void initContentView() override;
  void updateView() override;

  const StyledText& valueText() const { return valueText_; }
  void setValueText(StyledText text) { valueText_ = std::move(text); }
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  void setImageUrl(std::optional<std::string> url) { imageUrl_ = std::move(url); }
  const kit::ImagePtr& image() const { return image_; }
  void setImage(kit::ImagePtr image) { image_ = std::move(image); }

  const std::shared_ptr<kit::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<kit::ImageView>& rightImageView() const { return rightImageView_; }

 private:
  StyledText valueText_;
  // Empty means no icon: updateView hides it and widens the value label.
  std::optional<std::string> imageUrl_;
  // Null hides the right image view.
  kit::ImagePtr image_;
  std::shared_ptr<kit::Label> valueLabel_;
  std::shared_ptr<kit::ImageView> iconImageView_;
  std::shared_ptr<kit::ImageView> rightImageView_;
  // One loader per cell, so each update can cancel the icon load the previous one started.
  RemoteImageLoader iconLoader_;
};

}  // namespace kestrova
