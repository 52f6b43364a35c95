#pragma once
// One package of a held project on its detail page: the share price, the name, how many backed it,
// the shares in all and left, the brief, and the "制片人权益章" link. A package that cannot be bought
// shows why instead of the shares left, greyed.
#include <functional>
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class MyCrowFundPackageCell : public kit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MyCrowFundPackageCell";
  explicit MyCrowFundPackageCell();
  ~MyCrowFundPackageCell() override;
  std::string className() const override { return "MyCrowFundPackageCell"; }

  // The row height for a package at the screen's width.
  static double heightForPackage(const CrowdFundPackage& package, double screenWidth);
  // Why the package cannot be bought now, or "" when it can.
  static std::string stateText(const CrowdFundPackage& package);

  void update(const CrowdFundPackage& package);
  // The badge link was tapped.
  std::function<void()> onMore;

  const std::shared_ptr<kit::Button>& moreButton() const { return moreButton_; }

 private:
  std::shared_ptr<kit::View> card_;
  std::shared_ptr<kit::Label> priceLabel_, unitLabel_, nameLabel_, supportLabel_, totalLabel_, remainLabel_,
      briefLabel_, moreLabel_;
  std::shared_ptr<kit::View> line_;
  std::shared_ptr<kit::Button> moreButton_;
  kit::Control::ActionId moreAction_ = 0;
};

}  // namespace kestrova
