/*
 * Runs the insurance product detail screen. initScrollView builds the header cards, tip label and
 * fact table with placeholder values, and doneAnimation fetches the product. showProduct then
 * fills the facts, cards and tip, relayouts through updateHeaderFrame and fitContent, and stores
 * the product for the tip link and buy checks. rateView_, durationView_, tipLabel_ and tipButton_
 * are created by getHeaderWithFrame and must exist before any update.
 */
#include "insurance/InsuranceDetailVC.h"

#include <cstdio>

#include "api/CheckNetwork.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {
// The fact rows in display order. Index 1 is the risk row, which is dropped when a product has no
// risk text.
const std::vector<std::string> kFactTitles = {"起买金额", "风险程度", "生效日期", "建议最低持有至",
                                              "到账时间", "保险公司", "产品名称", "产品类型"};

void toast(const std::string& text) { kit::Toast::show(text, 3.0, kit::ToastPosition::Center); }
}  // namespace

std::string InsuranceDetailVC::rateText(double rate) {
  // Zero, negative and NaN rates give "--". A rate of 4.5 prints as "4.500".
  if (!(rate > 0)) return "--";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", rate);
  return buffer;
}

std::string InsuranceDetailVC::durationText(const std::string& duration) {
  // A duration whose numeric value is not above zero shows "--".
  return kit::doubleValueOfText(duration) > 0 ? duration : "--";
}

std::vector<std::string> InsuranceDetailVC::factTitles(const ProductItem& product) {
  if (!product.productRisk.empty()) return kFactTitles;
  std::vector<std::string> titles = kFactTitles;
  // With an empty risk this leaves 7 titles, matching factValues, which drops the same index.
  titles.erase(titles.begin() + 1);
  return titles;
}

std::vector<std::string> InsuranceDetailVC::factValues(const ProductItem& product) {
  char amount[64];
  // The minimum amount is rounded to a whole number, so 1000.6 shows as "1001" followed by the
  // currency sign.
  std::snprintf(amount, sizeof amount, "%.0f元", product.productMinAmount);
  std::vector<std::string> values = {amount,           product.productRisk, product.effectStartDate,
                                     product.effectEndDate, product.receivedDate, product.fundCompany,
                                     product.fundName,  product.productTypeName};
  if (product.productRisk.empty()) values.erase(values.begin() + 1);
  return values;
}

void InsuranceDetailVC::initScrollView() {
  const double w = contentWidth();
  scrollView_ = std::make_shared<kit::ScrollView>(headerView_->frame());
  scrollView_->setBackgroundColor(rgb255(239, 239, 239));
  scrollView_->setScrollEnabled(true);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setDelegate(std::dynamic_pointer_cast<kit::ScrollViewDelegate>(shared_from_this()));
  // The scroll view takes the header's frame and sits below it, so the header stays drawn on top.
  contentView_->insertSubviewBelow(scrollView_, headerView_.get());

  tipHeader_ = getHeaderWithFrame({0, 10, w, 0});
  scrollView_->addSubview(tipHeader_);
  // The table starts with all 8 titles and empty values, 10 points below the tip header, until
  // showProduct fills it.
  fundDetailVC_ = KTDFundDetailViewController::create({0, tipHeader_->frame().maxY() + 10, w, 352}, kFactTitles,
                                                      std::vector<std::string>(kFactTitles.size()));
  scrollView_->addSubview(fundDetailVC_->view());
  fitContent();
  rateView_->setDetail(rateText(productItem_->productRate));
  durationView_->setDetail(durationText(productItem_->productDuration));
}

std::shared_ptr<kit::View> InsuranceDetailVC::getHeaderWithFrame(const kit::Rect& frame) {
  auto header = std::make_shared<kit::View>(frame);
  header->setBackgroundColor(kit::Color::clear());
  const double screen = kit::mainScreenSize().width;
  // Two equal cards span the screen minus 10-point margins. On a 375-point screen each is 177.5
  // wide, at x 10 and 187.5.
  const double cardWidth = (screen - 20) / 2;
  rateView_ = std::make_shared<InsuranceFigureCard>(kit::Rect(10, 0, cardWidth, kCardHeight), "预期年化收益率 (%)",
                                                    "img_default_card2_left");
  durationView_ = std::make_shared<InsuranceFigureCard>(kit::Rect(rateView_->frame().maxX(), 0, cardWidth, kCardHeight),
                                                        "建议持有期限（天）", "img_default_card2_right");
  header->addSubview(rateView_);
  header->addSubview(durationView_);
  // A 0.5-point line centred on the seam between the two cards.
  auto separator = std::make_shared<kit::View>(kit::Rect(rateView_->frame().maxX() - 0.25, 0, 0.5, kCardHeight));
  separator->setBackgroundColor(rgb255(230, 230, 230));
  header->addSubview(separator);

  // The label starts with an empty frame and gets its size only in updateHeaderFrame.
  tipLabel_ = std::make_shared<kit::Label>(kit::Rect());
  tipLabel_->setNumberOfLines(0);
  tipLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  tipLabel_->setBackgroundColor(kit::Color::clear());
  tipLabel_->setFont(kit::Font::system(12));
  tipLabel_->setTextColor(rgb255(165, 165, 165));
  header->addSubview(tipLabel_);
  // The button copies the label's frame, which is still empty here, and is resized along with it
  // in updateHeaderFrame.
  tipButton_ = std::make_shared<kit::Button>(tipLabel_->frame());
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // A weak capture, so the button's action does not keep the controller alive.
  tipButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<InsuranceDetailVC>(weak.lock())) self->clickTipButton();
  });
  header->addSubview(tipButton_);
  auto f = header->frame();
  // The header's height covers only the cards until updateHeaderFrame extends it over the tip.
  f.size.height = rateView_->frame().maxY();
  header->setFrame(f);
  return header;
}

void InsuranceDetailVC::fitContent() {
  // The content height runs to 10 points below the table plus the footer.
  scrollView_->setContentSize({scrollView_->frame().width(), fundDetailVC_->view()->frame().maxY() + 10 + kFooterHeight});
}

void InsuranceDetailVC::doneAnimation() {
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  FinanceManager::sharedManager().getFinanceDetailWithItem(
      productItem_, [weak](const std::optional<kit::Error>&, std::shared_ptr<ProductItem> product) {
        auto self = std::dynamic_pointer_cast<InsuranceDetailVC>(weak.lock());
        if (!self) return;
        if (!product) {
          self->coverView_->setHidden(false);
          self->view()->bringSubviewToFront(self->coverView_.get());
        } else {
          self->showProduct(product);
        }
        kit::ProgressOverlay::hideAllOn(*self->view());
      });
}

void InsuranceDetailVC::showProduct(const std::shared_ptr<ProductItem>& product) {
  const auto titles = factTitles(*product);
  const auto values = factValues(*product);
  // Titles are passed only when the risk row was dropped, so the table can relabel its rows.
  if (titles.size() == kFactTitles.size()) {
    fundDetailVC_->updateWithValueArray(values);
  } else {
    fundDetailVC_->updateWithValueArray(values, titles);
  }
  rateView_->setDetail(rateText(product->productRate));
  durationView_->setDetail(durationText(product->productDuration));
  productItem_ = product;

  const auto& intro = product->introItem;
  const std::string introText = intro ? intro->introString : std::string();
  const std::string tip = "提示：" + introText;
  if (intro && !intro->linkString.empty()) {
    const std::string text = tip + intro->linkString;
    // The link range is measured in UTF-16 units, because the prefix and intro text are not ASCII.
    // It starts after the prefix plus intro and spans the link text.
    tipLabel_->setStyledText(text, {{kit::TextRange{kit::utf16Length(tip), kit::utf16Length(intro->linkString)},
                                     rgb255(0, 138, 255), std::nullopt}});
    // Without a link, urlString_ keeps its previous value.
    urlString_ = intro->urlString;
  } else {
    tipLabel_->setText(tip);
  }
  // With no intro text the label keeps its empty frame.
  if (!introText.empty()) updateHeaderFrame();
  fitContent();
}

void InsuranceDetailVC::updateHeaderFrame() {
  const double width = kit::mainScreenSize().width - 20;
  const kit::Size fit = tipLabel_->sizeThatFits({width, 0});
  // The label width is the screen minus 20 and its height fits its text, placed 10 points below
  // the cards. The header and table then move to follow it.
  tipLabel_->setFrame({10, rateView_->frame().maxY() + 10, width, fit.height});
  tipButton_->setFrame(tipLabel_->frame());
  auto header = tipHeader_->frame();
  header.size.height = tipLabel_->frame().maxY();
  tipHeader_->setFrame(header);
  auto table = fundDetailVC_->view()->frame();
  table.origin.y = tipHeader_->frame().maxY() + 10;
  fundDetailVC_->view()->setFrame(table);
}

void InsuranceDetailVC::clickTipButton() {
  // Does nothing until a link address has been stored by showProduct.
  if (urlString_.empty()) return;
  const std::string title = productItem_ && productItem_->introItem ? productItem_->introItem->linkString : "";
  if (auto d = delegate()) d->insuranceIntroAction(urlString_, title);
}

void InsuranceDetailVC::intoBuyVC() {
  // The checks run in order: network first, then a down time of 1 or more, then sold out for the
  // day. Only when all pass is the delegate asked to buy.
  if (!CheckNetwork::checkNetWorkIsOk()) return toast(kit::localizedString("no_network_string"));
  if (kit::integerValueOfText(productItem_->productDownTime) >= 1) return toast("此产品暂未开放购买，请稍后再试");
  if (productItem_->daySoldOut) return toast("今日已售罄，请明日再来");
  if (auto d = delegate()) d->buyInsuranceAction();
}

void InsuranceDetailVC::didClickToResty(RetryView& retryView) {
  // The base class handles the retry view first. The fetch repeats only when the network is
  // reachable.
  KTFinanceDetailViewController::didClickToResty(retryView);
  if (CheckNetwork::checkNetWorkIsOk()) doneAnimation();
}

}  // namespace kestrova
