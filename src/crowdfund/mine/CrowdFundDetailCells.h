#pragma once
// The rows of the crowdfunding rights and transaction lists: the fund lists' income and
// transaction rows with an arrow at the right edge, the amount and the state moved in beside it.
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "trading/KTItemDetailCell.h"

namespace kestrova {

class CrowdFundIncomeDetailCell : public KTIncomeDetailCell {
 public:
  CrowdFundIncomeDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CrowdFundIncomeDetailCell"; }
  void layoutSubviews() override;
  const std::shared_ptr<kit::ImageView>& indicatorView() const { return indicatorView_; }

 private:
  std::shared_ptr<kit::ImageView> indicatorView_;
};

class CrowdFundBuyDetailCell : public KTBuyDetailCell {
 public:
  CrowdFundBuyDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CrowdFundBuyDetailCell"; }
  void layoutSubviews() override;
  const std::shared_ptr<kit::ImageView>& indicatorView() const { return indicatorView_; }

 private:
  std::shared_ptr<kit::ImageView> indicatorView_;
};

}  // namespace kestrova
