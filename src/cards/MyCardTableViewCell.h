#pragma once
// A card or bank row: the bank's logo, its name, the card number (when there is one), a check mark,
// and the top and bottom lines its position in the list asks for.

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {

class MyCardTableViewCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MyCardTableViewCell";
  static constexpr double kHeight = 44;
  explicit MyCardTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "MyCardTableViewCell"; }

  std::string bankName;
  std::string bankCode;
  std::string cardNum;
  // 1 or 2 (first row) for the top line, 4 or 8 (last row) for the bottom line.
  unsigned sepratorState = 0;

  void updateCell();
  void drawSeprator();
  void setSelectCell(bool selected);
  bool selectCell() const { return !checkView_->isHidden(); }

  const std::shared_ptr<kit::Label>& bankNameLabel() const { return bankNameLabel_; }
  const std::shared_ptr<kit::Label>& cardNumLabel() const { return cardNumLabel_; }

  // The flags of a row in a list of `count` rows.
  static unsigned sepratorStateFor(int row, int count);

 private:
  std::shared_ptr<kit::ImageView> logoView_;
  std::shared_ptr<kit::Label> bankNameLabel_;
  std::shared_ptr<kit::Label> cardNumLabel_;
  std::shared_ptr<kit::ImageView> checkView_;
  std::shared_ptr<kit::View> topLine_;
  std::shared_ptr<kit::View> bottomLine_;
  RemoteImageLoader logoLoader_;
};

}  // namespace kestrova
