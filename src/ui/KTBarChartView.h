#pragma once
// A bar chart: one orange bar per value over a pale column, a value bubble above the selected bar
// and a text under every column. A tap or a horizontal drag selects a bar; the chart collapses
// (bars below its bottom edge) and expands again with the bars growing one after the other.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <optional>
#include "kit/foundation/Color.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"

namespace kestrova {

class KTBarChartView;
class KTChartPopView;

// The view of one bar: a rounded rectangle whose top 6 points stay empty.
class ChartBarView : public kit::View {
 public:
  explicit ChartBarView(const kit::Rect& frame = kit::Rect());
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool selected);
  void draw(kit::GraphicsContext& context) override;

  kit::Color fillColor = kit::Color::clear();

 private:
  bool isSelected_ = false;
};

class KTBarChartViewDataSource {
 public:
  virtual ~KTBarChartViewDataSource() = default;
  virtual int numberOfBarsInBarChartView(KTBarChartView& chart) = 0;
  virtual double heightForBarViewAtAtIndex(KTBarChartView& chart, int index) = 0;
  virtual std::string stringOnXAxisForIndex(int index) = 0;
  virtual std::string barLabelStringWithValue(double value) = 0;
  virtual float fontSizeOfBar() { return 0; }
  // Optional: nullopt lets the chart pick 50 / n.
  virtual std::optional<int> barPaddingForBarChartView(KTBarChartView& /*chart*/) { return std::nullopt; }
};

class KTBarChartViewDelegate {
 public:
  virtual ~KTBarChartViewDelegate() = default;
  virtual int currentBarIndex() = 0;
  virtual void didSelectBarAtIndex(KTBarChartView& /*chart*/, int /*index*/) {}
  virtual void didUnselectBarAtIndex(KTBarChartView& /*chart*/, int /*index*/) {}
};

// The selection highlight: a vertical gradient from its colour at the bottom to clear at the top.
class KTBarSelectionView : public kit::View {
 public:
  using kit::View::View;
  void setColor(const kit::Color& color) {
    color_ = color;
    setNeedsDisplay();
  }
  void draw(kit::GraphicsContext& context) override;

 private:
  kit::Color color_ = kit::Color::white();
};

class KTBarChartView : public kit::View, public kit::GestureRecognizerDelegate {
 public:
  // A value when loaded with data, else the column's axis text.
  using Entry = std::variant<double, std::string>;

  explicit KTBarChartView(const kit::Rect& frame = kit::Rect());
  ~KTBarChartView() override;

  void reloadDataHasData(bool hasData);
  void setState(int state, bool animated = false, std::function<void()> callback = {});
  int state() const { return state_; }
  void setSelectionViewVisible(bool visible, bool animated = false);

  int barViewIndexForPoint(kit::Point point) const;
  std::shared_ptr<ChartBarView> barViewForIndex(int index) const;
  std::shared_ptr<KTChartPopView> barLabelForIndex(int index) const;
  void changeBarStateForIndex(int index);

  float barWidth() const;
  float availableHeight() const;
  float maxHeight();
  float minHeight();
  float normalizedHeightForRawHeight(double value);

  void addGestureToView();
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;
  void handlePan(kit::GestureRecognizer& recognizer);
  void handleTap(kit::GestureRecognizer& recognizer);

  std::weak_ptr<KTBarChartViewDataSource> dataSource;
  std::weak_ptr<KTBarChartViewDelegate> delegate;
  bool showsSelection = false;
  float headerHeight = 0, headerPadding = 0, footerHeight = 0;
  std::map<int, Entry> chartDataDictionary;
  std::vector<std::shared_ptr<ChartBarView>> barViews;
  std::vector<std::shared_ptr<kit::View>> barBackViews;
  std::vector<std::shared_ptr<KTChartPopView>> barLabels;
  float barPadding = 0;
  float cachedMaxHeight = -1;
  float cachedMinHeight = 0;  // +infinity until known, set by the constructor
  std::shared_ptr<KTBarSelectionView> selectionView;
  bool selectionViewVisible = false;
  int recordIndex = 0;
  std::shared_ptr<kit::View> footerView;

 private:
  std::vector<double> sortedValues() const;
  std::shared_ptr<kit::View> overlay_;
  std::vector<std::shared_ptr<kit::View>> axisLabels_;
  int state_ = 0;
};

}  // namespace kestrova
