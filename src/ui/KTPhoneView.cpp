/*
 * Builds a customer-service line: a centred label showing a title followed by the service number
 * in blue. A button with the same frame is laid over it and opens a tel: address on tap.
 * setPhoneTitle rebuilds the styled text and can be called again to change the title.
 */
#include "ui/KTPhoneView.h"

#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

KTPhoneView::KTPhoneView(const kit::Rect& frame) : kit::View(frame) {
  const double screenWidth = formScreenWidth();
  // A 34-point line as wide as the form screen, centred in the frame both ways. For example, a 320
  // × 60 frame on a 320 screen gives x 0 and y 13.
  const kit::Rect lineFrame((frame.width() - screenWidth) / 2, (frame.height() - 34) / 2, screenWidth, 34);
  labelPhone_ = std::make_shared<kit::Label>(lineFrame);
  labelPhone_->setFont(kit::Font::system(14));
  labelPhone_->setTextColor(rgb255(102, 102, 102));
  labelPhone_->setTextAlignment(kit::TextAlignment::Center);
  addSubview(labelPhone_);
  phoneButton_ = std::make_shared<kit::Button>(lineFrame);
  // Removed in the destructor, so the button never calls into a view that is gone.
  phoneButtonAction_ =
      phoneButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickPhone(); });
  // Added after the label, so the button sits on top and receives the taps.
  addSubview(phoneButton_);
  setPhoneTitle("客服电话：");
}

KTPhoneView::~KTPhoneView() { phoneButton_->removeAction(phoneButtonAction_); }

void KTPhoneView::setPhoneTitle(const std::string& title) {
  const std::string number = kServicePhone;
  kit::TextStyleRun run;
  // The colour run starts right after the title and covers the number, in UTF-16 units. With
  // "客服电话：" (5 units) it starts at 5 and is 12 long.
  run.range = kit::TextRange{kit::utf16Length(title), kit::utf16Length(number)};
  run.color = rgb255(58, 146, 255);
  labelPhone_->setStyledText(title + number, {run});
}

void KTPhoneView::clickPhone() {
  // The dialled number comes from the localized string table, while the label shows kServicePhone,
  // so changing one leaves the other as it was.
  kit::Application::shared().openURL("tel://" + kit::localizedString("more_custom_service_phone_number"));
}

}  // namespace kestrova
