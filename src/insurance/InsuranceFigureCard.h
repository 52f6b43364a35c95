#pragma once
// A card with a caption and one large figure beneath it (the expected yield, the holding period),
// as the insurance product and holding screens show them side by side. The card's picture, when
// packaged, is drawn stretched behind it; otherwise the card is plain white.

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kestrova {

class InsuranceFigureCard : public kit::View {
 public:
  InsuranceFigureCard(const kit::Rect& frame, const std::string& title, const std::string& imageName);
  std::string className() const override { return "InsuranceFigureCard"; }

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& detailLabel() const { return detailLabel_; }
  void setDetail(const std::string& text) { detailLabel_->setText(text); }

 private:
  std::shared_ptr<kit::ImageView> background_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> detailLabel_;
};

}  // namespace kestrova
