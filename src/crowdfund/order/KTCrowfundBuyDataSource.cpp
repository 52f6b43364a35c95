/*
 * Serves the payment table as two sections of one 44-high row each, with 15-high blank headers:
 * the card to pay with, then the password. The card row is rebuilt on every request from
 * bankInfoItem and countCard. The password row is created once and reused, so typed text survives
 * reloads, and getPassword and checkButtonState can read it.
 */
#include "crowdfund/order/KTCrowfundBuyDataSource.h"

#include "api/ApiHosts.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "products/CrowdfundUI.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

std::shared_ptr<kit::View> KTCrowfundBuyDataSource::viewForHeader(kit::TableView& tableView, int) {
  return std::make_shared<kit::View>(kit::Rect{0, 0, tableView.bounds().width(), 15});
}

std::string KTCrowfundBuyDataSource::cardText(const BankInfoItem& card, size_t* maskedFrom) {
  std::string masked = card.accountNumberDisplay;
  const size_t units = kit::utf16Length(masked);
  // Only numbers longer than three UTF-16 units are masked, to the prefix plus their last four
  // units; shorter numbers appear whole.
  if (units > 3) masked = "尾号" + kit::substringUtf16(masked, {units - 4, 4});
  // The masked part starts after the bank name and the joining space, so a 4-unit name gives an
  // offset of 5.
  if (maskedFrom) *maskedFrom = kit::utf16Length(card.bankName) + 1;
  return card.bankName + " " + masked;
}

std::shared_ptr<TransationDisplayCell> KTCrowfundBuyDataSource::getCardCell() {
  // Built at every display, so the row always shows the chosen card.
  cardCell_ = std::make_shared<TransationDisplayCell>(kit::TableViewCellStyle::Default, "card");
  cardCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  cardCell_->setTitleText("投钱银行卡");
  if (bankInfoItem) {
    size_t from = 0;
    const std::string text = cardText(*bankInfoItem, &from);
    const size_t length = kit::utf16Length(text) - from;
    // Gray covers everything from that offset to the end, leaving the bank name in the default
    // color.
    cardCell_->setValueText(StyledText{text, {kit::TextStyleRun{{from, length}, kit::Color::rgba(0.4, 0.4, 0.4), std::nullopt}}});
    cardCell_->setImageUrl(resourceBaseAddress() + "/bank/ic_" + bankInfoItem->bankCode + ".png");
    // The arrow appears only with two or more cards, matching didSelectRow, which ignores taps on
    // the card row otherwise.
    cardCell_->setImage(countCard >= 2 ? crowdfundui::rightArrowImage() : nullptr);
  }
  cardCell_->setSepratorState(kSepratorTopShown | kSepratorBottomFull);
  cardCell_->updateView();
  return cardCell_;
}

std::shared_ptr<TransationInputCell> KTCrowfundBuyDataSource::getPasswordCell() {
  if (!passwordCell_) {
    passwordCell_ = std::make_shared<TransationInputCell>(kit::TableViewCellStyle::Default, "password");
    passwordCell_->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    passwordCell_->setTitleText("支付密码");
    passwordCell_->setPlaceholderText("瓦诺钱包支付密码");
    passwordCell_->setKeyboardType(kit::KeyboardType::Default);
    passwordCell_->setMaxLength(20);
    passwordCell_->setMinLength(6);
    passwordCell_->setInputCheck(kInputCheckLength);
    passwordCell_->setSecureTextEntry(true);
    // Length callbacks from the password row go to inputDelegate, which is held weakly.
    passwordCell_->setDelegate(inputDelegate);
    passwordCell_->setDisplayMode(false);
    passwordCell_->setSepratorState(kSepratorTopShown | kSepratorBottomFull);
    passwordCell_->updateView();
  }
  return passwordCell_;
}

std::shared_ptr<kit::TableViewCell> KTCrowfundBuyDataSource::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section == 0) return getCardCell();
  return getPasswordCell();
}

void KTCrowfundBuyDataSource::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section != 0 || countCard <= 1) return;
  if (auto d = delegate.lock()) d->clickBankCell();
}

bool KTCrowfundBuyDataSource::checkButtonState(const TransationInputCell* cell, const std::string& text) const {
  // The given text is tested only when it comes from this source's password row and is not empty.
  // Otherwise the row's current text is tested, which is empty before the row exists.
  const std::string tested = cell && cell == passwordCell_.get() && !text.empty() ? text : getPassword();
  const size_t length = kit::utf16Length(tested);
  return length >= 6 && length <= 20;
}

void KTCrowfundBuyDataSource::resignKeyBoard() {
  if (passwordCell_) passwordCell_->resignInput();
}

std::string KTCrowfundBuyDataSource::getPassword() const { return passwordCell_ ? passwordCell_->valueText() : ""; }

}  // namespace kestrova
