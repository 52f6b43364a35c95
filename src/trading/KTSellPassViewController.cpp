#include "trading/KTSellPassViewController.h"

#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/ApiHosts.h"
#include "app/KTWebViewController.h"
#include "app/base/XJNavigationBarView.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "trading/AmountText.h"
#include "trading/FundCardList.h"
#include "trading/FundTradeSupport.h"
#include "trading/KTBuyViewController.h"
#include "trading/TransationManager.h"
#include "ui/KTActionSheet.h"

namespace kestrova {

namespace {
const kit::Color kWayColor = kit::Color::rgba(1, 114.0 / 255, 0);
constexpr const char* kNormalWay = "普通收钱";
constexpr const char* kQuickWay = "快速收钱";
}  // namespace

// --- Data source ---------------------------------------------------------------------------------

KTSellPassDataSource::KTSellPassDataSource() {
  const double width = kit::mainScreenSize().width;
  hintBankView_ = std::make_shared<KTTransationHintView>(kit::Rect(0, 0, width, 15));
  hintBankView_->setTitleType(KTTransationHintView::kTitleWord);
  hintTimeView_ = std::make_shared<KTTransationHintView>(kit::Rect(0, 0, width, 15));
  hintTimeView_->setTitleType(KTTransationHintView::kTitleWord);
  cardCell_ = std::make_shared<TransationDisplayCell>();
  provinceCell_ = std::make_shared<TransationInputCell>();
  timeCell_ = std::make_shared<TransationDisplayCell>();
  passwordCell_ = std::make_shared<TransationInputCell>();
  cardCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  provinceCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  timeCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  passwordCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

std::string KTSellPassDataSource::getCurrentPassword() const { return passwordCell_->valueText(); }

bool KTSellPassDataSource::checkButtonState(const TransationInputCell* cell,
                                            const std::optional<std::string>& text) const {
  const bool editing = cell == passwordCell_.get() && text && !text->empty();
  const std::string password = editing ? *text : passwordCell_->valueText();
  const size_t length = kit::utf16Length(password);
  return length >= 6 && length <= 20 && bankInfoItem && !bankInfoItem->bankProvinceCode.empty() &&
         !bankInfoItem->bankCityCode.empty();
}

void KTSellPassDataSource::resignKeyBoard() { passwordCell_->resignInput(); }

std::string KTSellPassDataSource::getBankTipString() const {
  if (bankInfoItem && !bankInfoItem->bankProvinceCode.empty() && !bankInfoItem->bankCityCode.empty()) return {};
  return kit::localizedString("sell_sencond_bank_hint");
}

StyledText KTSellPassDataSource::getTimeTipString() const {
  std::string tip;
  std::string time;
  if (isQucik) {
    tip = tipsItem && tipsItem->sellQucikTips && !tipsItem->sellQucikTips->empty()
              ? *tipsItem->sellQucikTips
              : kit::localizedString("sell_sencond_time_hint");
    time = tipsSellTime ? tipsSellTime->quickTime.value_or("") : "";
  } else {
    tip = tipsItem && tipsItem->sellNormalTips ? *tipsItem->sellNormalTips : "";
    time = tipsSellTime ? tipsSellTime->normalTime.value_or("") : "";
  }
  if (time.empty() || tip.empty()) return {};
  StyledText text{"预计" + time + "到账\n" + tip, {}};
  kit::TextStyleRun run;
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
      cardCell_->setImageUrl(std::nullopt);
      cardCell_->setValueText({});
    }
    cardCell_->setImage(canOther && countCard > 1 ? kit::imageNamed("more_right_image.png") : nullptr);
    cardCell_->updateView();
    return cardCell_;
  }
  if (indexPath.section == 0) {
    provinceCell_->setTitleText("开户行所在地");
    provinceCell_->setPlaceholderText("选择开户行所在地");
    const bool located =
        bankInfoItem && !bankInfoItem->bankProvinceCode.empty() && !bankInfoItem->bankCityCode.empty();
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
    run.range = kit::TextRange{0, kit::utf16Length(way.text)};
    run.color = kWayColor;
    way.runs.push_back(run);
    timeCell_->setValueText(way);
    timeCell_->setImage(canQucik ? kit::imageNamed("more_right_image.png") : nullptr);
    timeCell_->updateView();
    return timeCell_;
  }
  if (!passwordConfigured_) {
    // Made once: the typed password survives every reload.
    passwordConfigured_ = true;
    passwordCell_->setTitleText("支付密码");
    passwordCell_->setPlaceholderText("瓦诺钱包支付密码");
    passwordCell_->setKeyboardType(kit::KeyboardType::Default);
    passwordCell_->setSecureTextEntry(true);
    passwordCell_->setMinLength(6);
    passwordCell_->setMaxLength(20);
    passwordCell_->setInputCheck(kInputCheckLength);
    passwordCell_->setDisplayMode(false);
    passwordCell_->setSepratorState(2 | 8);
    passwordCell_->setDelegate(inputDelegate);
    passwordCell_->updateView();
  }
  return passwordCell_;
}

std::optional<double> KTSellPassDataSource::heightForHeader(kit::TableView&, int section) {
  double height = 0;
  if (section == 1) height = hintBankView_->heightWithHint(getBankTipString());
  if (section == 2) height = hintTimeView_->heightWithAttributeHint(getTimeTipString());
  return height > 0 ? height : 15;
}

std::shared_ptr<kit::View> KTSellPassDataSource::viewForHeader(kit::TableView& tableView, int section) {
  if (section == 0) return std::make_shared<kit::View>(kit::Rect(0, 0, tableView.bounds().width(), 15));
  auto& hint = section == 1 ? hintBankView_ : hintTimeView_;
  const double height = section == 1 ? hint->heightWithHint(getBankTipString())
                                     : hint->heightWithAttributeHint(getTimeTipString());
  kit::Rect frame = hint->frame();
  frame.size.height = height > 0 ? height : 15;
  hint->setFrame(frame);
  return hint;
}

void KTSellPassDataSource::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  auto d = delegate.lock();
  if (!d) return;
  if (indexPath.section == 0 && indexPath.row == 0) {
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
  std::shared_ptr<BankInfoItem> own;
  for (const auto& card : cards) {
    if (card && card->bankCode == channel.channelID) own = card;
  }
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
  setTitle(title());
  std::weak_ptr<KTSellPassViewController> weak = self();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto s = weak.lock()) s->clickRight();
      },
      "到账说明"));
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(kFormBackground);
  const double top = heightNavBar() - 50;
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  tableView_->setBackgroundColor(kFormBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), 50)));
  dataSource_ = std::make_shared<KTSellPassDataSource>();
  dataSource_->itemId = itemId;
  dataSource_->inputDelegate = std::static_pointer_cast<TransationInputDelegate>(self());
  dataSource_->delegate = std::static_pointer_cast<KTSellPassDataSourceDelegate>(self());
  tableView_->setDataSource(dataSource_);
  tableView_->setDelegate(dataSource_);
  sellButton_ = makeRedButton("确认收钱", bounds.width());
  sellButton_->setEnabled(false);
  sellButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickConfirm();
  });
  tableView_->setTableFooterView(footerWith(sellButton_, bounds.width()));
  view()->addSubview(tableView_);
  bringNavigationBarToFront();
  fetchData();
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto s = weak.lock()) s->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->moveTable(0);
  });
}

void KTSellPassViewController::fetchData() {
  kit::ProgressOverlay::showOn(*view());
  std::weak_ptr<KTSellPassViewController> weak = self();
  TransationManager::sharedManager().getTransationTipsWithItemId(
      itemId, [weak](const std::optional<kit::Error>& error, std::shared_ptr<TipsItem> tips) {
        auto s = weak.lock();
        if (!s) return;
        s->tipsItem_ = error ? nullptr : tips;
        TransationManager::sharedManager().getTransationTimeWithItemId(
            s->itemId, [weak](const std::optional<kit::Error>&, std::shared_ptr<SellTime> time) {
              auto s = weak.lock();
              if (!s) return;
              s->timeItem_ = time;
              getFundCardList(
                  s->itemId, [weak](const std::optional<kit::Error>& error, std::optional<FundCards> cards) {
                    auto s = weak.lock();
                    if (!s) return;
                    if (!error && cards) {
                      s->bankArray_ = *cards;
                      s->defaultBankInfo_ = s->assetDetail ? receivingCard(s->bankArray_, *s->assetDetail) : nullptr;
                      s->refreshForm();
                    }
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
  sellButton_->setEnabled(dataSource_->checkButtonState(&cell, text));
}

void KTSellPassViewController::incompleteInputByCell(TransationInputCell&, const std::string&) {
  sellButton_->setEnabled(false);
}

void KTSellPassViewController::endInputByCell(TransationInputCell& cell) {
  sellButton_->setEnabled(dataSource_->checkButtonState(&cell, std::nullopt));
  refreshHeights(*tableView_);
}

void KTSellPassViewController::beginInputByCell(TransationInputCell& cell) {
  bottom_ = rowBottomIn(*tableView_, cell) + 45 + 30;
}

void KTSellPassViewController::keyboardWillShow(const kit::Notification& notification) {
  auto info = kit::keyboardInfo(notification);
  if (!info) return;
  const double overlap = bottom_ - (view()->bounds().height() - info->frameEnd.height());
  if (overlap > 0) moveTable(overlap);
}

void KTSellPassViewController::moveTable(double overlap) {
  kit::Rect frame = tableView_->frame();
  frame.origin.y = heightNavBar() - 50 - overlap;
  auto table = tableView_;
  kit::View::animate(0.2, [table, frame] { table->setFrame(frame); });
}

void KTSellPassViewController::clickBankCell() {
  dataSource_->resignKeyBoard();
  if (!cardPicker_) {
    cardPicker_ = KTCardPickerViewController::create();
    cardPicker_->itemId = itemId;
    cardPicker_->bankArray = bankArray_;
    cardPicker_->delegate = std::static_pointer_cast<KTBuyCardPickerDelegate>(self());
    cardPicker_->recordIndex = 0;
  } else {
    cardPicker_->recordIndex = pickerIndex_;
  }
  cardPicker_->view()->setFrame(view()->bounds());
  view()->addSubview(cardPicker_->view());
  cardPicker_->displayPicker();
  setNavBarCanDrag(false);
}

void KTSellPassViewController::selectIndex(int index) {
  if (index >= 0 && static_cast<size_t>(index) < bankArray_.size()) {
    pickerIndex_ = index;
    defaultBankInfo_ = bankArray_[static_cast<size_t>(index)];
    refreshForm();
    sellButton_->setEnabled(dataSource_->checkPasswordState());
  }
  if (!cardPicker_) return;
  std::weak_ptr<KTSellPassViewController> weak = self();
  cardPicker_->dismissPicker([weak] {
    auto s = weak.lock();
    if (!s) return;
    s->cardPicker_->view()->removeFromSuperview();
    s->setNavBarCanDrag(true);
  });
}

void KTSellPassViewController::clickProvinceCell() {
  dataSource_->resignKeyBoard();
  if (!provincePicker_) {
    provincePicker_ = std::make_shared<KTProvincePickerViewController>();
    provincePicker_->setDelegate(std::static_pointer_cast<KTProvincePickerDelegate>(self()));
  }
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
      cityIndex_ =
          ProvincesCoreDataHelper::getCityIndexByCity(defaultBankInfo_->bankCityCode, defaultBankInfo_->bankProvinceCode);
      if (cityIndex_ >= cities) cityIndex_ = 0;
    }
  }
  provincePicker_->view()->setFrame(view()->bounds());
  view()->addSubview(provincePicker_->view());
  provincePicker_->setRecordProvinceIndex(provinceIndex_);
  provincePicker_->setRecordCityIndex(cityIndex_);
  provincePicker_->displayPicker();
  setNavBarCanDrag(false);
}

void KTSellPassViewController::selectPicker(KTProvincePickerViewController& picker, const std::string& province,
                                            int32_t provinceRow, const std::string& city, int32_t cityRow) {
  if (provinceRow >= 0 && cityRow >= 0 && defaultBankInfo_) {
    defaultBankInfo_->bankProvinceCode = province;
    defaultBankInfo_->bankCityCode = city;
    provinceIndex_ = provinceRow;
    cityIndex_ = cityRow;
    refreshForm();
    sellButton_->setEnabled(dataSource_->checkPasswordState());
  }
  std::weak_ptr<KTSellPassViewController> weak = self();
  std::weak_ptr<kit::View> pickerView = picker.view();
  picker.dismissPicker([weak, pickerView] {
    if (auto v = pickerView.lock()) v->removeFromSuperview();
    if (auto s = weak.lock()) s->setNavBarCanDrag(true);
  });
}

void KTSellPassViewController::clickTimeCell() {
  dataSource_->resignKeyBoard();
  auto sheet = std::make_shared<KTActionSheet>("", std::weak_ptr<kit::ActionSheetDelegate>(), "取消", std::nullopt,
                                               std::vector<std::string>{kNormalWay, kQuickWay});
  std::weak_ptr<KTSellPassViewController> weak = self();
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
  dataSource_->isQucik = quick && canQuick;
  tableView_->reloadData();
}

void KTSellPassViewController::clickRight() {
  auto page = std::make_shared<KTWebViewController>();
  page->setTitle("到账说明");
  page->urlString = resourceBaseAddress() + "/helpcenter/sell_" + itemId + ".html";
  page->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(page, true);
}

void KTSellPassViewController::clickConfirm() {
  dataSource_->resignKeyBoard();
  if (!defaultBankInfo_ || !assetDetail || amountFen <= 0) return;
  const std::string password = dataSource_->getCurrentPassword();
  const bool quick = dataSource_->isQucik;
  kit::ProgressOverlay::showOn(*view());
  resultScreen_.reset();
  std::weak_ptr<KTSellPassViewController> weak = self();
  TransationManager::sharedManager().sellItemId(
      itemId, amountFen, *defaultBankInfo_, password, assetDetail->channelID, quick ? 1 : 2,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<KestrovaTransactionStateRequest> request) {
        auto s = weak.lock();
        if (!s) return;
        kit::ProgressOverlay::hideAllOn(*s->view());
        s->dealResult(error, request);
      },
      [weak] {
        if (auto s = weak.lock()) s->orderAccepted();
      });
  logStatistics("f_redeem_password_button_next", itemId + (quick ? "（快速收钱）" : "（普通收钱）"));
}

void KTSellPassViewController::orderAccepted() {
  kit::ProgressOverlay::hideAllOn(*view());
  auto result = KTTransationResultViewController::create();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(self());
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = KTTransationResultViewController::kStateProcessing;
  result->status = StyledText{"受理中", {}};
  result->setHidesBottomBarWhenPushed(true);
  resultScreen_ = result;
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void KTSellPassViewController::dealResult(const std::optional<kit::Error>& error,
                                          std::shared_ptr<KestrovaTransactionStateRequest> request) {
  const FundOrderOutcome outcome = fundOrderOutcome(error, KTTransationResultViewController::kStateSold);
  if (outcome.alert) {
    showPlainAlert(outcome.alertTitle, outcome.alertMessage);
    return;
  }
  auto shown = resultScreen_.lock();
  auto result = shown ? shown : KTTransationResultViewController::create();
  result->delegate = std::static_pointer_cast<TransationResultDelegate>(self());
  result->itemId = itemId;
  result->itemName = title();
  result->transationState = outcome.state;
  result->status = StyledText{outcome.status, {}};
  result->statusDesc = outcome.statusDesc;
  if (!error) {
    result->money = fenAsYuanText(amountFen);
    result->buyTime = fundOrderTime(request.get());
    result->textDateOne = request ? request->confirmTime() : std::string();
    result->textTitleOne = "预计到账时间";
    logStatistics("f_redeem_seccess", itemId);
  }
  if (shown) {
    shown->refreshContent();
    return;
  }
  result->setHidesBottomBarWhenPushed(true);
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
}

void KTSellPassViewController::backTransationResult() {
  // Back to the screen that opened the sale: two beneath this step (beneath the amount step).
  auto* nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].get() != this) continue;
    nav->popToViewController(stack[i >= 2 ? i - 2 : 0].get(), true);
    return;
  }
}

}  // namespace kestrova
