/*
 * Tests controls through synthesized touches on the fixture's window. It covers button touch
 * events and highlighting, and hit testing that skips disabled controls. It also covers per-state
 * button values, tap recognizers on ancestors, and value-change reports from a switch, a segmented
 * control and a slider. Finally it checks a two-wheel picker whose data source and delegate are
 * one object. Taps and drags go through window->tap, window->drag or the tester's title-based
 * helpers, so every event passes through hit testing.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Slider.h"
#include "kit/ui/Switch.h"

using kit::Button;
using kit::ControlEvent;
using kit::Point;
using kit::Rect;

namespace {
using ControlTest = UiTest;
}  // namespace

TEST_F(ControlTest, AFingerOnAButtonSendsTouchEventsAndHighlights) {
  auto button = std::make_shared<Button>(Rect(20, 20, 100, 40));
  button->setTitle("登录");
  window->addSubview(button);
  std::vector<std::string> events;
  button->addAction(ControlEvent::TouchDown, [&](kit::Control& c) {
    // Reading the highlight inside the handler shows that it is already set when TouchDown actions
    // run.
    events.push_back(c.isHighlighted() ? "down(highlighted)" : "down");
  });
  button->addAction(ControlEvent::TouchUpInside, [&](kit::Control&) { events.push_back("up-inside"); });
  button->addAction(ControlEvent::TouchUpOutside, [&](kit::Control&) { events.push_back("up-outside"); });
  button->addAction(ControlEvent::TouchDragExit, [&](kit::Control&) { events.push_back("exit"); });

  window->tap({70, 40});
  EXPECT_EQ(events, (std::vector<std::string>{"down(highlighted)", "up-inside"}));
  // The highlight is cleared once the finger lifts.
  EXPECT_FALSE(button->isHighlighted());

  events.clear();
  // A drag from inside the button to a point outside, in 4 steps over 0.2 s: leaving is reported
  // as TouchDragExit and the lift as TouchUpOutside, never as up-inside.
  window->drag({70, 40}, {200, 200}, 4, 0.2);
  EXPECT_EQ(events, (std::vector<std::string>{"down(highlighted)", "exit", "up-outside"}));
}

TEST_F(ControlTest, ADisabledControlIsNotHitAndTheTouchGoesToWhatIsBehind) {
  auto behind = std::make_shared<Button>(Rect(0, 0, 200, 200));
  auto front = std::make_shared<Button>(Rect(50, 50, 100, 100));
  window->addSubview(behind);
  window->addSubview(front);
  int behindTaps = 0, frontTaps = 0;
  behind->addAction(ControlEvent::TouchUpInside, [&](kit::Control&) { ++behindTaps; });
  front->addAction(ControlEvent::TouchUpInside, [&](kit::Control&) { ++frontTaps; });
  // The first tap lands on the front button, which covers (100,100).
  window->tap({100, 100});
  front->setEnabled(false);
  // Once disabled, the front button is skipped by hitTest, and the point falls to the button
  // behind, which also spans it.
  EXPECT_EQ(window->hitTest({100, 100}), behind.get());
  window->tap({100, 100});
  EXPECT_EQ(frontTaps, 1);
  EXPECT_EQ(behindTaps, 1);
}

TEST_F(ControlTest, ButtonShowsThePerStateValuesFallingBackToNormal) {
  Button button(Rect(0, 0, 100, 44));
  button.setTitle("买入");
  button.setTitle("已选", kit::controlstate::Selected);
  button.setTitleColor(kit::Color::hex(0xF02216));
  auto normal = kit::imageNamed("btn_default_red.png");
  auto pressed = kit::imageNamed("btn_focus_red.png");
  button.setBackgroundImage(normal);
  button.setBackgroundImage(pressed, kit::controlstate::Highlighted);

  EXPECT_EQ(button.currentTitle(), "买入");
  EXPECT_EQ(button.titleLabel()->text(), "买入");
  // With no image set for the current state, the Normal image is used.
  EXPECT_EQ(button.currentBackgroundImage()->name(), "btn_default_red.png");
  button.setHighlighted(true);
  EXPECT_EQ(button.currentBackgroundImage()->name(), "btn_focus_red.png");
  // No Highlighted title was set, so the Normal title shows.
  EXPECT_EQ(button.currentTitle(), "买入");
  button.setHighlighted(false);
  button.setSelected(true);
  EXPECT_EQ(button.currentTitle(), "已选");
  EXPECT_EQ(button.titleLabel()->text(), "已选");
  // The colour set only for Normal also serves Selected.
  EXPECT_EQ(button.currentTitleColor(), kit::Color::hex(0xF02216));
  button.setEnabled(false);  // selected + disabled was never set: normal values
  EXPECT_EQ(button.currentTitle(), "买入");
}

TEST_F(ControlTest, AnAncestorsTapRecognizerDoesNotTakeAButtonsTap) {
  auto panel = std::make_shared<kit::View>(Rect(0, 0, 320, 300));
  auto button = std::make_shared<Button>(Rect(10, 10, 100, 40));
  window->addSubview(panel);
  panel->addSubview(button);
  int panelTaps = 0, buttonTaps = 0;
  panel->addGestureRecognizer(
      std::make_shared<kit::TapGesture>([&](kit::GestureRecognizer&) { ++panelTaps; }));
  button->addAction(ControlEvent::TouchUpInside, [&](kit::Control&) { ++buttonTaps; });

  // A tap on the button goes to the button, not to the panel's TapGesture, so each of the two taps
  // counts once and in one place.
  window->tap({50, 30});    // on the button
  window->tap({200, 200});  // elsewhere on the panel
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(panelTaps, 1);
}

TEST_F(ControlTest, SwitchSegmentsAndSliderReportValueChanges) {
  auto toggle = std::make_shared<kit::Switch>(Point{10, 10});
  auto segments = std::make_shared<kit::SegmentedControl>(std::vector<std::string>{"投资理财", "消费金融"});
  segments->setFrame(Rect(10, 60, 200, 30));
  auto slider = std::make_shared<kit::Slider>(Rect(10, 120, 228, 34));
  slider->setMinimumValue(1);
  slider->setMaximumValue(3);
  window->addSubview(toggle);
  window->addSubview(segments);
  window->addSubview(slider);
  std::vector<std::string> changes;
  toggle->addAction(ControlEvent::ValueChanged,
                    [&](kit::Control&) { changes.push_back("switch " + std::to_string(toggle->isOn())); });
  segments->addAction(ControlEvent::ValueChanged, [&](kit::Control&) {
    changes.push_back("segment " + std::to_string(segments->selectedSegmentIndex()));
  });
  int sliderChanges = 0;
  slider->addAction(ControlEvent::ValueChanged, [&](kit::Control&) { ++sliderChanges; });

  // The first tap is inside the switch. (160,75) falls in the second half of the 200-wide bar
  // spanning x 10..210, so it selects index 1.
  window->tap({30, 25});
  window->tap({160, 75});
  window->tap({160, 75});  // already selected: no change
  EXPECT_EQ(changes, (std::vector<std::string>{"switch 1", "segment 1"}));

  // The thumb starts at the left end; dragging it to the right end gives the maximum.
  const Rect thumb = slider->thumbRect();
  // The drag starts at the thumb's centre, converted to window coordinates. It ends at x = the
  // slider's right edge 238 less 14, and y 137 = 120 + 34/2, the slider's vertical middle.
  window->drag(slider->convertPointTo({thumb.midX(), thumb.midY()}, nullptr), {10 + 228 - 14, 137}, 5, 0.2);
  // The range was set to 1..3, so the right end gives 3.
  EXPECT_DOUBLE_EQ(slider->value(), 3);
  EXPECT_GT(sliderChanges, 0);
}

namespace {
// Serves as both data source and delegate. The first wheel shows eight province titles and the
// second three numbered rows, and each selection reported to the delegate is logged as
// component:row.
class Regions : public kit::PickerViewDataSource, public kit::PickerViewDelegate {
 public:
  std::vector<std::string> provinces{"北京", "上海", "广东", "浙江", "江苏", "四川", "湖北", "湖南"};
  std::vector<std::string> selections;
  int numberOfComponents(kit::PickerView&) override { return 2; }
  int numberOfRows(kit::PickerView&, int component) override { return component == 0 ? 8 : 3; }
  std::optional<std::string> titleForRow(kit::PickerView&, int row, int component) override {
    // row indexes the provinces list unchecked, so this relies on the picker asking only for rows
    // below numberOfRows.
    return component == 0 ? provinces[static_cast<size_t>(row)] : "市" + std::to_string(row);
  }
  void didSelectRow(kit::PickerView&, int row, int component) override {
    selections.push_back(std::to_string(component) + ":" + std::to_string(row));
  }
};
}  // namespace

TEST_F(ControlTest, PickerWheelsTurnByWholeRowsAndTellTheDelegate) {
  auto picker = std::make_shared<kit::PickerView>(Rect(0, 352, 320, kit::PickerView::kHeight));
  auto regions = std::make_shared<Regions>();
  picker->setDataSource(regions);
  picker->setDelegate(regions);
  window->addSubview(picker);
  picker->reloadAllComponents();
  // Row 20 in the three-row second wheel is clamped to the last row, 2; selecting from code does
  // not reach didSelectRow, so the log below holds only user turns.
  picker->selectRow(20, 1);  // clamped, and no delegate call from code
  EXPECT_EQ(picker->selectedRow(1), 2);
  EXPECT_TRUE(tester.isShown("北京"));

  // Tapping the title shown below the middle turns wheel 0 to row 1.
  ASSERT_TRUE(tester.tap("上海"));  // the row below the middle comes to the middle
  EXPECT_EQ(picker->selectedRow(0), 1);
  // Dragging up by three row heights from row 1 moves the selection three rows, to 4.
  tester.drag({80, 460}, {80, 460 - 3 * kit::PickerView::kRowHeight}, 6, 0.3);  // three rows up
  EXPECT_EQ(picker->selectedRow(0), 4);
  // Dragging the second wheel down 100 points from row 2 goes past the first row, and the wheel
  // stops at row 0.
  tester.drag({240, 400}, {240, 500}, 6, 0.3);  // past the first row
  EXPECT_EQ(picker->selectedRow(1), 0);
  // Only the three user turns are logged, in order.
  EXPECT_EQ(regions->selections, (std::vector<std::string>{"0:1", "0:4", "1:0"}));
  // The wheel's own titles keep clear of their column's sides, the screen's edges among them.
  for (const char* title : {"江苏", "市0"}) {
    auto row = tester.findOne(title);
    ASSERT_TRUE(row) << title;
    const kit::Rect frame = row->convertRectTo(row->bounds(), nullptr);
    EXPECT_GE(frame.minX(), kit::PickerView::kTitleInset) << title;
    EXPECT_LE(frame.maxX(), 320 - kit::PickerView::kTitleInset) << title;
  }
}
