/*
 * Builds and animates the slide-up wheel panel, and makes bank-account rows for its wheel.
 * viewDidLoad() lays a fully transparent black backdrop over the whole view, and a white sheet
 * (toolbar over wheel) parked just below the bottom edge. displayPicker() and dismissPicker() move
 * that sheet and fade the backdrop in one animation.
 */
#include "base/KTSlideUpPickerViewController.h"

#include <algorithm>
#include <cmath>

#include "api/ApiHosts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kestrova {

void KTSlideUpPickerViewController::loadView() {
  // As large as the form it lies over; the form sets the frame when it adds the view.
  kit::Rect frame(0, 0, 320, 568);
  if (auto window = kit::Window::keyWindow()) frame = window->bounds();
  setView(std::make_shared<kit::View>(frame));
}

void KTSlideUpPickerViewController::viewDidLoad() {
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kit::Color::clear());
  backView_ = std::make_shared<kit::View>(bounds);
  backView_->setBackgroundColor(kit::Color::black());
  // Starts transparent; displayPicker() fades it to kDimmedAlpha and dismissPicker() back to zero.
  backView_->setAlpha(0);
  view()->addSubview(backView_);

  const double width = bounds.size.width;
  toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  auto self = std::static_pointer_cast<KTSlideUpPickerViewController>(shared_from_this());
  // The button actions capture only a weak pointer, so they don't keep the controller alive and do
  // nothing once it is gone.
  std::weak_ptr<KTSlideUpPickerViewController> weak = self;
  auto cancel =
      kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
        if (auto s = weak.lock()) s->clickCancel();
      });
  cancel->setTintColor(kit::Color::rgba(0.4, 0.4, 0.4, 1));
  auto done =
      kit::BarButtonItem::withTitle("完成", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
        if (auto s = weak.lock()) s->clickDone();
      });
  done->setTintColor(kit::Color::rgba(0, 138.0 / 255, 1, 1));
  toolbar_->setItems({cancel, kit::BarButtonItem::flexibleSpace(), done});

  pickerView_ =
      std::make_shared<kit::PickerView>(kit::Rect(0, kit::Toolbar::kHeight, width, kit::PickerView::kHeight));
  pickerView_->setBackgroundColor(kit::Color::white());
  pickerView_->setShowsSelectionIndicator(true);
  pickerView_->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(self));
  pickerView_->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(self));

  // The sheet starts at the view's bottom edge, out of sight, and is as tall as the wheel's maxY,
  // which is the toolbar height plus the wheel height.
  alertView_ =
      std::make_shared<kit::View>(kit::Rect(0, bounds.size.height, width, pickerView_->frame().maxY()));
  alertView_->setBackgroundColor(kit::Color::white());
  alertView_->addSubview(toolbar_);
  alertView_->addSubview(pickerView_);
  view()->addSubview(alertView_);
}

void KTSlideUpPickerViewController::displayPicker() {
  (void)view();
  // The lists may have changed since the last opening.
  pickerView_->reloadAllComponents();
  willDisplayPicker();
  const auto bounds = view()->bounds();
  // Backdrop and sheet are refitted to the current bounds, since the view may have been resized
  // since viewDidLoad(). The sheet is put back below the edge so every opening rises from the same
  // place.
  backView_->setFrame(bounds);
  auto frame = alertView_->frame();
  frame.origin.y = bounds.size.height;
  frame.size.width = bounds.size.width;
  alertView_->setFrame(frame);
  std::weak_ptr<KTSlideUpPickerViewController> weak =
      std::static_pointer_cast<KTSlideUpPickerViewController>(shared_from_this());
  kit::View::animate(
      kAnimationDuration,
      [weak, bounds] {
        auto s = weak.lock();
        if (!s) return;
        auto f = s->alertView_->frame();
        // Raises the sheet until its bottom meets the view's bottom edge.
        f.origin.y = bounds.size.height - f.size.height;
        s->alertView_->setFrame(f);
        s->backView_->setAlpha(kDimmedAlpha);
      },
      [weak](bool) {
        // didDisplayPicker() runs only when the animation completes and only if the controller
        // still exists.
        if (auto s = weak.lock()) s->didDisplayPicker();
      });
}

void KTSlideUpPickerViewController::dismissPicker(std::function<void()> block) {
  (void)view();
  std::weak_ptr<KTSlideUpPickerViewController> weak =
      std::static_pointer_cast<KTSlideUpPickerViewController>(shared_from_this());
  kit::View::animate(
      kAnimationDuration,
      [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto f = s->alertView_->frame();
        // The current bounds height is used, so the sheet ends just below the edge even after a
        // resize.
        f.origin.y = s->view()->bounds().size.height;
        s->alertView_->setFrame(f);
        s->backView_->setAlpha(0);
      },
      [block = std::move(block)](bool) {
        // The block runs after the slide-out even if the controller is gone, so the opener can
        // remove the view then. An empty block is skipped.
        if (block) block();
      });
}

std::shared_ptr<kit::View> KTSlideUpPickerViewController::blankRowView(double width, double height) {
  auto rowView = std::make_shared<kit::View>(kit::Rect(0, 0, width, height));
  // A clear background lets the wheel's white background show through the row.
  rowView->setBackgroundColor(kit::Color::clear());
  return rowView;
}

std::shared_ptr<kit::Label> KTSlideUpPickerViewController::rowLabel(const kit::Rect& frame) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(15));
  label->setTextColor(kit::Color::white(30.0 / 255));
  label->setBackgroundColor(kit::Color::clear());
  return label;
}

std::shared_ptr<kit::View> KTSlideUpPickerViewController::bankRowView(double width, double height,
                                                                      const std::string& bankCode,
                                                                      const std::string& bankName,
                                                                      const std::string& account) {
  auto rowView = blankRowView(width, height);
  auto logo = std::make_shared<kit::ImageView>(kit::Rect(20, 10, 30, 30));
  logo->setTag(kLogoTag);
  // The logo address is built from the resource host and the bank code: code X gives
  // <host>/bank/ic_X.png. The img_bank image is passed as the fallback image.
  logo->setImageURL(resourceBaseAddress() + "/bank/ic_" + bankCode + ".png",
                    std::make_shared<const kit::Image>(kit::Image::named("img_bank")));
  // The number's tail tells one card from another: it keeps its whole width at the row's right
  // end, and the bank's name takes what is left before it.
  constexpr double kNameX = 60, kMargin = 15, kGap = 10, kNameLeast = 60;
  auto number = rowLabel(kit::Rect(0, 10, 0, 30));
  number->setTag(kCardNumberTag);
  number->setText(account);
  // The number takes its fitted width, rounded up, capped so the name keeps at least kNameLeast.
  // For width 320 the cap is 320-15-60-60-10 = 175. A number fitting in 80.3 gets 81, placed at x
  // = 320-15-81 = 224.
  const double numberWidth = std::min(std::ceil(number->sizeThatFits({kit::kUnlimited, 30}).width),
                                      width - kMargin - kNameX - kNameLeast - kGap);
  number->setFrame(kit::Rect(width - kMargin - numberWidth, 10, numberWidth, 30));
  number->setTextAlignment(kit::TextAlignment::Right);
  // The name runs from x 60 to kGap before the number: with the number at 224 it is 224-10-60 =
  // 154 wide, and at the cap it is exactly 60.
  auto name = rowLabel(kit::Rect(kNameX, 10, number->frame().x() - kGap - kNameX, 30));
  name->setTag(kBankNameTag);
  name->setText(bankName);
  rowView->addSubview(logo);
  rowView->addSubview(name);
  rowView->addSubview(number);
  return rowView;
}

}  // namespace kestrova
