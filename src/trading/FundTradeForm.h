#pragma once
// The frame of the fund buy and sell forms. A form is a grouped table under the bar with a header
// gap, a red button in its footer, a help page behind the bar's right button, and a table that
// moves up while the keyboard would cover the field being typed in. The forms that place an order
// (buy, and the sale's second step) also share the card picker, the result screen that shows the
// order as processing at once and then its outcome, and the data sources share their hint header,
// row heights and the payment password row.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "api/TradingRecords.h"
#include "api/TradingRequests.h"
#include "base/BaseViewController.h"
#include "cards/KTCardPickerViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "trading/KTTransationResultViewController.h"
#include "trading/TransationManager.h"
#include "ui/KTTransationHintView.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"

namespace kestrova {

// The outcome of a fund order as the result screen shows it: none when the outcome is an alert
// on the form (the pay or sell request itself failed).
struct FundOrderOutcome {
  bool alert = false;
  std::string alertTitle;
  std::string alertMessage;
  std::optional<int32_t> state;  // the result screen's state
  std::string status;
  std::string statusDesc;
};
// `successState` is the state of a success: 0 after a buy, 3 after a sell.
FundOrderOutcome fundOrderOutcome(const std::optional<kit::Error>& error, int32_t successState);

// The result screen's time line: the state query's receive time as "yyyy-MM-dd HH:mm", or now.
std::string fundOrderTime(const KestrovaTransactionStateRequest* request);

class FundTradeFormDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  std::weak_ptr<TransationInputDelegate> inputDelegate;
  std::shared_ptr<TipsItem> tipsItem;
  std::string itemId;
  int countCard = 0;

  virtual void resignKeyBoard() = 0;

  // The first row: the card (or channel) of the order.
  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }

  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForFooter(kit::TableView&, int) override { return 0; }
  void scrollViewWillBeginDragging(kit::ScrollView&) override { resignKeyBoard(); }

 protected:
  static std::shared_ptr<KTTransationHintView> makeHintView();
  // A cell that shows no selection.
  template <class Cell>
  static std::shared_ptr<Cell> makeCell() {
    auto cell = std::make_shared<Cell>();
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    return cell;
  }
  // A hint header is 15 high when it has nothing to say.
  static double hintHeight(double height) { return height > 0 ? height : 15; }
  // The plain 15-point gap over the first section.
  static std::shared_ptr<kit::View> gapHeader(kit::TableView& tableView);
  static std::shared_ptr<kit::View> sizedHint(const std::shared_ptr<KTTransationHintView>& hint,
                                              double height);
  // The payment password row (6 to 20 characters, hidden as typed).
  void configurePasswordCell(TransationInputCell& cell, int separators) const;

  std::shared_ptr<TransationDisplayCell> cardCell_ = makeCell<TransationDisplayCell>();
};

// A form with one hint, over its second section (the first has a plain gap).
class FundTipFormDataSource : public FundTradeFormDataSource {
 public:
  // The hint over the second section.
  virtual std::string getTipString() const = 0;

  const std::shared_ptr<KTTransationHintView>& hintView() const { return hintView_; }

  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;

 protected:
  std::shared_ptr<KTTransationHintView> hintView_ = makeHintView();
};

class FundTradeFormViewController : public BaseViewController, public TransationInputDelegate {
 public:
  std::string itemId;

  void beginInputByCell(TransationInputCell& cell) override;
  // The help page behind the bar's right button.
  void clickRight();

 protected:
  struct FormLayout {
    std::string helpTitle;
    std::string helpPage;  // under "/helpcenter/", before the product's id
    double headerHeight = 40;
    std::string buttonTitle;
  };
  // Builds the form on `source`; `onTap` runs on the button, which starts disabled.
  void buildForm(const FormLayout& layout, const std::shared_ptr<FundTradeFormDataSource>& source,
                 std::function<void()> onTap);
  // Loads the product's tips (none after an error) into tipsItem_, then runs `then` with the
  // progress shown.
  void loadTips(std::function<void()> then);
  void moveTable(double overlap);

  template <class Picker>
  void showPicker(Picker& picker) {
    picker.view()->setFrame(view()->bounds());
    view()->addSubview(picker.view());
    picker.displayPicker();
    setNavBarCanDrag(false);
  }
  template <class Picker>
  void closePicker(Picker& picker) {
    std::weak_ptr<FundTradeFormViewController> weak =
        std::static_pointer_cast<FundTradeFormViewController>(shared_from_this());
    std::weak_ptr<kit::View> pickerView = picker.view();
    picker.dismissPicker([weak, pickerView] {
      if (auto v = pickerView.lock()) v->removeFromSuperview();
      if (auto s = weak.lock()) s->setNavBarCanDrag(true);
    });
  }

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Button> formButton_;
  std::shared_ptr<TipsItem> tipsItem_;

 private:
  void keyboardWillShow(const kit::Notification& notification);

  FormLayout layout_;
  double bottom_ = 0;
};

// A form that places an order with a card: buying, and the sale's second step.
class FundOrderFormViewController : public FundTradeFormViewController,
                                    public KTBuyCardPickerDelegate,
                                    public TransationResultDelegate {
 public:
  void selectIndex(int index) override;
  // The pay or sell request was accepted: the result screen shows the order as processing meanwhile.
  void orderAccepted();
  void dealResult(const std::optional<kit::Error>& error,
                  std::shared_ptr<KestrovaTransactionStateRequest> request);

  const std::shared_ptr<BankInfoItem>& defaultBankInfo() const { return defaultBankInfo_; }
  const std::shared_ptr<KTCardPickerViewController>& cardPicker() const { return cardPicker_; }

 protected:
  // What the form shows after the chosen card changed, and whether it may be sent.
  virtual void showChosenCard() = 0;
  virtual bool formComplete() const = 0;
  // The result screen's state after a success, and what it shows then.
  virtual int32_t successState() const = 0;
  virtual void fillSuccess(KTTransationResultViewController& result,
                           const KestrovaTransactionStateRequest* request) = 0;
  // The statistics event of a settled success, logged whether or not the form is still there.
  virtual std::string successEvent() const = 0;

  void openCardPicker(FundTradeFormDataSource& source);
  struct OrderBlocks {
    TransationManager::OrderStateBlock outcome;
    TransationManager::OrderAcceptedBlock accepted;
  };
  // Shows the progress and forgets an earlier result screen; the callbacks of the order about to
  // be sent: its outcome (progress hidden) and its acceptance. None when an order of this form is
  // still out: the tap that asked does nothing.
  std::optional<OrderBlocks> startOrder();
  // Where this form stands in the navigation stack.
  std::optional<size_t> stackIndex() const;

  std::vector<std::shared_ptr<BankInfoItem>> bankArray_;
  std::shared_ptr<BankInfoItem> defaultBankInfo_;

 private:
  // A result screen about this form's product that comes back to this form.
  std::shared_ptr<KTTransationResultViewController> newResultScreen();

  std::shared_ptr<KTCardPickerViewController> cardPicker_;
  int pickerIndex_ = 0;
  std::weak_ptr<KTTransationResultViewController> resultScreen_;
  kit::TapGuard orderGuard_;
};

}  // namespace kestrova
