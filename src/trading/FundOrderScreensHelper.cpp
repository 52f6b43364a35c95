/*
 * Installs two things at start-up: the home buy entry, which opens the buy screen for a product,
 * and the factory the result screen uses for its ID-card upload. The upload reports its end back
 * through a one-shot callback.
 */
#include "trading/FundOrderScreensHelper.h"

#include "account/UploadCardViewController.h"
#include "app/UserCenterController.h"
#include "products/KTHomeViewController.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTTransationResultViewController.h"

namespace kestrova {

namespace {

// The ID-card upload opened from a purchase's result: however the customer leaves it, the
// result screen learns that the upload step is over.
class ResultUploadCardViewController : public UploadCardViewController, public UploadCardDelegate {
 public:
  explicit ResultUploadCardViewController(std::function<void()> finished) : finished_(std::move(finished)) {}
  void successUploadCard() override { finish(); }
  void cancelUploadCard() override { finish(); }

 private:
  void finish() {
    // std::exchange empties the callback before calling it. So success followed by cancel, or
    // either one twice, reports the end only once.
    if (auto finished = std::exchange(finished_, nullptr)) finished();
  }
  std::function<void()> finished_;
};

}  // namespace

void installFundOrderScreens(UserCenterController&) {
  homeEntries().buyProduct = [](std::shared_ptr<ProductItem> product) -> std::shared_ptr<kit::ViewController> {
    if (!product) return nullptr;
    return KTBuyViewController::create(product->itemId, product->productName);
  };
  KTTransationResultViewController::setUploadScreenFactory(
      [](std::function<void()> finished) -> std::shared_ptr<kit::ViewController> {
        auto upload = std::make_shared<ResultUploadCardViewController>(std::move(finished));
        // The upload screen is its own delegate, so both its success and its cancel reach finish.
        upload->setDelegate(std::static_pointer_cast<UploadCardDelegate>(upload));
        return upload;
      });
}

}  // namespace kestrova
