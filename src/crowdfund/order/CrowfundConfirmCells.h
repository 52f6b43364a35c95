/*
 * Declares the order-form cells and the callback interface the share stepper reports through.
 * Description heights come from a static method, so a table can size a row before any cell exists.
 * The title and value row stores a hairline mask that has no effect until drawSeprator or
 * updateView applies it. The stepper exposes count and maxCount for its owner to set, and
 * normalizes them inside the cell.
 */
#pragma once
// The rows of the order form: the package description, the share stepper, and the title and value
// rows of the amount section with their hairlines.

#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"

namespace kestrova {

class CrowfundConfirmCountCell;

// Receives every accepted count change from the stepper, and the cell whose field began editing.
class ConfirmCountCellDelegate {
 public:
  virtual ~ConfirmCountCellDelegate() = default;
  virtual void changeCount(int32_t count) = 0;
  virtual void beginInputByCell(kit::TableViewCell& cell) = 0;
};

class CrowfundConfirmElementCell : public kit::TableViewCell {
 public:
  explicit CrowfundConfirmElementCell(const std::string& reuseIdentifier = "CrowfundConfirmElementCell");
  std::string className() const override { return "CrowfundConfirmElementCell"; }
  void updateView(const std::string& desc);
  // The row height of a description: its lines measured one by one, plus the margins.
  static double heightForDesc(const std::string& desc, double screenWidth);
  const std::shared_ptr<kit::Label>& descLabel() const { return descLabel_; }

 private:
  std::shared_ptr<kit::Label> descLabel_;
  std::shared_ptr<kit::View> topLine_, bottomLine_;
};

// The amount rows' hairline mask: applied in the order 1, 2, 4, 8, a later bit winning.
enum ConfirmSeprator : unsigned {
  kConfirmTopHidden = 1,
  kConfirmTopShown = 2,
  kConfirmBottomInset = 4,
  kConfirmBottomFull = 8,
};

class CrowfundConfirmDetailCell : public kit::TableViewCell {
 public:
  explicit CrowfundConfirmDetailCell(const std::string& reuseIdentifier = "CrowfundConfirmDetailCell");
  std::string className() const override { return "CrowfundConfirmDetailCell"; }
  unsigned sepratorState() const { return sepratorState_; }
  // Only stores the mask; nothing is redrawn until drawSeprator or updateView runs.
  void setSepratorState(unsigned state) { sepratorState_ = state; }
  void updateView();
  void drawSeprator();
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::View>& topLineView() const { return topLineView_; }
  const std::shared_ptr<kit::View>& bottomLineView() const { return bottomLineView_; }

 private:
  unsigned sepratorState_ = 0;
  std::shared_ptr<kit::Label> titleLabel_, valueLabel_;
  std::shared_ptr<kit::View> topLineView_, bottomLineView_;
};

// Also serves as its own field's text delegate, so it must be owned by a shared_ptr before
// updateView wires that up.
class CrowfundConfirmCountCell : public kit::TableViewCell, public kit::TextFieldDelegate {
 public:
  // Both the fallback limit and the upper bound of a usable maxCount.
  static constexpr int32_t kLargestCount = 99999;

  explicit CrowfundConfirmCountCell(const std::string& reuseIdentifier = "CrowfundConfirmCountCell");
  std::string className() const override { return "CrowfundConfirmCountCell"; }

  // The shown count. updateView raises values below 1 to 1, and the buttons and field keep it
  // between 1 and limit().
  int32_t count = 1;
  // Below 1 or above 99998 counts as no usable limit, and limit() falls back to kLargestCount.
  int32_t maxCount = 0;
  // Prefix of the toast shown when a change would pass the limit.
  std::string maxTipStr;
  // Held weakly; changes made after the delegate is gone are not reported.
  std::weak_ptr<ConfirmCountCellDelegate> delegate;

  void setTitle(const std::string& title);
  void updateView();
  // The limit the stepper holds to: 99999 when the package gives none usable.
  int32_t limit() const;
  std::string limitMessage() const;
  void clickDecreaseButton();
  void clickIncreaseButton();
  void hideKeyBoard();

  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;

  const std::shared_ptr<kit::TextField>& countField() const { return countField_; }
  const std::shared_ptr<kit::Button>& decreaseButton() const { return decreaseButton_; }
  const std::shared_ptr<kit::Button>& increaseButton() const { return increaseButton_; }

 private:
  void build();
  void changed();
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::TextField> countField_;
  std::shared_ptr<kit::Button> decreaseButton_, increaseButton_;
  std::shared_ptr<kit::View> stepperBack_, bottomLine_;
};

}  // namespace kestrova
