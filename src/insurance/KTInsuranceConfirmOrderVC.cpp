/*
 * Builds the order confirmation screen from the product, order and card fields set before it
 * loads: four info tables stacked in a scroll view, with a confirm bar laid over the bottom of the
 * view. initView fills the first table from orderValues and the other three from the order model,
 * using an empty model when none is set. Tapping confirm dismisses the screen and calls the
 * delegate's orderDidConfirm in the dismissal's completion. The close arrow only dismisses.
 */
#include "insurance/KTInsuranceConfirmOrderVC.h"

#include "base/XJNavigationBarView.h"
#include "insurance/InsuranceArt.h"
#include "insurance/KTInsuranceBuyDataSource.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {
const kit::Color kGrey = rgb255(239, 239, 239);

// Formats one double with a printf pattern into a 64-byte buffer, which snprintf truncates if
// needed. For example, "%.0f" with 1500.4 gives "1500", and "%.3f" with 4.5 gives "4.500".
std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}
}  // namespace

void KTInsuranceConfirmOrderVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("订单确认");
  // The action holds only a weak reference, so the button does not keep the controller alive. A
  // tap that arrives after the controller is gone does nothing.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setLeftBarButton(XJNavigationBarView::arrowCloseButtonWithTarget([weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<KTInsuranceConfirmOrderVC>(weak.lock())) self->clickBackButton();
  }));
  initView();
}

std::vector<std::string> KTInsuranceConfirmOrderVC::orderValues() const {
  // With no bank info the card row is empty. Otherwise it is the bank name, a space, then whatever
  // cardTail returns for the display number.
  const std::string card =
      bankInfo ? bankInfo->bankName + " " + KTInsuranceBuyDataSource::cardTail(bankInfo->accountNumberDisplay) : "";
  // The five values line up with the five titles of the first table in initView. A missing product
  // or order gives empty text or "0" for that row instead of failing.
  return {productItem ? productItem->productName : "", card,
          format("%.0f", insuranceOrder ? insuranceOrder->amount : 0),
          format("%.3f", insuranceOrder ? insuranceOrder->productRate : 0),
          insuranceOrder ? insuranceOrder->productDuration : ""};
}

void KTInsuranceConfirmOrderVC::initView() {
  const double top = heightNavBar();
  const auto bounds = view()->bounds();
  const double width = bounds.width();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, width, bounds.height() - top));
  scrollView_->setBackgroundColor(kGrey);
  view()->addSubview(scrollView_);

  const InsuranceOrderModel empty;
  // A null order falls back to a default-built model, so the three lower tables still get one
  // value per title.
  const InsuranceOrderModel& o = insuranceOrder ? *insuranceOrder : empty;
  struct Table {
    std::string title;
    std::vector<std::string> titles;
    std::vector<std::string> values;
  };
  const std::vector<Table> contents = {
      {"",
       {"理财产品", "投钱银行卡", "投钱金额（元）", "预期年化收益率（％）", "建议持有期限（天）"},
       orderValues()},
      {"投保人信息", {"姓名", "证件类型", "证件号码", "手机号码"}, {o.name, o.certType, o.certNum, o.mobile}},
      {"被保人信息", {"被保人"}, {o.insuredMan}},
      {"产品信息", {"产品名称", "生效日期", "受益人"}, {o.fundName, o.effectStartDate, o.eneficailOwner}},
  };
  double y = 0;
  // Each table starts at the running y, and y then moves to that table's bottom after its arrays
  // are set, so the tables stack without gaps.
  for (size_t i = 0; i < contents.size(); ++i) {
    auto table = std::make_shared<InfoTableView>(kit::Rect(0, y, width, 0));
    table->setBackgroundColor(i == 0 ? kit::Color::white() : kGrey);
    if (!contents[i].title.empty()) table->setTitle(contents[i].title);
    table->setTitleArray(contents[i].titles);
    if (i == 0) {
      const kit::Color grey = rgb255(165, 165, 165);
      // One colour per row of the first table. The third row, the amount, gets the orange and the
      // rest stay grey.
      table->setColorArray({grey, grey, rgb255(255, 114, 0), grey, grey});
    }
    table->setValueArray(contents[i].values);
    scrollView_->addSubview(table);
    tables_.push_back(table);
    y = table->frame().maxY();
  }
  // The extra kButtonBarHeight lets the last rows scroll clear of the button bar, which sits over
  // the scroll view's bottom rather than inside it.
  scrollView_->setContentSize({width, y + kButtonBarHeight});
  view()->addSubview(getButtonView());
}

std::shared_ptr<kit::View> KTInsuranceConfirmOrderVC::getButtonView() {
  const auto bounds = view()->bounds();
  // The bar takes the bottom kButtonBarHeight of the view and is added to the view itself, so it
  // stays put while the tables scroll.
  auto bar = std::make_shared<kit::View>(
      kit::Rect(0, bounds.height() - kButtonBarHeight, bounds.width(), kButtonBarHeight));
  bar->setBackgroundColor(kit::Color::white(1, 0.9));
  confirmButton_ = redFormButton(kit::Rect(10, 10, bounds.width() - 20, 45), "确认");
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  confirmButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<KTInsuranceConfirmOrderVC>(weak.lock())) self->clickBuyButton();
  });
  bar->addSubview(confirmButton_);
  auto line = std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), 0.5));
  line->setBackgroundColor(kit::Color::white(0.78));
  bar->addSubview(line);
  return bar;
}

void KTInsuranceConfirmOrderVC::clickBuyButton() {
  // Returns at once when the guard refuses entry, so a repeated tap does not confirm the order a
  // second time.
  if (!confirmGuard_.enter()) return;
  // Copies the weak delegate so the completion does not depend on the controller. The delegate is
  // told only after the dismissal finishes, and only if it still exists.
  auto target = delegate;
  dismissViewController(true, [target] {
    if (auto d = target.lock()) d->orderDidConfirm();
  });
}

void KTInsuranceConfirmOrderVC::clickBackButton() { dismissViewController(true); }

}  // namespace kestrova
