/*
 * Declares toolbar items and the bar that shows them. A BarButtonItem is a value holder shared by
 * pointer and made through its factory functions. Toolbar keeps the items, builds a view for each
 * in setItems from the values the item has at that moment, and positions those views in
 * layoutSubviews.
 */
#pragma once
// A bar of items (titles, images, custom views and spaces); each item's button runs its action.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/View.h"

namespace kit {

class BarButtonItem {
 public:
  enum class Style { Plain, Bordered, Done };
  // Button items get a built button, Custom items show their own view, and the two space kinds
  // have no view.
  enum class Kind { Button, FlexibleSpace, FixedSpace, Custom };
  using Action = std::function<void(BarButtonItem&)>;

  static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style, Action action);
  static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, Style style, Action action);
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> flexibleSpace();
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);

  Kind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const ImagePtr& image() const { return image_; }
  Style style() const { return style_; }
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> tint) { tint_ = tint; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  double width() const { return width_; }
  // A fixed space uses this as its width. A button uses it when it is above 0 and otherwise its
  // fitted width.
  void setWidth(double width) { width_ = width; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setAction(Action action) { action_ = std::move(action); }
  void trigger();

 private:
  Kind kind_ = Kind::Button;
  std::string title_;
  ImagePtr image_;
  Style style_ = Style::Plain;
  std::optional<Color> tint_;
  bool enabled_ = true;
  double width_ = 0;
  int tag_ = 0;
  std::shared_ptr<View> customView_;
  // Run by trigger with the item itself as the argument.
  Action action_;
};

class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;
  explicit Toolbar(const Rect& frame = Rect());

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  // Replaces every item view and lays them out at once.
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
  // The view showing item `index` (a button, or the custom view); none for spaces.
  std::shared_ptr<View> viewForItem(size_t index) const;

  // The bar keeps any offered width and is always kHeight tall.
  Size sizeThatFits(Size size) const override { return Size{size.width, kHeight}; }
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  // Index-aligned with items_, with null entries for spaces.
  std::vector<std::shared_ptr<View>> itemViews_;
  std::optional<Color> barTint_;
};

}  // namespace kit
