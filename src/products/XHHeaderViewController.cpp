/*
 * Builds the home screen's top band and keeps it current. create stores the frame, the type bits
 * and the navigation height, then builds one button per enabled bit and one segment box per slot.
 * It asks the service for the daily income of all holdings, and asks again each time the
 * application becomes active. A stored answer lets changeView put the line chart and the gauge
 * into their segment boxes. After kBubbleDelay, changeBubbleView decides whether the first
 * segment's bubble announces the newest day's income. Tapping the first segment records that
 * newest date as seen, which keeps the bubble hidden until a later date arrives.
 */
#include "products/XHHeaderViewController.h"

#include <cmath>

#include "api/TradingRequests.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/ApplicationNotifications.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/ImageView.h"
#include "products/GaugeView.h"
#include "session/AccountManager.h"

namespace kestrova {

namespace {

const char* kTitles[] = {"我的理财", "我的项目"};

}  // namespace

std::shared_ptr<XHHeaderViewController> XHHeaderViewController::create(const kit::Rect& frame, unsigned type,
                                                                       double heightNav) {
  // The type and navigation height must be stored before initView, which reads both to size and
  // place the segments; loading comes last so that an answer finds the charts already built.
  auto header = std::make_shared<XHHeaderViewController>();
  header->view()->setFrame(frame);
  header->headerViewType_ = type;
  header->heightNav_ = heightNav;
  header->initView();
  header->loadData();
  std::weak_ptr<XHHeaderViewController> weak = header;
  // The observer captures only a weak reference, so it neither keeps the header alive nor reloads
  // a header that is gone.
  header->activeToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::kApplicationDidBecomeActiveNotification, [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->loadData();
      });
  return header;
}

XHHeaderViewController::~XHHeaderViewController() = default;

int XHHeaderViewController::getCount() const {
  // Counts the bits up to the highest set one, not the set bits: type 3 (binary 11) gives 2, and
  // type 2 (binary 10) also gives 2, with no button in the first slot.
  int bits = 0;
  for (unsigned t = headerViewType_; t; t >>= 1) ++bits;
  return bits;
}

void XHHeaderViewController::initView() {
  auto& v = *view();
  v.setClipsToBounds(true);
  const double w = v.frame().size.width;
  const double h = v.frame().size.height;
  auto background = std::make_shared<kit::ImageView>(kit::imageNamed("bg_default_640x428.png"));
  background->setFrame({0, 0, w, h});
  background->setContentMode(kit::ContentMode::ScaleAspectFill);
  v.addSubview(background);
  // Each segment gets an equal share of the width; the floor of 1 keeps a zero type from dividing
  // by zero.
  const int count = std::max(1, getCount());
  const double s = w / count;
  auto self = std::static_pointer_cast<XHHeaderViewController>(shared_from_this());
  for (int i = 0; i < count; ++i) {
    // Only segments whose bit is set get a button, and its tag is that bit, so clickButton sees 1
    // for the first segment and 2 for the second.
    if (!(headerViewType_ & (1u << i))) continue;
    auto button = std::make_shared<kit::Button>(kit::Rect{s * i, heightNav_, s, kBandHeight});
    button->setTag(1 << i);
    button->setBackgroundImage(kit::imageNamed("home_header_highlight.png"), kit::controlstate::Highlighted);
    std::weak_ptr<XHHeaderViewController> weak = self;
    const int tag = 1 << i;
    button->addAction(kit::ControlEvent::TouchUpInside, [weak, tag](kit::Control&) {
      if (auto header = weak.lock()) header->clickButton(tag);
    });
    v.addSubview(button);
    buttons_.push_back(button);
  }
  // The content layer is added after the buttons and so lies over them; turning off its
  // interaction lets taps pass through to the buttons.
  contentView_ = std::make_shared<kit::View>(kit::Rect{0, heightNav_, w, h - heightNav_});
  contentView_->setUserInteractionEnabled(false);
  v.addSubview(contentView_);
  for (int i = 0; i < count; ++i) {
    auto back = std::make_shared<kit::View>(kit::Rect{s * i, 0, s, kBandHeight});
    contentView_->addSubview(back);
    backViewArray_.push_back(back);
    const double x = (s - kBoxWidth) / 2;
    auto title = std::make_shared<kit::Label>();
    title->setFont(kit::Font::system(16));
    title->setTextColor(kit::Color::white());
    title->setTextAlignment(kit::TextAlignment::Center);
    // Segments past the second reuse the second title, and the title height is capped at 29.
    title->setText(kTitles[std::min(i, 1)]);
    const double th = std::min(29.0, kit::TextMetrics::measure(title->text(), title->font(), kBoxWidth).height);
    title->setFrame({x, 75 - 29, kBoxWidth, th});
    back->addSubview(title);

    // The first segment gets the income line and every other one gets a gauge; neither is added to
    // its box here, because changeView does that once data has come.
    std::shared_ptr<kit::View> chart;
    if (i == 0) {
      auto line = std::make_shared<KLGSimpleLineGraphView>(kit::Rect{x - 1, 75 - 2 + 2, 78, 27});
      line->delegate = self;
      line->displayPopView = 0;
      line->enableTouchReport = false;
      line->hideAxis = true;
      line->openRound = true;
      line->widthLine = 2;
      line->radioMinOffset = 1;
      line->colorBottomStart = kit::Color::clear();
      line->colorBottomEnd = kit::Color::clear();
      line->colorTop = kit::Color::clear();
      line->colorLine = kit::Color::white();
      line->colorDot = kit::Color::white();
      line->sizeDot = 5;
      chart = line;
    } else {
      auto gauge = std::make_shared<GaugeView>(kit::Rect{x + 0.2 * kBoxWidth, 75 - 2 - 3, 0.6 * kBoxWidth, 29});
      gauge->fillArcColor = kit::Color::white();
      gauge->backgroundArcColor = kit::Color::white(1, 0.2);
      gauge->setBackgroundColor(kit::Color::clear());
      chart = gauge;
    }
    chartViewArray_.push_back(chart);

    // The bubble starts hidden; only changeBubbleView shows it.
    auto bubble = std::make_shared<kit::View>(kit::Rect{x + 48, 75 - 55, 45, 22});
    bubble->setBackgroundColor(kit::Color::rgba(1, 0.55, 0.1));
    bubble->setCornerRadius(11);
    bubble->setHidden(true);
    auto label = std::make_shared<kit::Label>();
    label->setFont(kit::Font::named("HelveticaNeue-Light", 16));
    label->setTextColor(kit::Color::white());
    bubble->addSubview(label);
    back->addSubview(bubble);
    bubbleArray_.push_back(bubble);
    bubbleLabelArray_.push_back(label);
  }
  // The divider between the first and second segments sits at x = s; setOffset later moves its
  // top.
  lineView_ = std::make_shared<kit::View>(kit::Rect{s, 0, 0.5, kBandHeight});
  lineView_->setBackgroundColor(kit::Color::rgba(0, 0, 0, 0.14));
  contentView_->addSubview(lineView_);
  auto bottom = std::make_shared<kit::View>(kit::Rect{0, kBandHeight - 0.5, w, 0.5});
  bottom->setBackgroundColor(kit::Color::rgba(0, 0, 0, 0.2));
  contentView_->addSubview(bottom);
}

void XHHeaderViewController::loadData() {
  // Without a logged-in account nothing is requested, and the header keeps what it shows.
  if (!AccountManager::currentAccountManager().hasLogin()) return;
  loadIncomeFromService();
}

void XHHeaderViewController::loadIncomeFromService() {
  auto request = std::make_shared<KestrovaAccountHistoryIncomeRequest>();
  request->type = 1;  // the daily income of all holdings
  request->dayCount = kIncomeDays;
  std::weak_ptr<XHHeaderViewController> weak = std::static_pointer_cast<XHHeaderViewController>(shared_from_this());
  sendAsync(request, weak, [](XHHeaderViewController& self, KestrovaAccountHistoryIncomeRequest& sent) {
    // A result code other than success, or an answer without a history, leaves the charts
    // untouched.
    if (sent.resultCode() != KTResultCodeSuccess) return;
    auto history = sent.historyIncome();
    if (!history) return;
    history->fillDaySeries(kIncomeDays);
    self.showIncome(HomeIncomeSeries{std::move(history->valuesArray), std::move(history->datesArray)});
  });
}

void XHHeaderViewController::showIncome(std::optional<HomeIncomeSeries> series) {
  // A failed answer, or one without a history, leaves whatever the header shows.
  if (!series) return;
  setChartData(std::move(series->values), std::move(series->dates));
  changeView();
}

void XHHeaderViewController::setChartData(std::vector<double> values, std::vector<std::string> dates) {
  chartDataArray_ = std::move(values);
  chartDateArray_ = std::move(dates);
}

float XHHeaderViewController::valueForIndex(int index) {
  // The line asks for five points, and a missing point reads as 0: a series of three values draws
  // its last two points at 0.
  if (index < 0 || static_cast<size_t>(index) >= chartDataArray_.size()) return 0;
  return static_cast<float>(chartDataArray_[static_cast<size_t>(index)]);
}

void XHHeaderViewController::changeView() {
  // Taking each chart out and adding it back places it in its segment box on the first data and
  // refreshes it on later data. The gauge animates to its fixed value, and the line rereads
  // valueForIndex.
  for (size_t i = 0; i < chartViewArray_.size() && i < backViewArray_.size(); ++i) {
    auto& chart = chartViewArray_[i];
    chart->removeFromSuperview();
    if (auto gauge = std::dynamic_pointer_cast<GaugeView>(chart)) gauge->setValue(kGaugeValue, true);
    if (auto line = std::dynamic_pointer_cast<KLGSimpleLineGraphView>(chart)) line->reloadGraph();
    backViewArray_[i]->addSubview(chart);
    chart->setNeedsLayout();
  }
  std::weak_ptr<XHHeaderViewController> weak = std::static_pointer_cast<XHHeaderViewController>(shared_from_this());
  // The bubble is decided after kBubbleDelay; the weak capture skips it if the header is gone by
  // then.
  bubbleCall_ = kit::DelayedCall::after(kit::secondsF(kBubbleDelay), [weak] {
    if (auto self = weak.lock()) self->changeBubbleView();
  });
}

void XHHeaderViewController::changeBubbleView() {
  const std::string lastDate = chartDateArray_.empty() ? std::string() : chartDateArray_.back();
  const double lastValue = chartDataArray_.empty() ? 0 : chartDataArray_.back();
  const auto seen = kit::UserDefaults::standard().stringForKey(kHomeNewIncomeDateKey);
  for (size_t i = 0; i < bubbleArray_.size(); ++i) {
    auto& bubble = bubbleArray_[i];
    auto& label = bubbleLabelArray_[i];
    // The first bubble is reconsidered only when the stored seen date is missing, empty or differs
    // from the newest date; when it matches, the bubble keeps its current state.
    if (i == 0 && (!seen || seen->empty() || *seen != lastDate)) {
      label->setText(kit::stringWithFormat("+%.2f", lastValue));
      // A newest value of 0 or less hides the bubble, and a value above 0 fades it in over half a
      // second; a newest 12.34 shows "+12.34".
      if (lastValue > 0) {
        bubble->setAlpha(0);
        bubble->setHidden(false);
        kit::View::animate(0.5, [bubble] { bubble->setAlpha(1); });
      } else {
        bubble->setHidden(true);
      }
    } else if (i != 0) {
      bubble->setHidden(true);
    }
    // Each bubble is resized to fit its label: the text width plus 20, with the label 8 from the
    // left, at the fixed height 22.
    const auto size = kit::TextMetrics::measure(label->text(), label->font(), kit::Size{kBoxWidth, 22},
                                                kit::LineBreakMode::CharWrap);
    auto frame = bubble->frame();
    bubble->setFrame({frame.origin.x, frame.origin.y, size.width + 20, 22});
    label->setFrame({8, 1, size.width, size.height});
  }
}

void XHHeaderViewController::checkNewDate() {
  // Only a visible first bubble is acknowledged, so a tap while no bubble shows stores nothing.
  if (bubbleArray_.empty() || bubbleArray_[0]->isHidden()) return;
  if (!chartDateArray_.empty() && !chartDateArray_.back().empty()) {
    // Storing the newest date makes changeBubbleView leave the bubble hidden until a newer date
    // arrives.
    kit::UserDefaults::standard().setString(kHomeNewIncomeDateKey, chartDateArray_.back());
  }
  bubbleArray_[0]->setHidden(true);
}

void XHHeaderViewController::clickButton(int tag) {
  auto delegate = delegate_.lock();
  // Tag 1 (the first segment) acknowledges the bubble before the delegate is told, even when the
  // delegate is gone. Tag 2 goes to the projects, and any other tag does nothing.
  if (tag == 1) {
    checkNewDate();
    if (delegate) delegate->clickMyFinance();
  } else if (tag == 2) {
    if (delegate) delegate->clickMyCrowdfunding();
  }
}

void XHHeaderViewController::setAlpha(double alpha) {
  alpha_ = alpha;
  // Only the content layer fades; the buttons below it keep their alpha.
  contentView_->setAlpha(alpha);
}

void XHHeaderViewController::setOffset(double offset) {
  offset_ = offset;
  auto frame = lineView_->frame();
  // The divider's top follows the offset while its bottom stays at the band's bottom: offset 50
  // gives y 50 and height 100.
  lineView_->setFrame({frame.origin.x, offset, frame.size.width, kBandHeight - offset});
}

void XHHeaderViewController::setEnableButton(bool enable) {
  enableButton_ = enable;
  // Disabling removes only the highlight image; the button actions stay attached.
  auto image = enable ? kit::imageNamed("home_header_highlight.png") : nullptr;
  for (auto& button : buttons_) button->setBackgroundImage(image, kit::controlstate::Highlighted);
}

}  // namespace kestrova
