/*
 * BarButtonItem factories build items of four kinds, and Toolbar turns a list of them into views.
 * setItems removes the old views, builds a button for each button item, uses each custom view as
 * it is and adds no view for spaces, keeping itemViews_ index-aligned with items_. layoutSubviews
 * then places the views left to right: it measures fixed widths, puts spacing between buttons and
 * custom views, and shares what width is left equally among the flexible spaces.
 */
#include "kit/ui/Toolbar.h"

#include <algorithm>

namespace kit {

namespace {
// The margin at both ends, the gap between adjacent buttons or custom views, and the padding added
// on each side of a button's fitted width.
constexpr double kEdgeMargin = 12;
constexpr double kItemSpacing = 10;
constexpr double kItemPadding = 5;
}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, Style style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->kind_ = Kind::Custom;
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
  auto item = std::make_shared<BarButtonItem>();
  item->kind_ = Kind::FlexibleSpace;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = std::make_shared<BarButtonItem>();
  item->kind_ = Kind::FixedSpace;
  item->width_ = width;
  return item;
}

void BarButtonItem::trigger() {
  // Does nothing while the item is disabled or has no action.
  if (enabled_ && action_) action_(*this);
}

Toolbar::Toolbar(const Rect& frame) : View(frame) { setBackgroundColor(Color::white(0.97)); }

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  for (auto& v : itemViews_) {
    // Custom views from the previous items are removed from the bar too.
    if (v) v->removeFromSuperview();
  }
  itemViews_.clear();
  items_ = std::move(items);
  for (auto& item : items_) {
    std::shared_ptr<View> view;
    switch (item->kind()) {
      case BarButtonItem::Kind::Button: {
        auto button = std::make_shared<Button>();
        // An empty title means the button shows no title.
        button->setTitle(item->title().empty() ? std::nullopt : std::optional<std::string>(item->title()));
        button->setImage(item->image());
        button->titleLabel()->setFont(item->style() == BarButtonItem::Style::Done ? Font::boldSystem(17)
                                                                                  : Font::system(17));
        // The colour comes from the item's tint, then the tint inherited by the toolbar, then a
        // fixed default.
        const Color tint = item->tintColor().value_or(tintColor().value_or(Color::hex(0x007AFF)));
        button->setTitleColor(tint);
        button->setTitleColor(tint.withAlpha(0.2), controlstate::Highlighted);
        // The enabled state is copied only now, but trigger checks the item's own flag again on
        // every tap.
        button->setEnabled(item->isEnabled());
        // The button holds the item weakly, so the button's action does not keep the item alive.
        std::weak_ptr<BarButtonItem> weak = item;
        button->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
          if (auto i = weak.lock()) i->trigger();
        });
        view = button;
        break;
      }
      case BarButtonItem::Kind::Custom:
        view = item->customView();
        break;
      default:
        break;
    }
    if (view) addSubview(view);
    // A null entry is pushed for spaces so that itemViews_[i] always belongs to items_[i].
    itemViews_.push_back(view);
  }
  layoutSubviews();
}

std::shared_ptr<View> Toolbar::viewForItem(size_t index) const {
  return index < itemViews_.size() ? itemViews_[index] : nullptr;
}

void Toolbar::layoutSubviews() {
  const Rect b = bounds();
  // Flexible spaces keep a width of 0 here and get their share below.
  std::vector<double> widths(items_.size(), 0);
  double used = 0;
  size_t flexible = 0;
  size_t visibleItems = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    switch (item->kind()) {
      case BarButtonItem::Kind::FlexibleSpace:
        ++flexible;
        continue;
      case BarButtonItem::Kind::FixedSpace:
        widths[i] = item->width();
        break;
      case BarButtonItem::Kind::Custom:
        // A custom view keeps its current frame width.
        widths[i] = item->customView() ? item->customView()->frame().width() : 0;
        ++visibleItems;
        break;
      case BarButtonItem::Kind::Button:
        widths[i] =
            item->width() > 0 ? item->width() : itemViews_[i]->sizeThatFits({}).width + 2 * kItemPadding;
        ++visibleItems;
        break;
    }
    used += widths[i];
  }
  // Only buttons and custom views are spaced, so n of them add 10 × (n − 1) and fixed spaces add
  // only their own width.
  const double spacing = visibleItems > 1 ? kItemSpacing * static_cast<double>(visibleItems - 1) : 0;
  // For a bar 320 wide with 150 used by three visible items, free = 320 − 24 − 150 − 20 = 126,
  // which two flexible spaces split as 63 each. Free is 0 when the items overflow.
  const double free = std::max(0.0, b.width() - 2 * kEdgeMargin - used - spacing);
  double x = b.x() + kEdgeMargin;
  bool first = true;
  for (size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    if (item->kind() == BarButtonItem::Kind::FlexibleSpace) {
      // This runs only when flexible is at least 1, so the division is never by zero.
      x += free / static_cast<double>(flexible);
      continue;
    }
    if (item->kind() != BarButtonItem::Kind::FixedSpace) {
      if (!first) x += kItemSpacing;
      first = false;
    }
    if (auto& view = itemViews_[i]) {
      // Custom views keep their own height and buttons get kHeight; both are centred vertically. A
      // custom view 30 high in a bar 44 high sits 7 below the top.
      const double h = item->kind() == BarButtonItem::Kind::Custom ? view->frame().height() : kHeight;
      view->setFrame(Rect(x, b.y() + (b.height() - h) / 2, widths[i], h));
    }
    x += widths[i];
  }
}

}  // namespace kit
