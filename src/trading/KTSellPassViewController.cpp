/*
 * Runs the confirmation step of a sale. The data source shows the receiving card, the bank
 * location, the withdrawal way and a password input, with hint headers for a missing location and
 * the expected arrival time. The screen loads tips, the expected sell times and the card list in
 * turn. It picks a receiving card for the channel from the amount step, then lets the user set the
 * location, switch between the normal and quick way when allowed, and confirm. Confirmation sends
 * the order through TransationManager unless an earlier order is still out.
 */
#include "trading/KTSellPassViewController.h"

#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/ApiHosts.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "trading/AmountText.h"
#include "trading/FundCardList.h"
#include "trading/FundTradeSupport.h"
#include "trading/TransationManager.h"
#include "ui/KTActionSheet.h"

namespace kestrova {

namespace {
const kit::Color kWayColor = kit::Color::rgba(1, 114.0 / 255, 0);
constexpr const char* kNormalWay = "普通收钱";
constexpr const char* kQuickWay = "快速收钱";
}  // namespace

// --- Data source ---------------------------------------------------------------------------------

KTSellPassDataSource::KTSellPassDataSource()
    : hintBankView_(makeHintView()),
      hintTimeView_(makeHintView()),
      provinceCell_(makeCell<TransationInputCell>()),
      timeCell_(makeCell<TransationDisplayCell>()),
      passwordCell_(makeCell<TransationInputCell>()) {}

std::string KTSellPassDataSource::getCurrentPassword() const { return passwordCell_->valueText(); }

bool KTSellPassDataSource::checkButtonState(const TransationInputCell* cell,
                                            const std::optional<std::string>& text) const {
  const bool editing = cell == passwordCell_.get() && text && !text->empty();
  const std::string password = editing ? *text : passwordCell_->valueText();
  // Length is counted in UTF-16 units and must lie between 6 and 20 inclusive. A card with both
  // province and city set is also required.
  const size_t length = kit::utf16Length(password);
  return length >= 6 && length <= 20 && bankInfoItem && !bankInfoItem->bankProvinceCode.empty() &&
         !bankInfoItem->bankCityCode.empty();
}

void KTSellPassDataSource::resignKeyBoard() { passwordCell_->resignInput(); }

std::string KTSellPassDataSource::getBankTipString() const {
  // The hint disappears once the card has both a province and a city.
  if (bankInfoItem && !bankInfoItem->bankProvinceCode.empty() && !bankInfoItem->bankCityCode.empty()) return {};
  return kit::localizedString("sell_sencond_bank_hint");
}

StyledText KTSellPassDataSource::getTimeTipString() const {
  std::string tip;
  std::string time;
  if (isQucik) {
    // A quick sale falls back to a localized tip when none is supplied. A normal sale has no
    // fallback, so without its tip no header text appears.
    tip = tipsItem && tipsItem->sellQucikTips && !tipsItem->sellQucikTips->empty()
              ? *tipsItem->sellQucikTips
              : kit::localizedString("sell_sencond_time_hint");
    time = tipsSellTime ? tipsSellTime->quickTime.value_or("") : "";
  } else {
    tip = tipsItem && tipsItem->sellNormalTips ? *tipsItem->sellNormalTips : "";
    time = tipsSellTime ? tipsSellTime->normalTime.value_or("") : "";
  }
  // If either the time or the tip is missing, the result is empty and the header collapses.
  if (time.empty() || tip.empty()) return {};
  StyledText text{"预计" + time + "到账\n" + tip, {}};
  kit::TextStyleRun run;
  // The prefix "预计" is two UTF-16 units, so the bold run begins at 2. A three-unit time gives the
  // range {2, 3}.
  run.range = kit::TextRange{2, kit::utf16Length(time)};
  run.color = kit::Color::white(49.0 / 255);
  run.font = kit::Font::boldSystem(12);
  text.runs.push_back(run);
  return text;
}

std::shared_ptr<kit::TableViewCell> KTSellPassDataSource::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section == 0 && indexPath.row == 0) {
    cardCell_->setTitleText("收钱银行卡");
    cardCell_->setSepratorState(2 | 4);
    if (bankInfoItem) {
      cardCell_->setImageUrl(resourceBaseAddress() + "/bank/ic_" + bankInfoItem->bankCode + ".png");
      cardCell_->setValueText(cardValueText(bankInfoItem->bankName, bankInfoItem->accountNumberDisplay,
                                            kit::Color::white(102.0 / 255)));
    } else {
      // Without a card the row's image and value are cleared, so reused content cannot linger.
      cardCell_->setImageUrl(std::nullopt);
      cardCell_->setValueText({});
    }
    // The arrow needs a channel that may pay to other cards and more than one card, the same test
    // as in didSelectRow.
    cardCell_->setImage(canOther && countCard > 1 ? kit::imageNamed("more_right_image.png") : nullptr);
    cardCell_->updateView();
    return cardCell_;
  }
  if (indexPath.section == 0) {
    provinceCell_->setTitleText("开户行所在地");
    provinceCell_->setPlaceholderText("选择开户行所在地");
    const bool located =
        bankInfoItem && !bankInfoItem->bankProvinceCode.empty() && !bankInfoItem->bankCityCode.empty();
    // The province and city codes are shown side by side, and the field stays empty until both are
    // set.
    provinceCell_->setValueText(located ? bankInfoItem->bankProvinceCode + " " + bankInfoItem->bankCityCode : "");
    provinceCell_->setDisplayMode(true);
    provinceCell_->setSepratorState(1 | 8);
    provinceCell_->updateView();
    return provinceCell_;
  }
  if (indexPath.section == 1) {
    timeCell_->setTitleText("收钱方式");
    timeCell_->setSepratorState(2 | 8);
    StyledText way{isQucik ? kQuickWay : kNormalWay, {}};
    kit::TextStyleRun run;
    // The whole way text takes the orange run.
    run.range = kit::TextRange{0, kit::utf16Length(way.text)};
    run.color = kWayColor;
    way.runs.push_back(run);
    timeCell_->setValueText(way);
    // The arrow appears only when quick withdrawal was offered by the amount step.
    timeCell_->setImage(canQucik ? kit::imageNamed("more_right_image.png") : nullptr);
    timeCell_->updateView();
    return timeCell_;
  }
  if (!passwordConfigured_) {
    // Made once: the typed password survives every reload.
    passwordConfigured_ = true;
    configurePasswordCell(*passwordCell_, 2 | 8);
  }
  return passwordCell_;
}

std::optional<double> KTSellPassDataSource::heightForHeader(kit::TableView&, int section) {
  double height = 0;
  // Section 0 gets height 0 before hintHeight is applied. The same tip functions feed
  // viewForHeader, so each view and its height agree.
  if (section == 1) height = hintBankView_->heightWithHint(getBankTipString());
  if (section == 2) height = hintTimeView_->heightWithAttributeHint(getTimeTipString());
  return hintHeight(height);
}

std::shared_ptr<kit::View> KTSellPassDataSource::viewForHeader(kit::TableView& tableView, int section) {
  if (section == 0) return gapHeader(tableView);
  if (section == 1) return sizedHint(hintBankView_, hintBankView_->heightWithHint(getBankTipString()));
  return sizedHint(hintTimeView_, hintTimeView_->heightWithAttributeHint(getTimeTipString()));
}

void KTSellPassDataSource::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  auto d = delegate.lock();
  if (!d) return;
  if (indexPath.section == 0 && indexPath.row == 0) {
    // The card row opens the card picker only when switching cards is possible. The location row
    // always opens its picker, and the way row only when quick sale is allowed.
    if (canOther && countCard >= 2) d->clickBankCell();
  } else if (indexPath.section == 0) {
    d->clickProvinceCell();
  } else if (indexPath.section == 1) {
    if (canQucik) d->clickTimeCell();
  }
}

// --- Screen --------------------------------------------------------------------------------------

std::shared_ptr<BankInfoItem> KTSellPassViewController::receivingCard(
    const std::vector<std::shared_ptr<BankInfoItem>>& cards, const ItemAssetDetail& channel) {
  // The last card whose bank code equals the channel id wins.
  std::shared_ptr<BankInfoItem> own;
  for (const auto& card : cards) {
    if (card && card->bankCode == channel.channelID) own = card;
  }
  // With no matching card and no permission to pay elsewhere, the result is null and the sale
  // cannot be confirmed.
  if (own || !channel.canOtherChannel) return own;
  return chooseDefaultCard(cards);
}

std::shared_ptr<KTSellPassViewController> KTSellPassViewController::create(const std::string& itemId,
                                                                          const std::string& title,
                                                                          std::shared_ptr<ItemAssetDetail> assetDetail,
                                                                          int64_t amountFen, bool canQuick) {
  auto screen = std::make_shared<KTSellPassViewController>();
  screen->itemId = itemId;
  screen->setTitle(title);
  screen->assetDetail = std::move(assetDetail);
  screen->amountFen = amountFen;
  screen->canQuick = canQuick;
  return screen;
}

std::shared_ptr<KTSellPassViewController> KTSellPassViewController::self() {
  return std::static_pointer_cast<KTSellPassViewController>(shared_from_this());
}

void KTSellPassViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  std::weak_ptr<KTSellPassViewController> weak = self();
  dataSource_ = std::make_shared<KTSellPassDataSource>();
  dataSource_->delegate = std::static_pointer_cast<KTSellPassDataSourceDelegate>(self());
  // The button callback holds the screen weakly, so the form does not keep its own controller
  // alive.
  buildForm({"到账说明", "sell_", 50, "确认收钱"}, dataSource_, [weak] {
    if (auto s = weak.lock()) s->clickConfirm();
  });
  fetchData();
}

void KTSellPassViewController::fetchData() {
  std::weak_ptr<KTSellPassViewController> weak = self();
  // Steps are chained. The sell-time answer is stored even when it is null or an error came back,
  // but the cards only update the form when they arrive without error.
  loadTips([weak] {
    auto s = weak.lock();
    if (!s) return;
    TransationManager::sharedManager().getTransationTimeWithItemId(
        s->itemId, [weak](const std::optional<kit::Error>&, std::shared_ptr<SellTime> time) {
          auto s = weak.lock();
          if (!s) return;
          s->timeItem_ = time;
          getFundCardList(s->itemId, [weak](const std::optional<kit::Error>& error, std::optional<FundCards> cards) {
            auto s = weak.lock();
            if (!s) return;
            if (!error && cards) {
              s->bankArray_ = *cards;
              // Without the channel from the amount step, no card is chosen.
              s->defaultBankInfo_ = s->assetDetail ? receivingCard(s->bankArray_, *s->assetDetail) : nullptr;
              s->refreshForm();
            }
            // The progress overlay is hidden whichever way the card request ended.
            kit::ProgressOverlay::hideAllOn(*s->view());
          });
        });
  });
}

void KTSellPassViewController::refreshForm() {
  if (!defaultBankInfo_) {
    // No card fits the channel: the titles stay without values and the sale cannot be confirmed.
    tableView_->reloadData();
    return;
  }
  // Values are copied into the data source before reloading, because the data source reads only
  // its own fields.
  dataSource_->bankInfoItem = defaultBankInfo_;
  dataSource_->tipsItem = tipsItem_;
  dataSource_->tipsSellTime = timeItem_;
  dataSource_->itemId = itemId;
  dataSource_->canQucik = canQuick;
  dataSource_->countCard = static_cast<int>(bankArray_.size());
  dataSource_->canOther = assetDetail && assetDetail->canOtherChannel;
  tableView_->reloadData();
}

void KTSellPassViewController::completeInputByCell(TransationInputCell& cell, const std::string& text) {
  // Only the passed text and the card state decide, as in checkButtonState.
  formButton_->setEnabled(dataSource_->checkButtonState(&cell, text));
}

void KTSellPassViewController::incompleteInputByCell(TransationInputCell&, const std::string&) {
  formButton_->setEnabled(false);
}

void KTSellPassViewController::endInputByCell(TransationInputCell& cell) {
  // A null text makes the check read the password cell's stored value. Heights are refreshed
  // because the hints may have changed.
  formButton_->setEnabled(dataSource_->checkButtonState(&cell, std::nullopt));
  refreshHeights(*tableView_);
}

void KTSellPassViewController::clickProvinceCell() {
  dataSource_->resignKeyBoard();
  if (!provincePicker_) {
    provincePicker_ = std::make_shared<KTProvincePickerViewController>();
    provincePicker_->setDelegate(std::static_pointer_cast<KTProvincePickerDelegate>(self()));
  }
  // The picker is positioned from the card only while both stored rows are 0, which is the first
  // opening or a previous pick of the first row.
  if (defaultBankInfo_ && !defaultBankInfo_->bankProvinceCode.empty() && !defaultBankInfo_->bankCityCode.empty() &&
      provinceIndex_ == 0 && cityIndex_ == 0) {
    const auto provinces = static_cast<int32_t>(ProvincesCoreDataHelper::getProvincesFromCoreData().size());
    provinceIndex_ = ProvincesCoreDataHelper::getProvinceIndexByProvince(defaultBankInfo_->bankProvinceCode);
    // A name that is not in the tables gives the first row.
    if (provinceIndex_ >= provinces) {
      provinceIndex_ = 0;
      cityIndex_ = 0;
    } else {
      // The lookup answers the number of the province's cities for a name it does not hold.
      const int32_t cities = ProvincesCoreDataHelper::getCityIndexByCity("", defaultBankInfo_->bankProvinceCode);
      // The city index is checked against the count given by an empty city name, and anything
      // beyond it falls back to row 0.
      cityIndex_ =
          ProvincesCoreDataHelper::getCityIndexByCity(defaultBankInfo_->bankCityCode, defaultBankInfo_->bankProvinceCode);
      if (cityIndex_ >= cities) cityIndex_ = 0;
    }
  }
  provincePicker_->setRecordProvinceIndex(provinceIndex_);
  provincePicker_->setRecordCityIndex(cityIndex_);
  showPicker(*provincePicker_);
}

void KTSellPassViewController::selectPicker(KTProvincePickerViewController& picker, const std::string& province,
                                            int32_t provinceRow, const std::string& city, int32_t cityRow) {
  // Negative rows, or no card, change nothing, but the picker still closes.
  if (provinceRow >= 0 && cityRow >= 0 && defaultBankInfo_) {
    // The chosen location is written into the card object itself, which is the same object held in
    // bankArray_ and in the data source.
    defaultBankInfo_->bankProvinceCode = province;
    defaultBankInfo_->bankCityCode = city;
    provinceIndex_ = provinceRow;
    cityIndex_ = cityRow;
    refreshForm();
    formButton_->setEnabled(dataSource_->checkPasswordState());
  }
  closePicker(picker);
}

void KTSellPassViewController::clickTimeCell() {
  dataSource_->resignKeyBoard();
  auto sheet = std::make_shared<KTActionSheet>(*this, "", std::weak_ptr<kit::ActionSheetDelegate>(), "取消",
                                               std::nullopt, std::vector<std::string>{kNormalWay, kQuickWay});
  std::weak_ptr<KTSellPassViewController> weak = self();
  // The choice is matched by button title rather than index, and cancelling keeps the current way.
  sheet->setHandler([weak](kit::ActionSheet& shown, int index) {
    auto s = weak.lock();
    if (!s || index == shown.cancelButtonIndex()) return;
    const std::string title = shown.buttonTitle(index);
    if (title == kNormalWay) s->chooseWay(false);
    if (title == kQuickWay) s->chooseWay(true);
  });
  sheet->showInView(*view());
}

void KTSellPassViewController::chooseWay(bool quick) {
  // Quick is kept only if the amount step offered it. The reload updates both the way text and the
  // arrival-time tip.
  dataSource_->isQucik = quick && canQuick;
  tableView_->reloadData();
}

void KTSellPassViewController::clickConfirm() {
  dataSource_->resignKeyBoard();
  // Returns without a message when there is no card, no channel or no positive amount.
  if (!defaultBankInfo_ || !assetDetail || amountFen <= 0) return;
  const std::string password = dataSource_->getCurrentPassword();
  const bool quick = dataSource_->isQucik;
  // startOrder returns null while an earlier order is still out, which stops a second order being
  // sent.
  auto blocks = startOrder();
  if (!blocks) return;  // the order sent before is still out
  // The way is passed as 1 for quick and 2 for normal.
  TransationManager::sharedManager().sellItemId(itemId, amountFen, *defaultBankInfo_, password,
                                                assetDetail->channelID, quick ? 1 : 2, std::move(blocks->outcome),
                                                std::move(blocks->accepted));
  logStatistics("f_redeem_password_button_next", itemId + (quick ? "（快速收钱）" : "（普通收钱）"));
}

void KTSellPassViewController::fillSuccess(KTTransationResultViewController& result,
                                           const KestrovaTransactionStateRequest* request) {
  result.money = fenAsYuanText(amountFen);
  result.buyTime = fundOrderTime(request);
  // Without a request the confirmation time stays empty.
  result.textDateOne = request ? request->confirmTime() : std::string();
  result.textTitleOne = "预计到账时间";
}

void KTSellPassViewController::backTransationResult() {
  // Back to the screen that opened the sale: two beneath this step (beneath the amount step).
  auto* nav = navigationController();
  const auto at = stackIndex();
  // With the stack [home, product, amount, this], the index is 3 and the pop goes to index 1. An
  // index below 2 pops to the root.
  if (nav && at) nav->popToViewController(nav->viewControllers()[*at >= 2 ? *at - 2 : 0].get(), true);
}

}  // namespace kestrova
