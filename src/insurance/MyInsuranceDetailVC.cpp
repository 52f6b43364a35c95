/*
 * Shows the user's holding in one insurance product. The header card has the animated asset value
 * and rate and duration cards; the footer has the payout method and ID card upload status; a
 * buy-again bar sits at the bottom. The page waits for the finance detail answer before building
 * its body, and later asset updates arrive as a notification that animates the value. Buying again
 * runs as a chain of callbacks: login check, refresh of account info, card binding when no card is
 * bound, age constraint check, then the purchase notes screen, whose confirm pushes the buy
 * screen. The ID card upload and holding lists open as screens from openScreen.
 */
#include "insurance/MyInsuranceDetailVC.h"

#include <cmath>

#include "api/CheckNetwork.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "base/XJNavigationController.h"
#include "insurance/InsuranceDetailVC.h"
#include "insurance/InsuranceScreens.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "products/FinanceManager.h"
#include "session/AccountManager.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {
// Shows the text for 3 seconds in the middle of the screen.
void toast(const std::string& text) { kit::Toast::show(text, 3.0, kit::ToastPosition::Center); }
}  // namespace

// Statuses 1 and 4 ask for an upload, 2 means under review and 3 means approved. Any other value,
// including the 0 used when there is no account info, gives empty text.
std::string MyInsuranceDetailVC::uploadStatusText(int status) {
  switch (status) {
    case 1:
      return "请上传身份证保证能够正常收钱";
    case 2:
      return "身份证信息审核中";
    case 3:
      return "身份证信息审核成功";
    case 4:
      return "身份证信息未审核通过，请重新上传";
    default:
      return "";
  }
}

// The upload button appears only for the two statuses whose text asks for an upload.
bool MyInsuranceDetailVC::offersUpload(int status) { return status == 1 || status == 4; }

void MyInsuranceDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A missing holding is replaced by a default one, because the title, product and header all read
  // from itemAsset.
  if (!itemAsset) itemAsset = std::make_shared<AccountItemAsset>();
  setTitle(itemAsset->itemName);
  view()->setBackgroundColor(rgb255(239, 239, 239));
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickMoreButton();
  }));
  // The product as the holding knows it; the detail answer completes it in place.
  productItem_ = std::make_shared<ProductItem>();
  productItem_->itemId = itemAsset->itemId;
  productItem_->productName = itemAsset->itemName;
  productItem_->productMinAmount = itemAsset->productMinAmount;
  productItem_->insuranceType = itemAsset->insuranceType;
  productItem_->productType = 3;
  // viewDidAppear requests an asset update, and the result arrives through this notification.
  observeNotification(AccountAssetDidUpdate_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didUpdateAccountAsset();
  });
  // The overlay stays until the finance detail answer arrives, and hideHuds removes it there.
  kit::ProgressOverlay::showOn(*view());
  FinanceManager::sharedManager().getFinanceDetailWithItem(
      productItem_, [weak](const std::optional<kit::Error>&, std::shared_ptr<ProductItem> product) {
        auto s = weak.lock();
        if (!s) return;
        // The error is ignored: the body is built whether or not a product came back.
        s->hideHuds();
        // Without an answer the product stays the one built from the holding, so buying again
        // still has a product to buy.
        if (product) {
          s->productItem_ = std::move(product);
          s->productLoaded_ = true;
        }
        // The body is built only here, so the scroll view, header and value label do not exist
        // until the detail request answers.
        s->initContentView();
      });
}

void MyInsuranceDetailVC::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  AccountManager::currentAccountManager().updateAccountAsset();
}

void MyInsuranceDetailVC::hideHuds() {
  kit::ProgressOverlay::hideAllOn(*view());
  // Overlays on the window are cleared as well as those on the view.
  if (auto* window = view()->window()) kit::ProgressOverlay::hideAllOn(*window);
}

void MyInsuranceDetailVC::logEvent(const std::string& eventId, const std::optional<std::string>& label) {
  // Does nothing when no statistics recorder is available.
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, label);
}

void MyInsuranceDetailVC::alert(const std::string& message) {
  // A single confirm button and no delegate, so dismissing the alert triggers nothing.
  auto alert = std::make_shared<KTAlertView>(*this, kit::localizedString("alert_title"), message,
                                             std::weak_ptr<kit::AlertViewDelegate>(),
                                             kit::localizedString("alert_confirm"));
  alert->show();
}

// --- Body.

void MyInsuranceDetailVC::initContentView() {
  const double top = heightNavBar();
  const auto bounds = view()->bounds();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  scrollView_->setBackgroundColor(rgb255(239, 239, 239));
  scrollView_->setAlwaysBounceVertical(true);
  view()->addSubview(scrollView_);
  headerView_ = getHeaderWithFrame({10, 10, bounds.width() - 20, 0});
  scrollView_->addSubview(headerView_);
  // The footer sits 10 points under the header.
  footerView_ = getFooterWithFrame({0, headerView_->frame().maxY() + 10, bounds.width(), 0});
  scrollView_->addSubview(footerView_);
  // The extra 10 plus 65 lets the footer scroll clear of the 65-point buy bar laid over the bottom
  // of the view.
  scrollView_->setContentSize({bounds.width(), footerView_->frame().maxY() + 10 + 65});

  buttonFooter_ = std::make_shared<KTDFooterView>(kit::Rect(0, bounds.height() - 65, bounds.width(), 65));
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  buttonFooter_->setClickBuy([weak] {
    if (auto s = weak.lock()) s->clickBuy();
  });
  // Drawn in the app's red, as on the product page.
  const auto& buy = buttonFooter_->buyButton();
  // The bar's background images are cleared so the flat red colour and rounded corners show.
  buy->setBackgroundImage(nullptr);
  buy->setBackgroundImage(nullptr, kit::controlstate::Highlighted);
  buy->setBackgroundColor(rgb255(240, 34, 22));
  buy->setCornerRadius(3);
  buy->setTitleColor(kit::Color::white());
  // A productSold value of 1 greys out the button, disables it and gives it the sold-out title.
  if (productItem_->productSold == 1) {
    buy->setBackgroundColor(rgb255(199, 199, 199));
    buttonFooter_->buyButton()->setEnabled(false);
    buttonFooter_->buyButton()->setTitle(kit::localizedString("product_detail_buy_soldout_button_title"));
  }
  view()->addSubview(buttonFooter_);
  bringNavigationBarToFront();
}

std::shared_ptr<kit::View> MyInsuranceDetailVC::getHeaderWithFrame(const kit::Rect& frame) {
  auto card = std::make_shared<kit::View>(frame);
  card->setCornerRadius(2);
  card->setClipsToBounds(true);
  const double viewWidth = view()->bounds().width();
  auto background = std::make_shared<kit::View>(kit::Rect());
  background->setBackgroundColor(kit::Color::white());
  card->addSubview(background);

  auto caption = std::make_shared<kit::Label>(kit::Rect(15, 13, viewWidth - 30, 0));
  caption->setFont(kit::Font::system(14));
  caption->setTextColor(rgb255(102, 102, 102));
  caption->setText("资产（元）");
  caption->setFrame({15, 13, viewWidth - 30, std::ceil(caption->sizeThatFits({viewWidth - 30, 0}).height)});
  card->addSubview(caption);

  valueLabel_ = std::make_shared<NumberJumpLabel>(kit::Rect(15, caption->frame().maxY() + 1, viewWidth - 30, 60));
  valueLabel_->setFont(kit::Font::named("HelveticaNeue-Light", 50));
  valueLabel_->setFormat(NumberJumpLabel::kFormatTwoDecimals);
  valueLabel_->setTextColor(rgb255(255, 114, 0));
  card->addSubview(valueLabel_);
  // The value counts up from 0 to itemAsset divided by 100. For example, 123456 is shown as
  // 1234.56.
  valueLabel_->jumpNumberFrom(0, itemAsset->itemAsset / 100);

  auto divider = std::make_shared<kit::View>(kit::Rect(0, valueLabel_->frame().maxY() + 5, viewWidth - 20, 0.5));
  divider->setBackgroundColor(rgb255(228, 228, 228));
  card->addSubview(divider);

  auto arrow = std::make_shared<kit::ImageView>(kit::imageNamed("more_right_image.png"));
  const kit::Size size = arrow->frame().size;
  // The arrow sits 10 points inside the right edge of the card's content width, centred vertically
  // in the area above the divider. With a view width of 375 and an 8-point arrow, arrowX is 327.
  const double arrowX = (viewWidth - 30) - size.width - 10;
  arrow->setFrame({arrowX, (divider->frame().maxY() - size.height) / 2, size.width, size.height});
  card->addSubview(arrow);
  auto valueFrame = valueLabel_->frame();
  // The value label is narrowed to end 10 points before the arrow. In the example above, 327 - 10
  // - 15 gives a width of 302.
  valueFrame.size.width = arrowX - 10 - 15;
  valueLabel_->setFrame(valueFrame);

  // The tap target covers the whole area above the divider and is placed below the caption, so the
  // caption, value and arrow are drawn over it.
  auto tap = std::make_shared<kit::Button>(kit::Rect(0, 0, frame.width(), divider->frame().maxY()));
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  tap->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickAssetButton();
  });
  card->insertSubviewBelow(tap, caption.get());
  // The white background is sized only now, once the divider's position is known.
  background->setFrame({0, 0, viewWidth - 20, divider->frame().maxY()});

  // The two figure cards split the screen width minus 20 in half. The separator straddles their
  // shared edge, 0.25 points on each side.
  const double cardWidth = (kit::mainScreenSize().width - 20) / 2;
  rateView_ = std::make_shared<InsuranceFigureCard>(kit::Rect(0, divider->frame().maxY(), cardWidth, 72),
                                                    "预期年化收益率 (%)", "img_default_card2_left_bottom");
  durationView_ = std::make_shared<InsuranceFigureCard>(
      kit::Rect(rateView_->frame().maxX(), divider->frame().maxY(), cardWidth, 72), "建议持有期限（天）",
      "img_default_card2_right_bottom");
  card->addSubview(rateView_);
  card->addSubview(durationView_);
  auto separator = std::make_shared<kit::View>(kit::Rect(rateView_->frame().maxX() - 0.25, divider->frame().maxY(), 0.5, 72));
  separator->setBackgroundColor(rgb255(230, 230, 230));
  card->addSubview(separator);
  rateView_->setDetail(InsuranceDetailVC::rateText(itemAsset->productRate));
  // An empty duration shows "--".
  durationView_->setDetail(itemAsset->productDuration.empty() ? "--" : itemAsset->productDuration);

  auto f = card->frame();
  // The card's height ends at the bottom of the figure cards.
  f.size.height = durationView_->frame().maxY();
  card->setFrame(f);
  return card;
}

std::shared_ptr<kit::View> MyInsuranceDetailVC::getFooterWithFrame(const kit::Rect& frame) {
  auto container = std::make_shared<kit::View>(frame);
  const double viewWidth = view()->bounds().width();
  auto background = std::make_shared<kit::View>(kit::Rect());
  background->setBackgroundColor(kit::Color::white());
  background->setCornerRadius(2);
  container->addSubview(background);

  auto caption = std::make_shared<kit::Label>(kit::Rect(25, 13, 0, 0));
  caption->setFont(kit::Font::system(14));
  caption->setTextColor(rgb255(102, 102, 102));
  caption->setText("收钱方式");
  caption->sizeToFit();
  container->addSubview(caption);
  auto way = std::make_shared<kit::Label>(kit::Rect());
  way->setFont(kit::Font::system(15));
  way->setTextColor(rgb255(49, 49, 49));
  way->setText("收钱至银行卡");
  way->sizeToFit();
  // The payout method text is right-aligned, 25 points inside the view's right edge.
  way->setFrame({viewWidth - 15 - 10 - way->frame().width(), 12.5, way->frame().width(), way->frame().height()});
  container->addSubview(way);
  auto divider = std::make_shared<kit::View>(kit::Rect(10, caption->frame().maxY() + 13, viewWidth - 20, 0.5));
  divider->setBackgroundColor(rgb255(228, 228, 228));
  container->addSubview(divider);

  auto icon = std::make_shared<kit::ImageView>(kit::imageNamed("upload_card_icon_info"));
  const kit::Size iconSize = icon->frame().size;
  icon->setFrame({25, divider->frame().maxY() + 15, iconSize.width, iconSize.height});
  container->addSubview(icon);
  const auto info = AccountManager::currentAccountManager().accountInfo();
  // Without account info the status is 0, which gives empty text and no upload button.
  const int status = info ? info->identifyAuthStatus : 0;
  statusLabel_ = std::make_shared<kit::Label>(
      kit::Rect(icon->frame().maxX() + 5, icon->frame().minY() - 1,
                (kit::mainScreenSize().width - 50) - iconSize.width - 5, 15));
  statusLabel_->setFont(kit::Font::system(15));
  statusLabel_->setTextColor(rgb255(165, 165, 165));
  statusLabel_->setText(uploadStatusText(status));
  container->addSubview(statusLabel_);
  double bottom = std::max(icon->frame().maxY(), statusLabel_->frame().maxY());
  // Reset so that a rebuilt footer without an upload button does not keep the previous one.
  uploadButton_.reset();
  if (offersUpload(status)) {
    uploadButton_ = std::make_shared<kit::Button>(
        kit::Rect(25, bottom + 15, kit::mainScreenSize().width - 50, 40));
    uploadButton_->setBackgroundColor(kit::Color::white());
    uploadButton_->setBorderColor(rgb255(240, 34, 22));
    uploadButton_->setBorderWidth(0.5);
    uploadButton_->setCornerRadius(3);
    uploadButton_->setTitle("点击上传身份证");
    uploadButton_->setTitleColor(rgb255(240, 34, 22));
    std::weak_ptr<MyInsuranceDetailVC> weak = self();
    uploadButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
      if (auto s = weak.lock()) s->clickUpload();
    });
    container->addSubview(uploadButton_);
    bottom = uploadButton_->frame().maxY();
  }
  // 15 points of padding under the last element. The white background is inset 10 points on each
  // side.
  const double height = bottom + 15;
  background->setFrame({10, 0, viewWidth - 20, height});
  auto f = container->frame();
  f.size.height = height;
  container->setFrame(f);
  return container;
}

void MyInsuranceDetailVC::rebuildFooter() {
  // The old footer is removed before a new one is built in the same place, so the page shows only
  // one footer.
  if (footerView_) footerView_->removeFromSuperview();
  footerView_ = getFooterWithFrame({0, headerView_->frame().maxY() + 10, view()->bounds().width(), 0});
  scrollView_->addSubview(footerView_);
}

// --- Asset refresh.

void MyInsuranceDetailVC::didUpdateAccountAsset() {
  const auto asset = AccountManager::currentAccountManager().accountAsset();
  // Returns when there is no asset list, or before the body exists, since the value label is
  // created with the body.
  if (!asset || !asset->assetItemArray || !valueLabel_) return;
  for (const auto& entry : *asset->assetItemArray) {
    if (!entry || entry->itemId != itemAsset->itemId) continue;
    itemAsset = entry;
    // The number animates from the value currently shown to the new value, and itemAsset is
    // replaced by the matching entry.
    valueLabel_->jumpNumberFrom(kit::doubleValueOfText(valueLabel_->text()), entry->itemAsset / 100);
  }
}

// --- Buying again.

void MyInsuranceDetailVC::clickBuy() {
  auto& account = AccountManager::currentAccountManager();
  // A logged-out user is sent to log in, and the flow stops there. It does not continue after
  // login.
  if (!account.hasLogin()) {
    account.loginAccount();
    logEvent("a_click_login");
    return;
  }
  // A down time that parses to 1 or more means the product is not open for purchase yet.
  if (kit::integerValueOfText(productItem_->productDownTime) >= 1) return toast("此产品暂未开放购买，请稍后再试");
  if (productItem_->daySoldOut) return toast("今日已售罄，请明日再来");
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  account.updateAccountInfo([weak](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> info) {
    auto s = weak.lock();
    if (!s) return;
    if (error || !info) {
      s->hideHuds();
      // A missing answer without an error counts as a bad response. A bad session is silent, no
      // network gives a toast, and anything else shows an alert with the error's domain or a
      // generic message.
      const long code = error ? error->code : KTResultCodeBadResponse;
      if (code == KTResultCodeSessionInvalid) return;
      if (code == KTResultCodeNoNetwork) return toast(kit::localizedString("no_network_string"));
      return s->alert(error ? error->domain : kit::localizedString("string_request_error"));
    }
    // With no card bound, the card binding flow starts from the frame controller if there is one,
    // otherwise from this controller. successBindCard picks the flow up again afterwards.
    if (info->cardCustomNumber < 1) {
      s->hideHuds();
      s->accountCardManager_ = AccountAndCardManager::create();
      if (auto frame = s->frameController()) {
        s->accountCardManager_->setRootViewController(std::static_pointer_cast<kit::ViewController>(frame));
      } else {
        s->accountCardManager_->setRootViewController(s);
      }
      s->accountCardManager_->setDelegate(std::static_pointer_cast<AccountAndCardManagerDelegate>(s));
      s->accountCardManager_->setIntoType(KTIntoTypeInsurance);
      s->accountCardManager_->bindCard();
      return;
    }
    s->checkInsuranceConstraint();
  });
}

void MyInsuranceDetailVC::successBindCard() {
  // The overlay comes back because checkInsuranceConstraint's answer is what hides it.
  kit::ProgressOverlay::showOn(*view());
  checkInsuranceConstraint();
}

void MyInsuranceDetailVC::checkInsuranceConstraint() {
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  // The id is copied before the request, so the callback logs and opens notes for the same product
  // even if itemAsset is replaced in the meantime.
  const std::string itemId = itemAsset->itemId;
  AccountManager::currentAccountManager().checkAccountConstraintsId(
      itemId, [weak, itemId](const std::optional<kit::Error>& error, std::shared_ptr<AccountConstraintModel> model) {
        auto s = weak.lock();
        if (!s) return;
        s->hideHuds();
        if (error || !model) return s->alert(error ? error->domain : kit::localizedString("string_request_error"));
        // An age outside the product's limits stops the purchase with an alert. Otherwise the
        // purchase notes open modally, with this controller as their delegate.
        if (!model->vaildAge) {
          s->alert("您的年龄超出此产品的年龄要求，请尝试其他产品");
        } else {
          auto notes = std::make_shared<KTProductDescriptionController>();
          notes->itemId = itemId;
          notes->setDelegate(std::static_pointer_cast<ProductDescriptionControllerDelegate>(s));
          s->presentViewController(std::make_shared<XJNavigationController>(notes), true);
        }
        // Logged after a successful check whatever the age result was, but not after an error.
        s->logEvent("f_open_pay", itemId);
      });
}

void MyInsuranceDetailVC::productDescriptionControllerDidClickConfirm(KTProductDescriptionController&) {
  auto buy = std::make_shared<KTInsuranceBuyVC>();
  // The buy screen gets the loaded product, or the product built from the holding when the detail
  // request returned nothing.
  buy->productItem = productItem_;
  if (auto* nav = navigationController()) nav->pushViewController(buy, true);
}

// --- ID card and lists.

void MyInsuranceDetailVC::clickUpload() {
  std::weak_ptr<MyInsuranceDetailVC> weak = self();
  auto screen = openScreen(screens::UploadIdCard{[weak] {
                                                   if (auto s = weak.lock()) s->successUploadCard();
                                                 },
                                                 [weak] {
                                                   if (auto s = weak.lock()) s->cancelUploadCard();
                                                 }});
  // If openScreen returns nothing, insuranceEntryUnavailable is called instead of pushing a
  // screen.
  if (!screen) return insuranceEntryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void MyInsuranceDetailVC::successUploadCard() {
  if (auto* nav = navigationController()) nav->popToViewController(this, true);
  // After an upload the screen pops back to this controller and rebuilds the footer, so the new
  // status text shows. This happens only once the body exists.
  if (scrollView_) rebuildFooter();
}

void MyInsuranceDetailVC::cancelUploadCard() {
  if (auto* nav = navigationController()) nav->popToViewController(this, true);
}

void MyInsuranceDetailVC::intoBuyAndIncomeDetailBy(int index) {
  // The lists are not opened without a network connection. A toast is shown instead.
  if (!CheckNetwork::checkNetWorkIsOk()) return toast(kit::localizedString("no_network_string"));
  auto lists = openScreen(screens::HoldingLists{itemAsset->itemId, itemAsset->itemName, index});
  if (!lists) return insuranceEntryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(lists, true);
}

}  // namespace kestrova
