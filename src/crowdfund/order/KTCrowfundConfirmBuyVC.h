#pragma once
// The confirmation of an order awaiting payment: the order's detail page with the time left to
// pay, where the buyer supplies the contact and the delivery address the package needs (the saved
// default address is filled in), before the order is updated on the server and paid. An order
// found in another state than the one it was opened for falls back to the plain detail page.

#include <memory>
#include <string>

#include "addresses/AddContactsController.h"
#include "addresses/EditAddressController.h"
#include "addresses/SelectAddressController.h"
#include "api/AddressRecords.h"
#include "cards/AccountAndCardManager.h"
#include "crowdfund/order/MyCrowdFundTransationDetailVC.h"
#include "kit/dispatch/DelayedCall.h"
#include "kit/ui/Button.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class KTCrowfundConfirmBuyVC : public MyCrowdFundTransationDetailVC,
                               public SelectAddressDelegate,
                               public EditAddressDelegate,
                               public AddContactsDelegate,
                               public AccountAndCardManagerDelegate {
 public:
  std::string className() const override { return "KTCrowfundConfirmBuyVC"; }

  unsigned originStatus() const { return originStatus_; }
  void setOriginStatus(unsigned status) { originStatus_ = status; }
  const std::shared_ptr<AddressList>& addressArray() const { return addressArray_; }
  const std::shared_ptr<kit::Button>& payButton() const { return payButton_; }

  void viewDidLoad() override;
  void handleResultData(std::shared_ptr<OrderModel> order, const std::optional<kit::Error>& error) override;
  void initData() override;
  void backAction() override;
  void didClickToResty(RetryView& retryView) override;

  void loadUserInfo();
  void clickContact();
  void clickAddress();
  // The checks before payment; shows the first failing message.
  bool validConfirmButton();
  void clickConfirmButton();

  void didAddUserContacts(const std::shared_ptr<ContactsModel>& contacts) override;
  void didFinishAddNewAddress(const std::shared_ptr<AddressModel>& address) override;
  void didSelectAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishSelectAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishEditAddress(const std::shared_ptr<AddressModel>& address) override;
  void successBindCard() override;

  // The leave warning's time: "%d分钟", "%d秒", or none once the time is up.
  static std::optional<std::string> leaveTimeText(int32_t seconds);

 protected:
  bool confirmationMode() const { return order_ && order_->status == originStatus_; }
  void initUserInfoView() override;
  void initPhoneView() override;
  std::shared_ptr<kit::View> getContactView();
  std::shared_ptr<kit::View> getAddressView(double top);
  void tipError(const kit::Error& error);
  void rebuild();

 private:
  std::shared_ptr<KTCrowfundConfirmBuyVC> me() {
    return std::static_pointer_cast<KTCrowfundConfirmBuyVC>(shared_from_this());
  }
  // Refreshes the account under a window-wide overlay, then `next` (which hides the overlay) when
  // it has a usable card; the gate otherwise.
  void withUsableCard(
      std::function<void(KTCrowfundConfirmBuyVC&, std::shared_ptr<kit::ProgressOverlay>)> next);
  void startGate();

  unsigned originStatus_ = 1;
  std::shared_ptr<AddressList> addressArray_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
  std::shared_ptr<kit::Button> payButton_;
  // "选择成功" after an address was added in the editor, once the editor's own toast is over.
  kit::DelayedCall chosenToast_;
  // "确认支付" updates the order once until its answer (the card check included).
  kit::TapGuard confirmGuard_;
};

}  // namespace kestrova
