#pragma once
// A set of wheels (components), each showing rows around its selected one. A drag turns a wheel
// by whole rows; a tap on a row above or below the middle selects it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponents(PickerView& picker) = 0;
  virtual int numberOfRows(PickerView& picker, int component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> titleForRow(PickerView& /*picker*/, int /*row*/, int /*component*/) {
    return std::nullopt;
  }
  // A custom view for a row instead of a title.
  virtual std::shared_ptr<View> viewForRow(PickerView& /*picker*/, int /*row*/, int /*component*/) {
    return nullptr;
  }
  virtual std::optional<double> widthForComponent(PickerView& /*picker*/, int /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<double> rowHeightForComponent(PickerView& /*picker*/, int /*component*/) {
    return std::nullopt;
  }
  virtual void didSelectRow(PickerView& /*picker*/, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
 public:
  static constexpr double kHeight = 216;
  static constexpr double kRowHeight = 32;
  // Rows shown on each side of the selected one.
  static constexpr int kRowsAround = 3;
  // The titles the wheel draws itself (no row view from the delegate): their tag, and the room
  // they keep on each side of their column.
  static constexpr int kTitleRowTag = 0x7069;
  static constexpr double kTitleInset = 8;

  explicit PickerView(const Rect& frame = Rect(0, 0, 320, kHeight));

  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool shows) { showsSelectionIndicator_ = shows; }

  int numberOfComponents() const { return static_cast<int>(components_.size()); }
  int numberOfRows(int component) const;
  void reloadAllComponents();
  void reloadComponent(int component);
  // Selects without telling the delegate.
  void selectRow(int row, int component, bool animated = false);
  // -1 when the component has no rows.
  int selectedRow(int component) const;
  Rect rectForComponent(int component) const;
  double rowHeight(int component) const;

  Size sizeThatFits(Size size) const override { return Size{size.width, kHeight}; }
  void layoutSubviews() override;
  // A finger on the wheels turns them, whatever contains the picker.
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 private:
  struct Component {
    int rows = 0;
    int selected = 0;
    std::vector<std::shared_ptr<View>> rowViews;
    int firstShownRow = 0;
  };
  void loadComponent(int component);
  void showRows(int component);
  void placeRows(int component);
  int componentAt(Point p) const;

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool showsSelectionIndicator_ = false;
  bool loaded_ = false;
  std::vector<Component> components_;
  int touchComponent_ = -1;
  Point touchStart_;
};

}  // namespace kit
