#include "cards/KTCardPickerViewController.h"

#include "api/ApiHosts.h"
#include "cards/CardProductLookup.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

const kit::Color kRowText = kit::Color::white(30.0 / 255);

std::shared_ptr<kit::Label> rowLabel(const kit::Rect& frame) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(15));
  label->setTextColor(kRowText);
  label->setBackgroundColor(kit::Color::clear());
  return label;
}

}  // namespace

std::shared_ptr<KTCardPickerViewController> KTCardPickerViewController::create() {
  return std::make_shared<KTCardPickerViewController>();
}

void KTCardPickerViewController::loadView() {
  // As large as the form it lies over; the form sets the frame when it adds the view.
  kit::Rect frame(0, 0, 320, 568);
  if (auto window = kit::Window::keyWindow()) frame = window->bounds();
  setView(std::make_shared<kit::View>(frame));
}

void KTCardPickerViewController::viewDidLoad() {
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kit::Color::clear());
  backView_ = std::make_shared<kit::View>(bounds);
  backView_->setBackgroundColor(kit::Color::black());
  backView_->setAlpha(0);
  view()->addSubview(backView_);

  const double width = bounds.size.width;
  toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  std::weak_ptr<KTCardPickerViewController> weak =
      std::static_pointer_cast<KTCardPickerViewController>(shared_from_this());
  auto cancel = kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
    if (auto self = weak.lock()) self->clickCancel();
  });
  cancel->setTintColor(kit::Color::rgba(0.4, 0.4, 0.4, 1));
  auto done = kit::BarButtonItem::withTitle("完成", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
    if (auto self = weak.lock()) self->clickDone();
  });
  done->setTintColor(kit::Color::rgba(0, 138.0 / 255, 1, 1));
  toolbar_->setItems({cancel, kit::BarButtonItem::flexibleSpace(), done});

  pickerView_ = std::make_shared<kit::PickerView>(kit::Rect(0, kit::Toolbar::kHeight, width, kit::PickerView::kHeight));
  pickerView_->setBackgroundColor(kit::Color::white());
  pickerView_->setShowsSelectionIndicator(true);
  auto self = std::static_pointer_cast<KTCardPickerViewController>(shared_from_this());
  pickerView_->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(self));
  pickerView_->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(self));

  const double panelHeight = pickerView_->frame().maxY();
  alertView_ = std::make_shared<kit::View>(kit::Rect(0, bounds.size.height, width, panelHeight));
  alertView_->setBackgroundColor(kit::Color::white());
  alertView_->addSubview(toolbar_);
  alertView_->addSubview(pickerView_);
  view()->addSubview(alertView_);
}

void KTCardPickerViewController::ensureLoaded() { (void)view(); }

bool KTCardPickerViewController::hasAddCardRow() const {
  if (itemId.empty()) return false;
  auto product = cardProductFor(itemId);
  return product && product->isBankOrInsurance();
}

std::shared_ptr<BankInfoItem> KTCardPickerViewController::cardAtIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= bankArray.size()) return nullptr;
  return bankArray[static_cast<size_t>(index)];
}

int KTCardPickerViewController::numberOfRows(kit::PickerView&, int) {
  return static_cast<int>(bankArray.size()) + (hasAddCardRow() ? 1 : 0);
}

std::shared_ptr<kit::View> KTCardPickerViewController::viewForRow(kit::PickerView& picker, int row, int) {
  const double width = picker.bounds().size.width;
  auto rowView = std::make_shared<kit::View>(kit::Rect(0, 0, width, kRowHeight));
  rowView->setBackgroundColor(kit::Color::clear());
  auto card = cardAtIndex(row);
  if (!card) {
    auto label = rowLabel(kit::Rect(0, 0, width, kRowHeight));
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setText("+添加银行卡");
    rowView->addSubview(label);
    return rowView;
  }
  auto logo = std::make_shared<kit::ImageView>(kit::Rect(20, 10, 30, 30));
  logo->setTag(kLogoTag);
  logo->setImageURL(resourceBaseAddress() + "/bank/ic_" + card->bankCode + ".png",
                    std::make_shared<const kit::Image>(kit::Image::named("img_bank")));
  auto name = rowLabel(kit::Rect(60, 10, 100, 30));
  name->setTag(kBankNameTag);
  name->setText(card->bankName);
  auto number = rowLabel(kit::Rect(170, 10, 100, 30));
  number->setTag(kCardNumberTag);
  number->setText(card->accountNumberDisplay);
  rowView->addSubview(logo);
  rowView->addSubview(name);
  rowView->addSubview(number);
  return rowView;
}

void KTCardPickerViewController::didSelectRow(kit::PickerView&, int row, int) { recordIndex = row; }

void KTCardPickerViewController::displayPicker() {
  ensureLoaded();
  pickerView_->reloadAllComponents();
  // Every opening starts from the caller's row, not the one last turned to.
  pickerView_->selectRow(0, 0, false);
  const auto bounds = view()->bounds();
  backView_->setFrame(bounds);
  auto frame = alertView_->frame();
  frame.origin.y = bounds.size.height;
  frame.size.width = bounds.size.width;
  alertView_->setFrame(frame);
  std::weak_ptr<KTCardPickerViewController> weak =
      std::static_pointer_cast<KTCardPickerViewController>(shared_from_this());
  kit::View::animate(
      kAnimationDuration,
      [weak, bounds] {
        auto self = weak.lock();
        if (!self) return;
        auto f = self->alertView_->frame();
        f.origin.y = bounds.size.height - f.size.height;
        self->alertView_->setFrame(f);
        self->backView_->setAlpha(kDimmedAlpha);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (self && self->recordIndex > 0) self->pickerView_->selectRow(self->recordIndex, 0, true);
      });
}

void KTCardPickerViewController::dismissPicker(std::function<void()> block) {
  ensureLoaded();
  std::weak_ptr<KTCardPickerViewController> weak =
      std::static_pointer_cast<KTCardPickerViewController>(shared_from_this());
  kit::View::animate(
      kAnimationDuration,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto f = self->alertView_->frame();
        f.origin.y = self->view()->bounds().size.height;
        self->alertView_->setFrame(f);
        self->backView_->setAlpha(0);
      },
      [block = std::move(block)](bool) {
        if (block) block();
      });
}

void KTCardPickerViewController::clickCancel() {
  if (auto d = delegate.lock()) d->selectIndex(-1);
}

void KTCardPickerViewController::clickDone() {
  auto d = delegate.lock();
  if (!d) return;
  // The add-card row (the index equal to the card count) names no card: it is never reported as
  // an index into the delegate's list.
  if (cardAtIndex(recordIndex)) {
    d->selectIndex(recordIndex);
  } else {
    d->selectAddCard();
  }
}

}  // namespace kestrova
