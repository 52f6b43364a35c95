#include "trading/FundOrderScreensHelper.h"

#include "app/UserCenterController.h"
#include "products/KTHomeViewController.h"
#include "trading/KTBuyViewController.h"

namespace kestrova {

void installFundOrderScreens(UserCenterController&) {
  homeEntries().buyProduct = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    if (!product) return nullptr;
    return KTBuyViewController::create(product->itemId, product->productName);
  };
}

}  // namespace kestrova
