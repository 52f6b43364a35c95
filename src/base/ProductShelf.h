#pragma once
// A centre screen that shows the products on tabs: the side menu's shortcuts ("我要赚钱" on my
// finance and my projects) switch it to a tab without knowing which screen it is.

namespace kestrova {

class ProductShelf {
 public:
  virtual ~ProductShelf() = default;
  virtual void showFinanceProducts() = 0;
  virtual void showCrowdFundProducts() = 0;
};

}  // namespace kestrova
