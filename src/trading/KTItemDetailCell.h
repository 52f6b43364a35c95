#pragma once
// The rows of the transaction and income lists: the common base (the last-row flag and the line
// colour), a transaction row (buy or sell, amount, date, status) and an income row (amount, day,
// channel). In a one-holding list (kind 0) the texts start 15 points in; in an all-holdings list
// (kind 1) they line up with the section header's title, 52 points in.
#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class KTItemDetailCell : public kit::TableViewCell {
 public:
  explicit KTItemDetailCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                            std::string reuseIdentifier = "");

  bool isLast = false;
  const kit::Color& lineColor() const { return lineColor_; }
  virtual void setLineColor(const kit::Color& color) { lineColor_ = color; }

 private:
  kit::Color lineColor_ = kit::Color::white(230 / 255.0);
};

// The placement both list rows share.
class KTDetailRowCell : public KTItemDetailCell {
 public:
  static constexpr double kWideMargin = 52;
  static constexpr double kNarrowMargin = 15;

  KTDetailRowCell(kit::TableViewCellStyle style, std::string reuseIdentifier, const std::string& fixedTitle);

  const std::string& textTitle() const { return titleLabel_->text(); }
  void setTextTitle(const std::string& text) { titleLabel_->setText(text); }
  const std::string& textIncome() const { return amountLabel_->text(); }
  const std::string& textDate() const { return dateLabel_->text(); }
  void setTextDate(const std::string& text) { dateLabel_->setText(text); }
  const std::string& textStatus() const { return statusLabel_->text(); }
  void setTextStatus(const std::string& text) { statusLabel_->setText(text); }
  void setLineColor(const kit::Color& color) override;
  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void layoutSubviews() override;

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& amountLabel() const { return amountLabel_; }
  const std::shared_ptr<kit::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::View>& lineView() const { return lineView_; }

 protected:
  // The amount with every character but the last (the unit) in `color`.
  void showAmount(const std::string& text, const kit::Color& color);
  // 1: all-holdings list.
  virtual unsigned kind() const = 0;

  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> amountLabel_;
  std::shared_ptr<kit::Label> dateLabel_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::View> lineView_;
};

class KTBuyDetailCell : public KTDetailRowCell {
 public:
  explicit KTBuyDetailCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                           std::string reuseIdentifier = "");

  // 1 buy, 2 sell (titles the row); set it before the amount, which it colours.
  int32_t type() const { return type_; }
  void setType(int32_t type);
  void setTextIncome(const std::string& text);
  unsigned cellType() const { return cellType_; }
  void setCellType(unsigned type) { cellType_ = type; }

 protected:
  unsigned kind() const override { return cellType_; }

 private:
  int32_t type_ = 0;
  unsigned cellType_ = 0;
};

class KTIncomeDetailCell : public KTDetailRowCell {
 public:
  explicit KTIncomeDetailCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                              std::string reuseIdentifier = "");

  void setTextIncome(const std::string& text);
  // The channel and the status share the status line: the one set last shows.
  const std::string& textChannel() const { return statusLabel_->text(); }
  void setTextChannel(const std::string& text) { statusLabel_->setText(text); }
  unsigned type() const { return type_; }
  void setType(unsigned type) { type_ = type; }

 protected:
  unsigned kind() const override { return type_; }

 private:
  unsigned type_ = 0;
};

}  // namespace kestrova
