/*
 * Serves the buy form's table and decides whether an order may go ahead. The six rows are built
 * once and kept in the members. The card, branch-city, contact-city and street rows are refilled
 * from bankInfoItem, address and productItem each time the table asks; the amount and password
 * rows are filled only when first made. The rules read typed values back from those kept cells, or
 * take a cell's new text while it is typed, and parse the amount into whole fen to compare it with
 * the card's fen limits. Building the limit tip also restyles the hint view's title.
 */
#include "insurance/KTInsuranceBuyDataSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Toast.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

// Grey marks the card tail in the card row; red colours the whole tip once the amount breaks a
// limit.
const kit::Color kTailGrey = rgb255(102, 102, 102);
const kit::Color kOverRed = rgb255(240, 34, 22);

void toast(const std::string& text) {
  kit::Toast::show(text, KTInsuranceBuyDataSource::kToastSeconds, kit::ToastPosition::Center);
}

// Renders fen as whole yuan rounded by %.0f: 1234567 fen is 12345.67 yuan and prints as "12346".
std::string yuanOf(double fen) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", fen / 100);
  return buffer;
}

// Whole fen of a limit the service gave in fen; none for "no limit".
std::optional<int64_t> limitFen(double fen) {
  // The negated comparison also sends NaN to "no limit", and isfinite catches infinities; any
  // value at or above kNoUpperLimit counts as unlimited.
  if (!(fen < kNoUpperLimit) || !std::isfinite(fen)) return std::nullopt;
  return static_cast<int64_t>(std::llround(fen));
}

// Starts of the UTF-8 characters of `text`.
std::vector<size_t> characterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx). For "尾号12" the
    // starts are 0, 3, 6 and 7, which is four characters.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

size_t characters(const std::string& text) { return characterStarts(text).size(); }

// A typed yuan amount read strictly: digits, optionally a point and at most two decimals; the
// empty text is 0. None for anything else or beyond what 64-bit fen hold.
std::optional<int64_t> parseYuanToFen(std::string_view text) {
  // Only the first point splits the text, so a second one lands in the fraction and fails the size
  // or digit check, and "1.2.3" is rejected. "12." reads as 1200 fen and ".5" as 50 fen, but a
  // lone "." is rejected.
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (fraction.size() > 2 || (point != std::string_view::npos && whole.empty() && fraction.empty())) return std::nullopt;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  int64_t fen = 0;
  for (char c : whole) {
    // Checks, before multiplying, that fen*10 plus the next digit stays within int64.
    if (fen > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    fen = fen * 10 + (c - '0');
  }
  if (fen > INT64_MAX / 100) return std::nullopt;
  fen *= 100;
  // Each fraction digit is scaled by its place: "12.5" gives 1200 + 50 = 1250 fen, and "12.05"
  // gives 1205.
  if (fraction.size() >= 1) fen += (fraction[0] - '0') * 10;
  if (fraction.size() == 2) fen += fraction[1] - '0';
  return fen;
}

// A row that opens the province and city picker: "PROVINCE CITY" once both are known.
void showPlace(TransationInputCell& cell, const std::string& title, const std::string& placeholder,
               const std::string& province, const std::string& city) {
  cell.setTitleText(title);
  cell.setPlaceholderText(placeholder);
  cell.setDisplayMode(true);
  // A place with only one of its two parts known is cleared rather than shown half.
  if (!province.empty() && !city.empty()) {
    cell.setValueText(province + " " + city);
  } else {
    cell.setValueText(std::nullopt);
  }
}

}  // namespace

// Both hint views start with no title; getTipString later switches the amount view's title on and
// off.
KTInsuranceBuyDataSource::KTInsuranceBuyDataSource()
    : address(std::make_shared<AddressModel>()),
      hintView_(std::make_shared<KTTransationHintView>(kit::Rect())),
      hintAddressView_(std::make_shared<KTTransationHintView>(kit::Rect())) {
  hintView_->setTitleType(KTTransationHintView::kTitleNone);
  hintAddressView_->setTitleType(KTTransationHintView::kTitleNone);
}

// Keeps the last four characters, counted in UTF-8 rather than bytes. "**** 1234" has nine
// characters, so the tail starts at starts[5] and gives "尾号1234". A text of three characters or
// fewer is returned whole.
std::string KTInsuranceBuyDataSource::cardTail(const std::string& display) {
  const auto starts = characterStarts(display);
  if (starts.size() > 3) return "尾号" + display.substr(starts[starts.size() - 4]);
  return display;
}

// --- Rows.

void KTInsuranceBuyDataSource::applySeprator(TransationCell& cell, kit::IndexPath indexPath) const {
  // The bits are ORed onto the cell's existing state: row 0 adds 2 and 4, and row 1 adds 1 and 8.
  // Each kept cell always sits on the same row, so repeated calls add nothing new.
  unsigned state = cell.sepratorState();
  state |= indexPath.row > 0 ? 1u : 2u;
  state |= indexPath.row == 1 ? 8u : 4u;
  cell.setSepratorState(state);
}

std::shared_ptr<kit::TableViewCell> KTInsuranceBuyDataSource::cellForRow(kit::TableView& tableView,
                                                                         kit::IndexPath indexPath) {
  std::shared_ptr<TransationCell> cell;
  // Maps the three two-row sections to 0 through 5, and the default also takes any index past 4.
  // The amount and password cases return early because finishKeptCell finishes their cells only
  // once. Every other row is restyled and refreshed on each call.
  switch (indexPath.section * 2 + indexPath.row) {
    case 0:
      cell = getCardCell(tableView);
      break;
    case 1:
      cell = getCardCityCell(tableView);
      break;
    case 2:
      return getMoneyCell(indexPath);
    case 3:
      return getPasswordCell(indexPath);
    case 4:
      cell = getAddressCityCell(tableView);
      break;
    default:
      cell = getAddressDetailCell(tableView);
      break;
  }
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  applySeprator(*cell, indexPath);
  cell->updateView();
  return cell;
}

std::shared_ptr<TransationDisplayCell> KTInsuranceBuyDataSource::getCardCell(kit::TableView&) {
  if (!cardCell_) cardCell_ = std::make_shared<TransationDisplayCell>(kit::TableViewCellStyle::Default, "TransationDisplayCell");
  auto& cell = *cardCell_;
  cell.setTitleText("投钱银行卡");
  // Without card info, the title is still set but the value stays as it was.
  if (bankInfoItem) {
    // The logo address joins resourceBaseAddress() with the card's bank code.
    cell.setImageUrl(resourceBaseAddress() + "/bank/ic_" + bankInfoItem->bankCode + ".png");
    const std::string tail = cardTail(bankInfoItem->accountNumberDisplay);
    const std::string text = bankInfoItem->bankName + " " + tail;
    StyledText value{text, {}};
    // The grey run starts after the bank name and its space and is measured in UTF-16 units. With
    // a four-character bank name it starts at 5, and the tail "尾号1234" spans 6.
    const size_t start = kit::utf16Length(bankInfoItem->bankName + " ");
    value.runs.push_back({kit::TextRange{start, kit::utf16Length(tail)}, kTailGrey, std::nullopt});
    cell.setValueText(value);
  }
  // The chevron shows only with two or more cards, the same condition under which didSelectRow
  // opens the card picker.
  cell.setImage(countCard >= 2 ? kit::imageNamed("more_right_image.png") : nullptr);
  return cardCell_;
}

std::shared_ptr<TransationInputCell> KTInsuranceBuyDataSource::getCardCityCell(kit::TableView&) {
  if (!cardCityCell_) cardCityCell_ = std::make_shared<TransationInputCell>(kit::TableViewCellStyle::Default, "TransationInputCell");
  // The branch place comes from the card's province and city codes; with no card, both are empty
  // and the row is cleared.
  showPlace(*cardCityCell_, "开户行所在地", "请选择开户行所在地",
            bankInfoItem ? bankInfoItem->bankProvinceCode : std::string(),
            bankInfoItem ? bankInfoItem->bankCityCode : std::string());
  cardCityCell_->setDelegate(delegate);
  return cardCityCell_;
}

// The amount and password rows are filled and refreshed once: refreshing a kept cell again would
// put back the value it was first given and wipe what the user typed since.
void KTInsuranceBuyDataSource::finishKeptCell(TransationInputCell& cell, kit::IndexPath indexPath) const {
  cell.setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  applySeprator(cell, indexPath);
  cell.updateView();
}

std::shared_ptr<TransationInputCell> KTInsuranceBuyDataSource::getMoneyCell(kit::IndexPath indexPath) {
  // Later calls return the kept cell untouched, so the placeholder keeps the product minimum known
  // when the cell was first made.
  if (moneyCell_) return moneyCell_;
  moneyCell_ = std::make_shared<TransationInputCell>(kit::TableViewCellStyle::Default, "TransationInputCell");
  auto& cell = *moneyCell_;
  cell.setTitleText("投钱金额（元）");
  char placeholder[64];
  // Without a product the placeholder reads ≥0元; otherwise the yuan minimum is rounded by %.0f.
  std::snprintf(placeholder, sizeof placeholder, "≥%.0f元", productItem ? productItem->productMinAmount : 0.0);
  cell.setPlaceholderText(std::string(placeholder));
  cell.setKeyboardType(kit::KeyboardType::NumberPad);
  cell.setMaxLength(8);
  cell.setInputCheck(kInputCheckLength);
  cell.setDisplayMode(false);
  cell.setDelegate(delegate);
  finishKeptCell(cell, indexPath);
  return moneyCell_;
}

std::shared_ptr<TransationInputCell> KTInsuranceBuyDataSource::getPasswordCell(kit::IndexPath indexPath) {
  if (passwordCell_) return passwordCell_;
  passwordCell_ = std::make_shared<TransationInputCell>(kit::TableViewCellStyle::Default, "TransationInputCell");
  auto& cell = *passwordCell_;
  cell.setTitleText("支付密码");
  cell.setPlaceholderText("瓦诺钱包支付密码");
  cell.setKeyboardType(kit::KeyboardType::Default);
  cell.setMaxLength(20);
  // checkButtonState checks the same 6 to 20 bounds again, counting UTF-8 characters.
  cell.setMinLength(6);
  cell.setInputCheck(kInputCheckLength);
  cell.setSecureTextEntry(true);
  cell.setDisplayMode(false);
  cell.setDelegate(delegate);
  finishKeptCell(cell, indexPath);
  return passwordCell_;
}

std::shared_ptr<TransationInputCell> KTInsuranceBuyDataSource::getAddressCityCell(kit::TableView&) {
  if (!addressCityCell_) addressCityCell_ = std::make_shared<TransationInputCell>(kit::TableViewCellStyle::Default, "TransationInputCell");
  showPlace(*addressCityCell_, "省市", "请选择所在省市", address ? address->province : std::string(),
            address ? address->city : std::string());
  addressCityCell_->setDelegate(delegate);
  return addressCityCell_;
}

std::shared_ptr<TransationInputMultiLineCell> KTInsuranceBuyDataSource::getAddressDetailCell(kit::TableView&) {
  if (!addressDetailCell_) {
    addressDetailCell_ =
        std::make_shared<TransationInputMultiLineCell>(kit::TableViewCellStyle::Default, "TransationInputMultiLineCell");
  }
  auto& cell = *addressDetailCell_;
  cell.setTitleText("联系地址");
  cell.setPlaceholderText("请输入联系地址");
  cell.setKeyboardType(kit::KeyboardType::Default);
  cell.setMaxLength(64);
  // checkButtonState separately requires the street to be non-empty and, together with province
  // and city, at most 30 characters.
  cell.setMinLength(5);
  cell.setInputCheck(kInputCheckLength);
  cell.setDisplayMode(false);
  // The stored address is copied in only while both of the cell's texts are empty, so a refresh
  // does not overwrite what was typed.
  if (cell.valueText().empty() && cell.multiLineText().empty() && address && !address->address.empty()) {
    cell.setMultiLineText(address->address);
  }
  cell.setDelegate(delegate);
  return addressDetailCell_;
}

std::optional<double> KTInsuranceBuyDataSource::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  // Only the street address row (section 2, row 1) gets the taller height.
  return indexPath.section == 2 && indexPath.row == 1 ? kAddressRowHeight : kRowHeight;
}

std::optional<double> KTInsuranceBuyDataSource::heightForHeader(kit::TableView&, int section) {
  double height = 0;
  // A positive measured tip height is used; otherwise the section, like section 0, gets
  // kEmptyHeaderHeight. getTipString also restyles the hint's title here.
  if (section == 1) height = hintView_->heightWithAttributeHint(getTipString());
  if (section == 2) height = hintAddressView_->heightWithHint(getAddressTipString());
  return height > 0 ? height : kEmptyHeaderHeight;
}

std::shared_ptr<kit::View> KTInsuranceBuyDataSource::viewForHeader(kit::TableView&, int section) {
  if (section == 1) {
    // Called for its effect on the hint view with the current tip; the returned height is dropped.
    hintView_->heightWithAttributeHint(getTipString());
    return hintView_;
  }
  if (section == 2) {
    hintAddressView_->heightWithHint(getAddressTipString());
    return hintAddressView_;
  }
  // Section 0 gets a new empty view on each call.
  return std::make_shared<kit::View>();
}

void KTInsuranceBuyDataSource::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  // The row is deselected before the delegate check, so this happens even when no delegate is
  // left.
  tableView.deselectRow(indexPath, false);
  auto d = delegate.lock();
  if (!d) return;
  // The card picker opens only with two or more cards, matching the chevron in getCardCell.
  if (indexPath.section == 0 && indexPath.row == 0 && countCard >= 2) d->clickBankCell();
  if (indexPath.section == 0 && indexPath.row == 1) d->clickBankCityCell();
  if (indexPath.section == 2 && indexPath.row == 0) d->clickAddressCityCell();
}

// --- Typed values.

std::optional<int64_t> KTInsuranceBuyDataSource::currentFen() const {
  // With no amount cell this parses the empty text, so the result is 0 fen rather than none.
  return parseYuanToFen(moneyCell_ ? moneyCell_->valueText() : std::string());
}

double KTInsuranceBuyDataSource::getCurrentMoney() const {
  const auto fen = currentFen();
  // Text that is not an amount reads as 0 yuan here; only currentFen tells it apart from a typed
  // 0.
  return fen ? static_cast<double>(*fen) / 100 : 0;
}

std::string KTInsuranceBuyDataSource::getPassword() const { return passwordCell_ ? passwordCell_->valueText() : ""; }

std::string KTInsuranceBuyDataSource::getAddressDetail() const {
  return addressDetailCell_ ? addressDetailCell_->valueText() : "";
}

void KTInsuranceBuyDataSource::resignKeyBoard() {
  if (moneyCell_) moneyCell_->resignInput();
  if (passwordCell_) passwordCell_->resignInput();
  if (addressDetailCell_) addressDetailCell_->resignInput();
}

// The new text is used only when it belongs to the given cell and is not empty. A field emptied
// while typing falls back to the cell's stored value.
std::string KTInsuranceBuyDataSource::textOf(const TransationInputCell* cell, const std::optional<std::string>& text,
                                             const std::shared_ptr<TransationInputCell>& which,
                                             const std::string& current) const {
  if (cell && cell == which.get() && text && !text->empty()) return *text;
  return current;
}

std::optional<int64_t> KTInsuranceBuyDataSource::amountFen(const TransationInputCell* cell,
                                                          const std::optional<std::string>& text) const {
  // The same rule as textOf, applied to the amount cell and parsed into fen.
  if (cell && cell == moneyCell_.get() && text && !text->empty()) return parseYuanToFen(*text);
  return currentFen();
}

// --- Rules.

bool KTInsuranceBuyDataSource::checkMaxAmount(const TransationInputCell* cell, const std::optional<std::string>& text) {
  // With no card there are no limits to check.
  if (!bankInfoItem) return true;
  const auto fen = amountFen(cell, text);
  // Text that is not an amount fails, so getTipString reports it as over the limit as well.
  if (!fen) return false;
  // Example: with a single limit of 5000000 fen, typing "50000.01" gives 5000001 fen and fails.
  if (auto single = limitFen(bankInfoItem->maxAmount); single && *fen > *single) return false;
  if (auto day = limitFen(bankInfoItem->maxAmountDay); day && *fen > *day) return false;
  return true;
}

bool KTInsuranceBuyDataSource::checkMinAmount(const TransationInputCell* cell, const std::optional<std::string>& text) {
  if (!bankInfoItem) return true;
  const auto fen = amountFen(cell, text);
  if (!fen) return false;
  // The product minimum is in yuan and is scaled to fen to compare with the card minimum; the
  // larger of the two applies.
  const double productMin = productItem ? productItem->productMinAmount * 100 : 0;
  const double least = std::max(bankInfoItem->minAmount, productMin);
  // The small offset keeps float error from raising the bar: a minimum that works out as
  // 1000.0000001 fen still asks for only 1000. The empty text is 0 fen and fails any positive
  // minimum.
  return static_cast<double>(*fen) >= std::ceil(least - 1e-6);
}

bool KTInsuranceBuyDataSource::checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) {
  // The rules run in this order and stop at the first failure, so only that rule's toast is shown.
  if (!checkMaxAmount(cell, text) || !checkMinAmount(cell, text)) {
    toast("请输入正确的购买金额");
    return false;
  }
  const std::string password = textOf(cell, text, passwordCell_, getPassword());
  // The length is counted in UTF-8 characters, not bytes.
  if (characters(password) < 6 || characters(password) > 20) {
    toast("请输入6-20位的支付密码");
    return false;
  }
  // Having no card at all fails here, even though both amount checks let it pass.
  if (!bankInfoItem || bankInfoItem->bankProvinceCode.empty() || bankInfoItem->bankCityCode.empty()) {
    toast("请选择开户行所在地");
    return false;
  }
  if (!address || address->province.empty() || address->city.empty()) {
    toast("请选择所在省市");
    return false;
  }
  // Written out by hand because the street cell is the multi-line type, which textOf does not
  // take; new non-empty text still comes first.
  const std::string street =
      cell && cell == addressDetailCell_.get() && text && !text->empty() ? *text : getAddressDetail();
  if (street.empty()) {
    toast("请输入正确的联系地址");
    return false;
  }
  // Province, city and street together may be at most 30 characters, so 3 + 3 + 25 = 31 is
  // rejected.
  if (characters(address->province + address->city + street) >= 31) {
    toast("联系地址包含省市最长30个汉字，请重新输入");
    return false;
  }
  return true;
}

// --- Tips.

std::string KTInsuranceBuyDataSource::getAmountTipString() const {
  // Only a limit below kNoUpperLimit gets a clause. Two clauses are joined by a Chinese comma, and
  // with neither the tip is empty. Example: 5000000 and 20000000 fen give
  // "该银行卡单笔限额50000元，单日累计限额200000元".
  if (!bankInfoItem) return "";
  std::optional<std::string> single, day;
  if (bankInfoItem->maxAmount < kNoUpperLimit) single = "该银行卡单笔限额" + yuanOf(bankInfoItem->maxAmount) + "元";
  if (bankInfoItem->maxAmountDay < kNoUpperLimit) day = "单日累计限额" + yuanOf(bankInfoItem->maxAmountDay) + "元";
  if (single && day) return *single + "，" + *day;
  return single ? *single : day.value_or("");
}

// Reads the stored amount rather than text being typed. It sets the hint view's highlight and
// title as a side effect, so each header height or view request restyles the hint.
StyledText KTInsuranceBuyDataSource::getTipString() {
  const std::string sentence = getAmountTipString();
  if (checkMaxAmount(nullptr, std::nullopt)) {
    hintView_->setHighlightTitle(false);
    hintView_->setTitleType(KTTransationHintView::kTitleNone);
    return StyledText{sentence, {}};
  }
  const std::string text = "购买金额超限，" + sentence;
  hintView_->setHighlightTitle(true);
  hintView_->setTitleType(KTTransationHintView::kTitleIcon);
  // The whole over-limit text, prefix included, is one red run whose length is measured in UTF-16
  // units.
  return StyledText{text, {{kit::TextRange{0, kit::utf16Length(text)}, kOverRed, std::nullopt}}};
}

}  // namespace kestrova
