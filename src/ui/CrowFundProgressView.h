#pragma once
// The progress bar a crowdfunding project shows on its detail and on the home screen's project
// cards: a stretchable grey track with an orange fill.

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"

namespace kestrova {

class CrowFundProgressView : public kit::ImageView {
 public:
  explicit CrowFundProgressView(const kit::Rect& frame);
  std::string className() const override { return "CrowFundProgressView"; }
  float progress() const { return progress_; }
  // Clamped to 0…1; the fill takes that part of the bar's width.
  void setProgress(float progress);
  const std::shared_ptr<kit::ImageView>& progressImageView() const { return progressImageView_; }

 private:
  float progress_ = 0;
  std::shared_ptr<kit::ImageView> progressImageView_;
};

}  // namespace kestrova
