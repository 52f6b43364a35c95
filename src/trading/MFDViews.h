#pragma once
// The parts of the holding detail screen: a figure row (accumulated income or held amount), the
// two yields under them, and the bar with "收钱" (sell) and "继续投钱" (buy more).
#include <functional>
#include <memory>

#include "api/AccountRecords.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {

class MFDFundCell : public kit::View {
 public:
  // type 0: accumulated income; 1: held amount, placed below the first row.
  MFDFundCell(const kit::Rect& frame, unsigned type, const AccountItemAsset& holding);

  // The figure of a newer copy of the holding, set at once.
  void updateView(const AccountItemAsset& holding);
  // The figure's text for a holding ("--" when there is none to show).
  static std::string valueText(unsigned type, const AccountItemAsset& holding);
  void clickProfitButton();
  void clickAssetButton();

  unsigned type() const { return type_; }
  const std::shared_ptr<NumberJumpLabel>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  std::function<void()> clickAsset;
  std::function<void()> clickProfit;

 private:
  unsigned type_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<NumberJumpLabel> valueLabel_;
};

class MFDFundFooterView : public kit::View {
 public:
  MFDFundFooterView(const kit::Rect& frame, const AccountItemAsset& holding);
  void clickRateSeven();
  void clickRateTen();

  const std::shared_ptr<kit::Label>& sevenTitleLabel() const { return sevenTitle_; }
  const std::shared_ptr<kit::Label>& sevenValueLabel() const { return sevenValue_; }
  const std::shared_ptr<kit::Label>& tenValueLabel() const { return tenValue_; }
  std::function<void()> clickSevenRate;
  std::function<void()> clickTenRate;

 private:
  std::shared_ptr<kit::Label> sevenTitle_, sevenValue_, tenTitle_, tenValue_;
};

class MFDButtonFooterView : public kit::View {
 public:
  explicit MFDButtonFooterView(const kit::Rect& frame);
  void clickSellButton();
  void clickBuyButton();

  const std::shared_ptr<kit::Button>& sellButton() const { return sellButton_; }
  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }
  std::function<void()> clickSell;
  std::function<void()> clickBuy;

 private:
  std::shared_ptr<kit::Button> sellButton_;
  std::shared_ptr<kit::Button> buyButton_;
};

}  // namespace kestrova
