/*
 * Builds and animates the bottom sheet and its unreadable-store message. build lays out the views
 * once, and display and dismiss slide alertView in and out. Meanwhile the shared Shown records
 * whether the sheet is displayed and whether its slide-in has finished. showUnreadable uses that
 * record to decide whether the reread timer may run, and dismiss cancels the timer.
 */
#include "addresses/regions/RegionPickerSheet.h"

#include "kit/foundation/Localized.h"
#include "kit/ui/Toast.h"

namespace kestrova::regions {

std::string RegionPickerSheet::unreadableMessage() { return kit::localizedString(kUnreadableKey); }

void RegionPickerSheet::build(kit::View& view, std::function<void()> cancel, std::function<void()> done) {
  view.setFrame(view.bounds());
  view.setBackgroundColor(kit::Color::clear());
  backView = std::make_shared<kit::View>(view.bounds());
  backView->setBackgroundColor(kit::Color::black());
  // The dimming layer starts fully transparent; display fades it to 0.2 and dismiss fades it back
  // to 0.
  backView->setAlpha(0);
  backView->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  view.addSubview(backView);

  // alertView gets no size here; display places it under the bottom edge with the height of the
  // toolbar and wheel.
  alertView = std::make_shared<kit::View>(kit::Rect());
  view.addSubview(alertView);

  const double width = view.bounds().width();
  toolbar = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  // Each button's closure takes ownership of its callback, moved in from build's argument.
  auto cancelItem = kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain,
                                                  [cancel = std::move(cancel)](kit::BarButtonItem&) { cancel(); });
  cancelItem->setTintColor(kit::Color::white(0.4));
  auto doneItem = kit::BarButtonItem::withTitle("完成", kit::BarButtonItem::Style::Plain,
                                                [done = std::move(done)](kit::BarButtonItem&) { done(); });
  doneItem->setTintColor(kit::Color::rgba(0, 138 / 255.0, 1));
  toolbar->setItems({cancelItem, kit::BarButtonItem::flexibleSpace(), doneItem});
  alertView->addSubview(toolbar);

  // The wheel sits right under the toolbar, so the wheel's maxY (toolbar height plus wheel height)
  // is the sheet height that display uses.
  pickerView = std::make_shared<kit::PickerView>(kit::Rect(0, kit::Toolbar::kHeight, width, kit::PickerView::kHeight));
  pickerView->setBackgroundColor(kit::Color::white());
  pickerView->setShowsSelectionIndicator(true);
  alertView->addSubview(pickerView);

  // The message takes the wheel's frame, so showing it covers exactly the wheel; zero lines lets a
  // long message wrap.
  messageLabel = std::make_shared<kit::Label>(pickerView->frame());
  messageLabel->setText(unreadableMessage());
  messageLabel->setFont(kit::Font::system(15));
  messageLabel->setTextColor(kit::Color::white(0.4));
  messageLabel->setTextAlignment(kit::TextAlignment::Center);
  messageLabel->setNumberOfLines(0);
  messageLabel->setHidden(true);
  alertView->addSubview(messageLabel);
}

void RegionPickerSheet::showUnreadable(bool unreadable, std::function<void()> again) {
  messageLabel->setHidden(!unreadable);
  // A readable store, or a sheet that is not displayed, cancels any pending reread, so no read
  // happens after dismissal or once the regions answer.
  if (!unreadable || !shown_->displayed) {
    reread.cancel();
    return;
  }
  // Scheduling only when nothing is pending keeps repeated calls within one interval from stacking
  // reads.
  if (!reread.pending()) reread = kit::DelayedCall::after(kit::secondsF(kRereadInterval), std::move(again));
}

void RegionPickerSheet::toastUnreadable(kit::View& view) {
  // The toast shows for two seconds, centred on the given view.
  kit::Toast::show(unreadableMessage(), 2.0, kit::ToastPosition::Center, &view);
}

void RegionPickerSheet::display(kit::View& view, std::function<void()> whenOpened) {
  // opened is reset so that it turns true only at the end of this slide-in.
  shown_->displayed = true;
  shown_->opened = false;
  const kit::Rect bounds = view.bounds();
  const double height = pickerView->frame().maxY();
  // The sheet starts just below the view's bottom edge, and the animation lifts it by its own
  // height so its bottom meets the view's bottom.
  alertView->setFrame(kit::Rect(0, bounds.maxY(), bounds.width(), height));
  // Local copies of the pointers keep both views alive for the animation blocks.
  auto alert = alertView;
  auto back = backView;
  kit::View::animate(
      kSlideDuration,
      [alert, back, height] {
        kit::Rect frame = alert->frame();
        alert->setFrame(kit::Rect(frame.x(), frame.y() - height, frame.width(), frame.height()));
        back->setAlpha(0.2);
      },
      [shown = std::weak_ptr<Shown>(shown_), whenOpened = std::move(whenOpened)](bool) {
        auto state = shown.lock();
        if (!state || !state->displayed) return;  // dismissed while sliding in
        state->opened = true;
        if (whenOpened) whenOpened();
      });
}

void RegionPickerSheet::dismiss(kit::View& view, std::function<void()> completion) {
  // The flags are cleared and the reread is cancelled before the slide-out starts. A display
  // completion still pending then sees displayed as false, and no read fires while the sheet
  // leaves.
  shown_->displayed = false;
  shown_->opened = false;
  reread.cancel();
  auto alert = alertView;
  auto back = backView;
  const double bottom = view.bounds().maxY();
  kit::View::animate(
      kSlideDuration,
      [alert, back, bottom] {
        kit::Rect frame = alert->frame();
        alert->setFrame(kit::Rect(frame.x(), bottom, frame.width(), frame.height()));
        back->setAlpha(0);
      },
      [completion = std::move(completion)](bool) {
        // completion runs whatever the animation's finished flag says.
        if (completion) completion();
      });
}

}  // namespace kestrova::regions
