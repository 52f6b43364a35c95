#pragma once
// The yield calculator at the foot of the product detail screen: an amount in yuan and a number
// of days; every accepted key shows the fund's expected income at its seven-day yield and, for
// comparison, a bank current deposit's at 0.35 % a year. Amounts are read strictly into whole fen.
// A fund without a yield above zero shows "--" instead of a number.
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTDCalculateViewController : public kit::ViewController,
                                   public kit::TextFieldDelegate,
                                   public kit::GestureRecognizerDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr double kBankRate = 0.35;
  static constexpr size_t kMoneyLength = 8;
  static constexpr size_t kTimeLength = 5;
  static constexpr const char* kDefaultMoney = "10000";
  static constexpr const char* kDefaultTime = "365";

  static std::shared_ptr<KTDCalculateViewController> create(const kit::Rect& frame, double rate);
  std::string className() const override { return "KTDCalculateViewController"; }
  void loadView() override;

  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  // Shows both incomes for the days and amount texts.
  void calculateProfitWithTime(const std::string& days, const std::string& money);
  void hideKeyBoard();
  // A touch in an input box starts editing its field instead of the host's tap.
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;

  void setTextFieldBeginEdit(std::function<void()> callback) { textFieldBeginEdit_ = std::move(callback); }
  // Editing has ended however it ended (a tap elsewhere, a screen laid over this one), not only
  // moved from one box to the other.
  void setTextFieldEndEdit(std::function<void()> callback) { textFieldEndEdit_ = std::move(callback); }
  double rate() const { return rate_; }
  const std::shared_ptr<kit::TextField>& moneyTextField() const { return moneyTextField_; }
  const std::shared_ptr<kit::TextField>& timeTextField() const { return timeTextField_; }
  const std::shared_ptr<kit::Label>& fundValueLabel() const { return fundValueLabel_; }
  const std::shared_ptr<kit::Label>& bankValueLabel() const { return bankValueLabel_; }
  const std::shared_ptr<kit::View>& moneyBox() const { return moneyBox_; }
  const std::shared_ptr<kit::View>& timeBox() const { return timeBox_; }
  bool moneyBoxHighlighted() const { return moneyHighlighted_; }
  bool timeBoxHighlighted() const { return timeHighlighted_; }

 private:
  void initView();
  void setHighlighted(bool money, bool time);
  void fitFundValue();

  kit::Rect frame_;
  double rate_ = 0;
  std::function<void()> textFieldBeginEdit_;
  std::function<void()> textFieldEndEdit_;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<kit::TextField> moneyTextField_, timeTextField_;
  std::shared_ptr<kit::View> moneyBox_, timeBox_;
  std::shared_ptr<kit::Label> fundValueLabel_, bankValueLabel_;
  bool moneyHighlighted_ = false, timeHighlighted_ = false;
};

}  // namespace kestrova
