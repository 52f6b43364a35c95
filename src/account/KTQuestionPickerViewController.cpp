#include "account/KTQuestionPickerViewController.h"

#include "kit/ui/Window.h"

namespace kestrova {

std::vector<std::string> questionEntries(const std::optional<kit::Value>& list) {
  std::vector<std::string> out;
  if (!list || !list->is_array()) return out;
  for (const auto& entry : *list) {
    if (entry.is_string()) {
      out.push_back(entry.get<std::string>());
    } else if (entry.is_number()) {
      out.push_back(entry.dump());
    } else {
      out.emplace_back();
    }
  }
  return out;
}

std::shared_ptr<KTQuestionPickerViewController> KTQuestionPickerViewController::create() {
  return std::make_shared<KTQuestionPickerViewController>();
}

std::shared_ptr<KTQuestionPickerViewController> KTQuestionPickerViewController::self() {
  return std::static_pointer_cast<KTQuestionPickerViewController>(shared_from_this());
}

void KTQuestionPickerViewController::loadView() {
  // As large as the form it lies over.
  kit::Rect frame(0, 0, 320, 568);
  if (auto window = kit::Window::keyWindow()) frame = window->bounds();
  setView(std::make_shared<kit::View>(frame));
}

void KTQuestionPickerViewController::viewDidLoad() {
  const auto bounds = view()->bounds();
  view()->setFrame(bounds);
  view()->setBackgroundColor(kit::Color::clear());
  backView_ = std::make_shared<kit::View>(bounds);
  backView_->setBackgroundColor(kit::Color::black());
  backView_->setAlpha(0);
  view()->addSubview(backView_);

  const double width = bounds.size.width;
  std::weak_ptr<KTQuestionPickerViewController> weak = self();
  toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  auto cancel = kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain, [weak](kit::BarButtonItem&) {
    if (auto s = weak.lock()) s->clickCancel();
  });
  cancel->setTintColor(kit::Color::white(102.0 / 255));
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

std::vector<std::string> KTQuestionPickerViewController::entries(int component) const {
  if (!userCompleteInfo) return {};
  return questionEntries(component == 0 ? userCompleteInfo->questionHeaderArray : userCompleteInfo->questionFooterArray);
}

int KTQuestionPickerViewController::numberOfRows(kit::PickerView&, int component) {
  return static_cast<int>(entries(component).size());
}

std::optional<std::string> KTQuestionPickerViewController::titleForRow(kit::PickerView&, int row, int component) {
  const auto list = entries(component);
  if (row < 0 || static_cast<size_t>(row) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(row)];
}

void KTQuestionPickerViewController::displayPicker() {
  (void)view();
  // The lists may have changed since the last opening.
  pickerView_->reloadAllComponents();
  const auto bounds = view()->bounds();
  backView_->setFrame(bounds);
  auto frame = alertView_->frame();
  frame.origin.y = bounds.size.height;
  frame.size.width = bounds.size.width;
  alertView_->setFrame(frame);
  std::weak_ptr<KTQuestionPickerViewController> weak = self();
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
        if (!s || (s->recordHeaderIndex < 0 && s->recordFooterIndex < 0)) return;
        kit::View::animate(
            kAnimationDuration,
            [weak] {
              auto again = weak.lock();
              if (!again) return;
              // Rows outside a list are never recorded by the form; they are left alone.
              if (again->recordHeaderIndex >= 0 && again->recordHeaderIndex < again->pickerView_->numberOfRows(0)) {
                again->pickerView_->selectRow(again->recordHeaderIndex, 0, true);
              }
            },
            [weak](bool) {
              auto again = weak.lock();
              if (!again || again->entries(1).empty()) return;
              again->pickerView_->reloadComponent(1);
              if (again->recordFooterIndex >= 0 && again->recordFooterIndex < again->pickerView_->numberOfRows(1)) {
                again->pickerView_->selectRow(again->recordFooterIndex, 1, true);
              }
            });
      });
}

void KTQuestionPickerViewController::dismissPicker(std::function<void()> block) {
  (void)view();
  std::weak_ptr<KTQuestionPickerViewController> weak = self();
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
      [block = std::move(block)](bool) {
        if (block) block();
      });
}

void KTQuestionPickerViewController::clickCancel() {
  (void)view();
  if (recordHeaderIndex >= 0 && recordHeaderIndex < pickerView_->numberOfRows(0)) {
    pickerView_->selectRow(recordHeaderIndex, 0, false);
  }
  if (recordFooterIndex >= 0 && recordFooterIndex < pickerView_->numberOfRows(1)) {
    pickerView_->selectRow(recordFooterIndex, 1, false);
  }
  if (auto d = delegate.lock()) d->selectPickerHeaderIndex(-1, -1);
}

void KTQuestionPickerViewController::clickDone() {
  (void)view();
  if (auto d = delegate.lock()) d->selectPickerHeaderIndex(pickerView_->selectedRow(0), pickerView_->selectedRow(1));
}

}  // namespace kestrova
