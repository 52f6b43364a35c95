/*
 * Drives the insurance buy screen. On load it builds a table whose rows come from the data source,
 * then fetches the user's cards and stored contact address and picks the default card. Three
 * pickers (card, bank city and address city) write their choices back into the card, the address
 * and the row indices that the table and later lookups read. The buy button builds an order from
 * the form and runs a chain of asynchronous checks, each callback calling the next: preview,
 * insurer account, risk level and card channel. The progress overlay stays up until a step stops
 * or the chain reaches the confirmation or channel-change screen. After confirmation, resultFor
 * maps the payment's answer to an alert or a result screen. Every callback holds the screen
 * weakly, so answers that arrive after it is gone do nothing.
 */
#include "insurance/KTInsuranceBuyVC.h"

#include <algorithm>

#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/ApiHosts.h"
#include "base/KTWebViewController.h"
#include "base/XJNavigationBarView.h"
#include "base/XJNavigationController.h"
#include "cards/CardQueries.h"
#include "cards/SafePay.h"
#include "insurance/InsuranceArt.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "session/AccountManager.h"
#include "trading/TransationManager.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {
// Shared by two of riskMessage's branches: the product needs a risk evaluation that the user has
// not done.
constexpr const char* kRiskNeeded = "本次购买需进行风险测评，请测评后再购买。";
}

// --- Set-up.

void KTInsuranceBuyVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A screen opened without a product still gets an empty one, so the title, the web link and the
  // order's itemId always have an object to read.
  if (!productItem) productItem = std::make_shared<ProductItem>();
  setTitle(productItem->productName);
  // Each button, notification and request callback below captures this weak pointer, so none of
  // them keeps the screen alive or acts after it has closed.
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto s = weak.lock()) s->clickRight();
      },
      "收益说明"));

  // The table starts kHeaderHeight above the bar's bottom and is that much taller. Its blank
  // header of the same height sits behind the bar. For example, with a 64pt bar the table's top is
  // 14 and its height is the view's height minus 14. changeTableView(0) restores this same top.
  const double bar = heightNavBar();
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(rgb255(239, 239, 239));
  tableView_ = std::make_shared<kit::TableView>(
      kit::Rect(0, bar - kHeaderHeight, bounds.width(), bounds.height() - bar + kHeaderHeight), kit::TableViewStyle::Plain);
  tableView_->setBackgroundColor(rgb255(239, 239, 239));
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), kHeaderHeight)));
  dataSource_ = std::make_shared<KTInsuranceBuyDataSource>();
  // Cell taps and field events come back to this screen through the overrides for the data
  // source's delegate.
  dataSource_->delegate = std::static_pointer_cast<KTInsuranceBuyDataSourceDelegate>(self());
  dataSource_->productItem = productItem;
  tableView_->setDataSource(dataSource_);
  // One object serves the table as both its data source and its delegate.
  tableView_->setDelegate(dataSource_);
  view()->addSubview(tableView_);
  // Must follow the table's creation, because the footer is set on tableView_.
  addFooterView();
  bringNavigationBarToFront();
  // The overlay shown by updateData covers the table that was just added.
  updateData();
  // The keyboard notifications move the table up and back so that the edited row stays above the
  // keyboard.
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto s = weak.lock()) s->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->keyboardWillHide();
  });
}

void KTInsuranceBuyVC::addFooterView() {
  const double width = view()->bounds().width();
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, kFooterHeight));
  // The button sits 18pt down and 10pt in from each side inside the 81pt footer.
  buyButton_ = redFormButton(kit::Rect(10, 18, width - 20, 45), "确认投钱");
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  buyButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickBuyButton();
  });
  footer->addSubview(buyButton_);
  tableView_->setTableFooterView(footer);
}

void KTInsuranceBuyVC::showHud() { kit::ProgressOverlay::showOn(*view()); }

void KTInsuranceBuyVC::hideHud() {
  kit::ProgressOverlay::hideAllOn(*view());
  // Each stop in the order's check chain calls hideHud, so this release is what lets the buy
  // button run again.
  orderGuard_.release();  // every step of the order's checks ends with the overlay
}

void KTInsuranceBuyVC::alert(const std::string& message, const std::string& button, std::function<void(int)> handler,
                             const std::string& title, const std::string& cancel) {
  std::optional<std::string> cancelTitle;
  std::vector<std::string> others;
  // With no cancel title, the single button is the cancel button at index 0. With one, the cancel
  // button is index 0 and the given button is index 1, which is why the handlers below test for
  // index 1.
  if (cancel.empty()) {
    cancelTitle = button;
  } else {
    cancelTitle = cancel;
    others.push_back(button);
  }
  auto alert =
      std::make_shared<KTAlertView>(*this, title.empty() ? kit::localizedString("alert_title") : title,
                                    message, std::weak_ptr<kit::AlertViewDelegate>(), cancelTitle, others);
  // Without a handler, the alert only closes.
  if (handler) {
    alert->setHandler([handler](kit::AlertView&, int index) { handler(index); });
  }
  alert->show();
}

// --- Cards and address.

void KTInsuranceBuyVC::updateData() {
  // The overlay stays until the cards arrive, or until errorLoadData hides it on failure.
  showHud();
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  CardQueries::getKTCardListBlock([weak](const std::optional<kit::Error>& error, std::optional<BankInfoList> cards) {
    auto s = weak.lock();
    if (!s) return;
    if (error) {
      // A lost network gets the localized message; any other error shows its domain. Either way
      // errorLoadData leaves the screen.
      s->errorLoadData(error->code == KTResultCodeNoNetwork ? kit::localizedString("no_network_string")
                                                            : error->domain);
      return;
    }
    // A missing list is handled as an empty one.
    s->parseItemBankList(cards.value_or(BankInfoList{}));
    auto contact = AccountManager::currentAccountManager().contactAddress();
    // The contact address is used only when at least one of its three fields is set.
    // recordAddress_ is a separate copy of those fields, because dataSource_->address is later
    // edited in place; clickBuyButton compares the two to set changedAddress.
    if (contact && (!contact->address.empty() || !contact->province.empty() || !contact->city.empty())) {
      s->dataSource_->address = contact;
      s->recordAddress_ = std::make_shared<AddressModel>();
      s->recordAddress_->province = contact->province;
      s->recordAddress_->city = contact->city;
      s->recordAddress_->address = contact->address;
      s->tableView_->reloadData();
    }
    s->hideHud();
  });
}

void KTInsuranceBuyVC::errorLoadData(const std::string& message) {
  // The overlay from updateData is still up on this path. The alert's only button pops the screen
  // whatever index it reports.
  hideHud();
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  alert(message, "我知道了", [weak](int) {
    auto s = weak.lock();
    if (s && s->navigationController()) s->navigationController()->popViewController(true);
  });
}

void KTInsuranceBuyVC::parseItemBankList(std::vector<std::shared_ptr<BankInfoItem>> cards) {
  bankArray_ = std::move(cards);
  // The first card is the default unless a card has defaultPayStatus. When several have it, the
  // last one wins: in [A, B*, C*] it is C.
  defaultBankInfo_ = bankArray_.empty() ? nullptr : bankArray_.front();
  for (const auto& card : bankArray_) {
    if (card && card->defaultPayStatus) defaultBankInfo_ = card;
  }
  // These codes stay as the card's original bank city until another card is picked in selectIndex.
  // clickBuyButton compares against them to set changedBankCity.
  if (defaultBankInfo_) {
    recordBankProvince_ = defaultBankInfo_->bankProvinceCode;
    recordBankCity_ = defaultBankInfo_->bankCityCode;
  }
  updateView();
}

void KTInsuranceBuyVC::updateView() {
  // With no card, the data source is not given a card and the table is not reloaded here.
  if (!defaultBankInfo_) return;
  dataSource_->bankInfoItem = defaultBankInfo_;
  dataSource_->countCard = static_cast<int>(bankArray_.size());
  tableView_->reloadData();
}

// --- Typing and the keyboard.

void KTInsuranceBuyVC::beginInputByCell(TransationInputCell& cell) {
  const auto row = tableView_->indexPathForCell(cell);
  if (!row) return;
  const kit::Rect rect = tableView_->rectForRow(*row);
  const kit::Rect inParent = tableView_->convertRectTo(rect, tableView_->superview());
  // bottom_ is the edited row's bottom in the table's parent plus 75pt of room. keyboardWillShow
  // compares it with the keyboard's top.
  bottom_ = inParent.maxY() + 45 + 30;
}

void KTInsuranceBuyVC::endInputByCell(TransationInputCell& cell) {
  // Only the address detail cell's text is copied, and only into an address that already exists.
  // clickBuyButton reads the detail through getAddressDetail in any case.
  if (&cell == dataSource_->addressDetailCell().get() && dataSource_->address) {
    dataSource_->address->address = cell.valueText();
  }
  tableView_->beginUpdates();
  tableView_->endUpdates();
}

void KTInsuranceBuyVC::keyboardWillShow(const kit::Notification& notification) {
  const auto info = kit::keyboardInfo(notification);
  // A notification without keyboard information is ignored.
  if (!info) return;
  // For example, with a 667pt view and a 260pt keyboard the keyboard's top is at 407. A bottom_ of
  // 480 gives an overlap of 73, and the table moves up 73pt; with no overlap the table stays where
  // it is.
  const double overlap = bottom_ - (view()->bounds().height() - info->frameEnd.height());
  if (overlap > 0) changeTableView(overlap);
}

// Offset 0 puts the table back at the top set in viewDidLoad.
void KTInsuranceBuyVC::keyboardWillHide() { changeTableView(0); }

void KTInsuranceBuyVC::changeTableView(double offset) {
  auto table = tableView_;
  const double top = heightNavBar() - kHeaderHeight - offset;
  kit::View::animate(0.2, [table, top] {
    auto frame = table->frame();
    frame.origin.y = top;
    table->setFrame(frame);
  });
}

void KTInsuranceBuyVC::clickRight() {
  // The yield explanation: the product's profit page of the service.
  auto* nav = navigationController();
  if (!nav || !productItem) return;
  auto page = std::make_shared<KTWebViewController>();
  // With itemId "42", the path is resourceBaseAddress() followed by "/crowdfund/profit_42.html".
  page->urlString = resourceBaseAddress() + "/crowdfund/profit_" + productItem->itemId + ".html";
  page->setTitle("收益说明");
  nav->pushViewController(page, true);
}

// --- Pickers.

std::pair<int32_t, int32_t> KTInsuranceBuyVC::clampedRows(int32_t province, int32_t city) {
  const auto provinces = ProvincesCoreDataHelper::getProvincesFromCoreData();
  if (provinces.empty()) return {0, 0};
  // A name the tables lack is looked up as one past the last row: the picker then starts at the top.
  if (province < 0 || province >= static_cast<int32_t>(provinces.size())) province = 0;
  // The city bound uses the city list of the clamped province. For example, province 40 of 34
  // becomes 0, and city 5 of that province's 3 cities also becomes 0.
  const auto cities = ProvincesCoreDataHelper::getCityByProvince(provinces[province].cityID);
  if (city < 0 || city >= static_cast<int32_t>(cities.size())) city = 0;
  return {province, city};
}

void KTInsuranceBuyVC::showPicker(const std::shared_ptr<kit::ViewController>& picker) {
  // The picker's view covers the whole screen, and the navigation bar cannot be dragged until
  // selectIndex or selectPicker dismisses the picker and turns dragging back on.
  picker->view()->setFrame(view()->bounds());
  view()->addSubview(picker->view());
  setNavBarCanDrag(false);
}

void KTInsuranceBuyVC::clickBankCell() {
  // The keyboard is closed first so that it does not cover the picker.
  dataSource_->resignKeyBoard();
  if (bankArray_.empty()) return;
  // The picker is made once. On its first opening it starts at the default card's position; later
  // openings keep the row from the last selectIndex.
  if (!cardPicker_) {
    cardPicker_ = KTCardPickerViewController::create();
    cardPicker_->bankArray = bankArray_;
    cardPicker_->delegate = std::static_pointer_cast<KTBuyCardPickerDelegate>(self());
    const auto found = std::find(bankArray_.begin(), bankArray_.end(), defaultBankInfo_);
    pickerIndex_ = found == bankArray_.end() ? 0 : static_cast<int>(found - bankArray_.begin());
  }
  cardPicker_->bankArray = bankArray_;
  // bankArray_ is not empty at this point, so the upper bound is at least 0 and the clamp is
  // valid. The clamp keeps the row inside a list that may have shrunk since the last opening.
  pickerIndex_ = std::clamp(pickerIndex_, 0, static_cast<int>(bankArray_.size()) - 1);
  cardPicker_->recordIndex = pickerIndex_;
  showPicker(cardPicker_);
  cardPicker_->displayPicker();
}

void KTInsuranceBuyVC::selectIndex(int index) {
  // An index outside the list keeps the current card and only closes the picker.
  if (index >= 0 && index < static_cast<int>(bankArray_.size())) {
    pickerIndex_ = index;
    defaultBankInfo_ = bankArray_[index];
    recordBankProvince_ = defaultBankInfo_->bankProvinceCode;
    recordBankCity_ = defaultBankInfo_->bankCityCode;
    // Setting the rows back to 0 makes clickBankCityCell look them up again from the new card's
    // codes.
    bankProvinceIndex_ = 0;
    bankCityIndex_ = 0;
    updateView();
  }
  if (!cardPicker_) return;
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  std::weak_ptr<kit::View> pickerView = cardPicker_->view();
  // After the picker closes, its view is removed and dragging is restored. Both are held weakly,
  // so either step is skipped if its object is gone.
  cardPicker_->dismissPicker([weak, pickerView] {
    if (auto v = pickerView.lock()) v->removeFromSuperview();
    if (auto s = weak.lock()) s->setNavBarCanDrag(true);
  });
}

void KTInsuranceBuyVC::clickBankCityCell() {
  dataSource_->resignKeyBoard();
  if (!bankCityPicker_) {
    bankCityPicker_ = std::make_shared<KTProvincePickerViewController>();
    bankCityPicker_->setDelegate(std::static_pointer_cast<KTProvincePickerDelegate>(self()));
  }
  const auto& card = defaultBankInfo_;
  // The rows are looked up from the card's codes only while both are still 0, that is, before a
  // pick or after a card change. After that, the rows from the last pick are reused.
  if (card && !card->bankProvinceCode.empty() && !card->bankCityCode.empty() && bankProvinceIndex_ == 0 &&
      bankCityIndex_ == 0) {
    bankProvinceIndex_ = ProvincesCoreDataHelper::getProvinceIndexByProvince(card->bankProvinceCode);
    bankCityIndex_ = ProvincesCoreDataHelper::getCityIndexByCity(card->bankCityCode, card->bankProvinceCode);
  }
  // clampedRows keeps the lookup results within the picker's rows, and the clamped pair is
  // remembered for the next opening.
  std::tie(bankProvinceIndex_, bankCityIndex_) = clampedRows(bankProvinceIndex_, bankCityIndex_);
  bankCityPicker_->setRecordProvinceIndex(bankProvinceIndex_);
  bankCityPicker_->setRecordCityIndex(bankCityIndex_);
  showPicker(bankCityPicker_);
  bankCityPicker_->displayPicker();
}

void KTInsuranceBuyVC::clickAddressCityCell() {
  dataSource_->resignKeyBoard();
  if (!addressPicker_) {
    addressPicker_ = std::make_shared<KTProvincePickerViewController>();
    addressPicker_->setDelegate(std::static_pointer_cast<KTProvincePickerDelegate>(self()));
  }
  const auto& address = dataSource_->address;
  // Same rule as the bank city picker, here using the address's province and city names.
  if (address && !address->province.empty() && !address->city.empty() && addressProvinceIndex_ == 0 &&
      addressCityIndex_ == 0) {
    addressProvinceIndex_ = ProvincesCoreDataHelper::getProvinceIndexByProvince(address->province);
    addressCityIndex_ = ProvincesCoreDataHelper::getCityIndexByCity(address->city, address->province);
  }
  std::tie(addressProvinceIndex_, addressCityIndex_) = clampedRows(addressProvinceIndex_, addressCityIndex_);
  addressPicker_->setRecordProvinceIndex(addressProvinceIndex_);
  addressPicker_->setRecordCityIndex(addressCityIndex_);
  showPicker(addressPicker_);
  addressPicker_->displayPicker();
}

void KTInsuranceBuyVC::selectPicker(KTProvincePickerViewController& picker, const std::string& province,
                                    int32_t provinceRow, const std::string& city, int32_t cityRow) {
  // A negative row means nothing was chosen: the picker only closes.
  if (provinceRow >= 0 && cityRow >= 0) {
    // The two province pickers are told apart by identity. A choice in the address picker creates
    // the address if none was loaded.
    if (&picker == addressPicker_.get()) {
      if (!dataSource_->address) dataSource_->address = std::make_shared<AddressModel>();
      dataSource_->address->province = province;
      dataSource_->address->city = city;
      addressProvinceIndex_ = provinceRow;
      addressCityIndex_ = cityRow;
    } else if (&picker == bankCityPicker_.get() && defaultBankInfo_) {
      // The default card object itself is edited, and that object is also in bankArray_.
      // recordBankProvince_ and recordBankCity_ keep the original codes, so clickBuyButton will
      // flag changedBankCity.
      defaultBankInfo_->bankProvinceCode = province;
      defaultBankInfo_->bankCityCode = city;
      bankProvinceIndex_ = provinceRow;
      bankCityIndex_ = cityRow;
    }
    updateView();
    // updateView returns early when there is no card, so this reload still shows a changed
    // address.
    tableView_->reloadData();
  }
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  std::weak_ptr<kit::View> pickerView = picker.view();
  picker.dismissPicker([weak, pickerView] {
    if (auto v = pickerView.lock()) v->removeFromSuperview();
    if (auto s = weak.lock()) s->setNavBarCanDrag(true);
  });
}

// --- The order.

void KTInsuranceBuyVC::clickBuyButton() {
  // Editing is ended first so that no field is still being typed in when the form is checked.
  view()->endEditing(true);
  dataSource_->resignKeyBoard();
  // A form that fails the data source's check stops here, before the guard is taken.
  if (!dataSource_->checkButtonState(nullptr, std::nullopt)) return;
  // While the check chain runs, further taps return here until hideHud releases the guard.
  if (!orderGuard_.enter()) return;
  auto order = std::make_shared<InsuranceTransationOrder>();
  order->itemId = productItem->itemId;
  // The amount is sent as a decimal string of fen: a currentFen of 10050 gives "10050", and no
  // amount gives "0".
  order->amuont = std::to_string(dataSource_->currentFen().value_or(0));
  // If encryption gives no value, the password and key are sent as empty strings.
  order->payPassword = SafePay::safePayEncrypt(dataSource_->getPassword()).value_or("");
  order->paykey = SafePay::safePayGetPW().value_or("");
  const auto& card = defaultBankInfo_;
  order->bankCode = card->bankCode;
  order->accountNumber = card->accountNumber;
  order->bankProvince = card->bankProvinceCode;
  order->bankCity = card->bankCityCode;
  order->contractNum = card->contractNum;
  const auto& address = dataSource_->address;
  order->addressProvince = address->province;
  order->addressCity = address->city;
  order->addressDetail = dataSource_->getAddressDetail();
  // changedAddress is false only when a contact address was recorded and its province, city and
  // detail all equal what is being sent. With no recorded address it is always true.
  order->changedAddress = !(recordAddress_ && recordAddress_->province == address->province &&
                            recordAddress_->city == address->city && recordAddress_->address == *order->addressDetail);
  // changedBankCity is true when no province was recorded or the province differs. With the same
  // province, it is true when no city was recorded or the city differs.
  if (!recordBankProvince_ || *recordBankProvince_ != card->bankProvinceCode) {
    order->changedBankCity = true;
  } else {
    order->changedBankCity = !recordBankCity_ || *recordBankCity_ != card->bankCityCode;
  }
  // The order is kept so that the later steps, and an SMS channel change, can read and fill it in.
  transationOrder_ = order;
  doBuyInsurance();
}

void KTInsuranceBuyVC::doBuyInsurance() {
  showHud();
  // With hasUpdateRisk the preview and the account check are skipped. The overlay from above stays
  // up for checkRiskLevel, and no preview is fetched, which checkCardChannel and confirmOrder
  // allow for.
  if (hasUpdateRisk) return checkRiskLevel();
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  TransationManager::sharedManager().getInsuranceOrder(
      productItem->itemId, transationOrder_->accountNumber,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<InsuranceOrderModel> preview) {
        auto s = weak.lock();
        if (!s) return;
        // A returned preview counts as success even when an error is also given. Otherwise the
        // overlay is hidden: a lost network gets a toast, and anything else gets an alert with the
        // error's domain or a generic message.
        if (preview) {
          s->displayOrder_ = std::move(preview);
          return s->checkOpenAccount();
        }
        s->hideHud();
        if (error && error->code == KTResultCodeNoNetwork) {
          kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
        } else {
          s->alert(error ? error->domain : kit::localizedString("string_request_error"), "我知道了");
        }
      });
}

void KTInsuranceBuyVC::checkOpenAccount() {
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  // The account check uses the insurer id from the preview. Success goes on to the risk check with
  // the overlay still up; a failure alerts and pops the screen when dismissed.
  TransationManager::sharedManager().checkInsuranceAccount(
      transationOrder_, displayOrder_->spId, [weak](const std::optional<kit::Error>& error, std::nullptr_t) {
        auto s = weak.lock();
        if (!s) return;
        if (!error) return s->checkRiskLevel();
        s->hideHud();
        s->alert(error->domain, "我知道了", [weak](int) {
          auto screen = weak.lock();
          if (screen && screen->navigationController()) screen->navigationController()->popViewController(true);
        });
      });
}

std::optional<std::string> KTInsuranceBuyVC::riskMessage(bool vaildRiskLevel, bool hasRiskRecord,
                                                         uint32_t insuranceType,
                                                         const std::optional<std::string>& styleName) {
  // For example: a valid level with no record on an insuranceType of 3 needs an evaluation, and a
  // valid level in any other case passes. An invalid level with no record needs an evaluation;
  // with a record, it names the user's style, or an empty name if there is none.
  if (vaildRiskLevel) {
    if (!hasRiskRecord && insuranceType == 3) return std::string(kRiskNeeded);
    return std::nullopt;
  }
  if (!hasRiskRecord) return std::string(kRiskNeeded);
  return "您的投资风格“" + styleName.value_or("") + "”与所购产品不符，请重新进行投资风格测评";
}

void KTInsuranceBuyVC::checkRiskLevel() {
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  AccountManager::currentAccountManager().checkAccountConstraintsId(
      productItem->itemId,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<AccountConstraintModel> model) {
        auto s = weak.lock();
        if (!s) return;
        // A failed query or a missing answer stops the chain, and hiding the overlay releases the
        // buy button.
        if (error || !model) {
          s->hideHud();
          s->alert(error ? error->domain : kit::localizedString("string_request_error"),
                   kit::localizedString("alert_confirm"));
          return;
        }
        const auto message = riskMessage(model->vaildRiskLevel, model->hasRiskRecord, s->productItem->insuranceType,
                                         AccountInfoModel::getRiskName(static_cast<uint32_t>(model->displayRisk)));
        // No message means the purchase may go on, and the card check starts with the overlay
        // still up.
        if (!message) return s->checkCardChannel();
        s->hideHud();
        // "稍后" is index 0 and "立即测评" is index 1, and only index 1 opens the evaluation screen. If
        // that screen cannot be opened, insuranceEntryUnavailable is called instead.
        s->alert(*message, "立即测评", [weak](int index) {
          auto screen = weak.lock();
          if (!screen || index != 1) return;
          auto evaluation = openScreen(screens::RiskEvaluationResult{});
          if (!evaluation) return insuranceEntryUnavailable();
          if (auto* nav = screen->navigationController()) nav->pushViewController(evaluation, true);
        }, "", "稍后");
      });
}

void KTInsuranceBuyVC::checkCardChannel() {
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  // A purchase that starts at the risk check has no preview, so no insurer to name.
  const std::string spId = displayOrder_ ? displayOrder_->spId : std::string();
  CardQueries::getCardChannelWithCardNum(
      transationOrder_->accountNumber, transationOrder_->bankCode, spId,
      [weak](const std::optional<kit::Error>&, std::shared_ptr<CardChannelModel> channel) {
        auto s = weak.lock();
        if (!s) return;
        // A failed check counts as an unavailable channel.
        s->cardChannel_ = std::move(channel);
        // The overlay is hidden before either branch, which releases the buy button while the
        // confirmation or channel-change screen is open.
        s->hideHud();
        if (s->cardChannel_ && s->cardChannel_->channelAvailable) {
          s->confirmOrder();
        } else {
          s->changeChannel();
        }
      });
}

void KTInsuranceBuyVC::changeChannel() {
  // The channel-change screen gets its own navigation controller. Its delegate call,
  // cardChannelDidChange, brings the SMS code back here.
  auto change = ChangeCardChannelVC::create();
  change->bankItem = defaultBankInfo_;
  change->productId = productItem->itemId;
  change->channelDelegate = std::static_pointer_cast<ChangeCardChannelDelegate>(self());
  presentViewController(std::make_shared<XJNavigationController>(change), true);
}

void KTInsuranceBuyVC::cardChannelDidChange(const std::string& smsCode) {
  if (!transationOrder_) return;
  // The SMS code and the flag go into the pending order, so that the payment asks for the changed
  // channel.
  transationOrder_->vcode = smsCode;
  transationOrder_->changeChannel = true;
  if (cardChannel_ && defaultBankInfo_) {
    // The channel's limits apply to the paying card where they are lower.
    defaultBankInfo_->maxAmount = std::min(defaultBankInfo_->maxAmount, cardChannel_->maxAmount);
    defaultBankInfo_->maxAmountDay = std::min(defaultBankInfo_->maxAmountDay, cardChannel_->maxAmountDay);
  }
  // The form is checked again against the lowered limits. If it still passes, the confirmation
  // opens; otherwise the table is reloaded and the buy button is needed again.
  if (dataSource_->checkButtonState(nullptr, std::nullopt)) {
    confirmOrder();
  } else {
    updateView();
  }
}

void KTInsuranceBuyVC::confirmOrder() {
  // Without a preview (a purchase that starts at the risk check) the confirmation still shows the
  // amount being paid.
  if (!displayOrder_) displayOrder_ = std::make_shared<InsuranceOrderModel>();
  // The amount is overwritten with the form's current money each time, so it matches what is being
  // paid.
  displayOrder_->amount = dataSource_->getCurrentMoney();
  auto confirm = std::make_shared<KTInsuranceConfirmOrderVC>();
  confirm->delegate = std::static_pointer_cast<KTInsuranceConfirmOrderDelegate>(self());
  confirm->productItem = productItem;
  confirm->bankInfo = defaultBankInfo_;
  confirm->insuranceOrder = displayOrder_;
  presentViewController(std::make_shared<XJNavigationController>(confirm), true);
}

void KTInsuranceBuyVC::orderDidConfirm() {
  // The pay guard stops a second payment until the answer arrives. A call with no built order does
  // nothing.
  if (!transationOrder_ || !payGuard_.enter()) return;
  std::weak_ptr<kit::View> window;
  // The overlay goes on the window, which is held weakly, so removing it below does not depend on
  // the screen still existing.
  if (auto* w = view()->window()) {
    window = std::static_pointer_cast<kit::View>(w->shared_from_this());
    kit::ProgressOverlay::showOn(*w);
  }
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  TransationManager::sharedManager().buyInsuranceOrder(
      transationOrder_, [weak, window](const std::optional<kit::Error>& error, std::shared_ptr<KestrovaRequest> request) {
        if (auto w = window.lock()) kit::ProgressOverlay::hideAllOn(*w);
        auto s = weak.lock();
        if (!s) return;
        // The guard is released before dealResult, so the busy alert's resubmit can call
        // orderDidConfirm again.
        s->payGuard_.release();
        s->dealResult(error, std::move(request));
      });
}

// --- Results.

KTInsuranceBuyVC::ResultStep KTInsuranceBuyVC::resultFor(const std::optional<kit::Error>& error,
                                                         const InsuranceTransationOrder* order,
                                                         const ProductItem& product) {
  ResultStep step;
  step.info.itemId = product.itemId;
  step.info.itemName = product.productName;
  // No error is handled as code 0, a successful booking.
  const long code = error ? error->code : 0;
  if (code == 0) {
    step.info.transationState = 0;
    step.info.status = "预约成功";
    if (order) {
      step.info.buyTime = order->payTime;
      step.info.hasUpload = order->hasUpload;
    }
  } else if (code == KTResultCodeNoNetwork || code == KTResultCodeHttpFailure) {
    step.info.transationState = 6;
    step.info.status = "预约中";
  } else if (code == KTResultCodeProcessing) {
    step.info.transationState = 7;
    step.info.status = "受理超时";
  } else if (code > 0) {
    step.info.transationState = 6;
    step.info.status = order && !order->resultDesc.empty() ? order->resultDesc : "预约中";
  } else if (code == -KTResultCodeNoNetwork) {
    step.kind = ResultStep::NoNetworkAlert;
  } else if (code == -KTResultCodeNotAcceptable) {
    step.kind = ResultStep::BusyAlert;
  } else if (code == -KTResultCodeHttpFailure) {
    step.info.transationState = 6;
    step.info.status = "预约中";
  } else if (code == -KTResultCodeServerAlert) {
    step.kind = ResultStep::ServerAlert;
    step.message = error->domain;
  } else {
    step.info.transationState = 5;
    step.info.status = "预约失败";
    step.info.statusDesc = error->domain;
  }
  return step;
}

void KTInsuranceBuyVC::dealResult(const std::optional<kit::Error>& error, std::shared_ptr<KestrovaRequest> request) {
  std::shared_ptr<InsuranceTransationOrder> order;
  // Only a check request carries a result order. Without one, a success has no buy time or upload
  // flag, and a positive code gets the default status.
  if (auto check = std::dynamic_pointer_cast<KTinsuranceCheckRequest>(request)) order = check->resultOrder();
  const ResultStep step = resultFor(error, order.get(), *productItem);
  std::weak_ptr<KTInsuranceBuyVC> weak = self();
  // The three alert kinds return without a result screen. The busy alert resubmits the payment
  // only from its "重新提交" button, at index 1.
  switch (step.kind) {
    case ResultStep::NoNetworkAlert:
      return alert(kit::localizedString("no_network_string"), kit::localizedString("alert_confirm"));
    case ResultStep::BusyAlert:
      return alert("壕友太多了，请稍后再试", "重新提交", [weak](int index) {
        auto s = weak.lock();
        if (s && index == 1) s->orderDidConfirm();
      }, "提示", "取消");
    case ResultStep::ServerAlert:
      return alert(step.message, kit::localizedString("alert_confirm"), nullptr, "提示");
    case ResultStep::Result:
      break;
  }
  // The result screen gets this screen as its delegate, and backTransationResult is its way back.
  auto screen = openScreen(resultRequest(step.info, std::static_pointer_cast<TransationResultDelegate>(self())));
  if (!screen) return insuranceEntryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void KTInsuranceBuyVC::backTransationResult() {
  auto* nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  // The first buy screen in the stack is found, and the stack pops to the screen beneath it,
  // dropping the buy screen and everything above it. For example, [Home, List, Buy, Result] pops
  // back to List.
  for (size_t i = 0; i < stack.size(); ++i) {
    if (!dynamic_cast<KTInsuranceBuyVC*>(stack[i].get())) continue;
    // A buy screen at the root has nothing beneath it: the stack goes back to it.
    nav->popToViewController(stack[i == 0 ? 0 : i - 1].get(), true);
    return;
  }
}

}  // namespace kestrova
