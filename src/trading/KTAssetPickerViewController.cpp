#include "trading/KTAssetPickerViewController.h"

#include "api/ApiHosts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {
std::shared_ptr<kit::Label> rowLabel(const kit::Rect& frame) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(15));
  label->setTextColor(kit::Color::white(30.0 / 255));
  label->setBackgroundColor(kit::Color::clear());
  return label;
}
}  // namespace

std::shared_ptr<KTAssetPickerViewController> KTAssetPickerViewController::create() {
  return std::make_shared<KTAssetPickerViewController>();
}

std::shared_ptr<KTAssetPickerViewController> KTAssetPickerViewController::self() {
  return std::static_pointer_cast<KTAssetPickerViewController>(shared_from_this());
}

void KTAssetPickerViewController::loadView() {
  kit::Rect frame(0, 0, 320, 568);
  if (auto window = kit::Window::keyWindow()) frame = window->bounds();
  setView(std::make_shared<kit::View>(frame));
}

void KTAssetPickerViewController::viewDidLoad() {
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kit::Color::clear());
  backView_ = std::make_shared<kit::View>(bounds);
  backView_->setBackgroundColor(kit::Color::black());
  backView_->setAlpha(0);
  view()->addSubview(backView_);

  const double width = bounds.size.width;
  toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  std::weak_ptr<KTAssetPickerViewController> weak = self();
  auto cancel = kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
    if (auto s = weak.lock()) s->clickCancel();
  });
  cancel->setTintColor(kit::Color::rgba(0.4, 0.4, 0.4, 1));
  auto done = kit::BarButtonItem::withTitle("完成", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
    if (auto s = weak.lock()) s->clickDone();
  });
  done->setTintColor(kit::Color::rgba(0, 138.0 / 255, 1, 1));
  toolbar_->setItems({cancel, kit::BarButtonItem::flexibleSpace(), done});

  pickerView_ = std::make_shared<kit::PickerView>(kit::Rect(0, kit::Toolbar::kHeight, width, kit::PickerView::kHeight));
  pickerView_->setBackgroundColor(kit::Color::white());
  pickerView_->setShowsSelectionIndicator(true);
  pickerView_->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(self()));
  pickerView_->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(self()));

  alertView_ = std::make_shared<kit::View>(kit::Rect(0, bounds.size.height, width, pickerView_->frame().maxY()));
  alertView_->setBackgroundColor(kit::Color::white());
  alertView_->addSubview(toolbar_);
  alertView_->addSubview(pickerView_);
  view()->addSubview(alertView_);
}

std::shared_ptr<kit::View> KTAssetPickerViewController::viewForRow(kit::PickerView& picker, int row, int) {
  const double width = picker.bounds().size.width;
  auto rowView = std::make_shared<kit::View>(kit::Rect(0, 0, width, kRowHeight));
  rowView->setBackgroundColor(kit::Color::clear());
  if (row < 0 || static_cast<size_t>(row) >= assetArray.size()) return rowView;
  const auto& channel = assetArray[static_cast<size_t>(row)];
  auto icon = std::make_shared<kit::ImageView>(kit::Rect(20, 10, 30, 30));
  icon->setImageURL(resourceBaseAddress() + "/bank/ic_" + channel->channelID + ".png",
                    std::make_shared<const kit::Image>(kit::Image::named("img_bank")));
  auto name = rowLabel(kit::Rect(60, 10, 100, 30));
  name->setText(channel->channelName);
  auto account = rowLabel(kit::Rect(170, 10, 100, 30));
  account->setText(channel->displayAccount);
  rowView->addSubview(icon);
  rowView->addSubview(name);
  rowView->addSubview(account);
  return rowView;
}

void KTAssetPickerViewController::displayPicker() {
  (void)view();
  pickerView_->reloadAllComponents();
  const auto bounds = view()->bounds();
  backView_->setFrame(bounds);
  auto frame = alertView_->frame();
  frame.origin.y = bounds.size.height;
  frame.size.width = bounds.size.width;
  alertView_->setFrame(frame);
  std::weak_ptr<KTAssetPickerViewController> weak = self();
  kit::View::animate(
      kAnimationDuration,
      [weak, bounds] {
        auto s = weak.lock();
        if (!s) return;
        auto f = s->alertView_->frame();
        f.origin.y = bounds.size.height - f.size.height;
        s->alertView_->setFrame(f);
        s->backView_->setAlpha(kDimmedAlpha);
      },
      [weak](bool) {
        auto s = weak.lock();
        if (s && s->recordIndex > 0) s->pickerView_->selectRow(s->recordIndex, 0, true);
      });
}

void KTAssetPickerViewController::dismissPicker(std::function<void()> completion) {
  (void)view();
  std::weak_ptr<KTAssetPickerViewController> weak = self();
  kit::View::animate(
      kAnimationDuration,
      [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto f = s->alertView_->frame();
        f.origin.y = s->view()->bounds().size.height;
        s->alertView_->setFrame(f);
        s->backView_->setAlpha(0);
      },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

void KTAssetPickerViewController::clickCancel() {
  if (auto d = delegate.lock()) d->selectIndex(-1);
}

void KTAssetPickerViewController::clickDone() {
  auto d = delegate.lock();
  if (!d) return;
  // Only a row that names a channel is reported.
  if (recordIndex >= 0 && static_cast<size_t>(recordIndex) < assetArray.size()) {
    d->selectIndex(recordIndex);
  } else {
    d->selectIndex(-1);
  }
}

}  // namespace kestrova
