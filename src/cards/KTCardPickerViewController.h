#pragma once
// The bottom panel in which a payment form picks one of its cards on a wheel. It shows the rows,
// remembers the turned-to row and reports the choice; the delegate applies it and closes the panel
// with dismissPicker().
//
// Set-up: make it once and keep it; set itemId (where there is one), bankArray and delegate;
// before each opening set recordIndex, lay the picker's view over the form's view and call
// displayPicker().

#include <memory>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "base/KTSlideUpPickerViewController.h"

namespace kestrova {

class KTBuyCardPickerDelegate {
 public:
  virtual ~KTBuyCardPickerDelegate() = default;
  // The card row chosen, or -1 for cancel. Always names a card of the picker's list, or -1.
  virtual void selectIndex(int index) = 0;
  // "完成" on the add-card row, which names no card. By default it counts as cancel; a form that
  // can bind a card here opens the binding road instead.
  virtual void selectAddCard() { selectIndex(-1); }
};

class KTCardPickerViewController : public KTSlideUpPickerViewController {
 public:
  static std::shared_ptr<KTCardPickerViewController> create();
  std::string className() const override { return "KTCardPickerViewController"; }

  static constexpr double kRowHeight = 50;

  std::weak_ptr<KTBuyCardPickerDelegate> delegate;
  // The product paid for; only decides whether the add-card row is shown.
  std::string itemId;
  std::vector<std::shared_ptr<BankInfoItem>> bankArray;
  // The highlighted row.
  int recordIndex = 0;

  // True when a row for adding a card follows the cards: the product is a loaded bank or
  // insurance product.
  bool hasAddCardRow() const;
  // The card of a reported row, or none when the row names no card.
  std::shared_ptr<BankInfoItem> cardAtIndex(int index) const;

  void clickCancel() override;
  void clickDone() override;

  // --- Wheel.
  int numberOfComponents(kit::PickerView&) override { return 1; }
  int numberOfRows(kit::PickerView& picker, int component) override;
  std::shared_ptr<kit::View> viewForRow(kit::PickerView& picker, int row, int component) override;
  std::optional<double> rowHeightForComponent(kit::PickerView&, int) override { return kRowHeight; }
  void didSelectRow(kit::PickerView& picker, int row, int component) override;

 protected:
  // Every opening starts from the caller's row, not the one last turned to.
  void willDisplayPicker() override;
  void didDisplayPicker() override;
};

}  // namespace kestrova
