#pragma once
// A centred customer-service line; a tap dials the service number.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

namespace kestrova {

class KTPhoneView : public kit::View {
 public:
  // The service number shown after the title.
  static constexpr const char* kServicePhone = "400-800-0000";

  explicit KTPhoneView(const kit::Rect& frame);
  ~KTPhoneView() override;

  // Shows `title` followed by the service number in the number colour.
  void setPhoneTitle(const std::string& title);
  // Asks the platform to call the service line (it confirms with the user first).
  void clickPhone();

  const std::shared_ptr<kit::Label>& labelPhone() const { return labelPhone_; }
  const std::shared_ptr<kit::Button>& phoneButton() const { return phoneButton_; }

 private:
  std::shared_ptr<kit::Label> labelPhone_;
  std::shared_ptr<kit::Button> phoneButton_;
  kit::Control::ActionId phoneButtonAction_ = 0;
};

}  // namespace kestrova
