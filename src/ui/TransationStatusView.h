#pragma once
// The header of a result or order-detail screen: a status icon, a status line and a two-line
// description, centred.
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/StyledText.h"

namespace kestrova {

class TransationStatusView : public kit::View {
 public:
  explicit TransationStatusView(const kit::Rect& frame);

  static double viewHeight() { return 156; }

  void setImage(kit::ImagePtr image);
  void setStatus(const std::string& status);
  void setStatus(const StyledText& status);
  void setStatusDesc(const std::string& desc);
  void setStatusDesc(const StyledText& desc);

  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::Label>& statusDescLabel() const { return statusDescLabel_; }

 private:
  void fitDescription();

  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::Label> statusDescLabel_;
};

}  // namespace kestrova
