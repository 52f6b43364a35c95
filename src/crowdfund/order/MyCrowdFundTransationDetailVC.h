#pragma once
// "交易详情": the read-only detail of one crowdfunding order. It loads the order by its id and
// shows, on one scrolling page, a status header, the amount and order facts, the contact and the
// delivery address kept with the order where the package needs them, and the service line.
// The confirmation of an unpaid order (KTCrowfundConfirmBuyVC) builds on it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "base/BaseViewController.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "ui/RetryView.h"

namespace kestrova {

class MyCrowdFundTransationDetailVC : public BaseViewController, public RetryViewDelegate {
 public:
  std::string className() const override { return "MyCrowdFundTransationDetailVC"; }

  const std::string& orderId() const { return orderId_; }
  void setOrderId(std::string id) { orderId_ = std::move(id); }
  const std::shared_ptr<OrderModel>& order() const { return order_; }
  void setOrder(std::shared_ptr<OrderModel> order) { order_ = std::move(order); }

  void viewDidLoad() override;
  virtual void handleResultData(std::shared_ptr<OrderModel> order, const std::optional<kit::Error>& error);
  virtual void initData();
  void didClickToResty(RetryView& retryView) override;
  void showBonusWebView();

  // "%d 分钟" from a minute on, else "%d 秒".
  static std::string remainTimeText(int32_t seconds);

  // What the page shows.
  const std::string& status() const { return status_; }
  const std::vector<std::string>& orderTitleArray() const { return orderTitleArray_; }
  const std::vector<std::string>& orderValueArray() const { return orderValueArray_; }
  const std::vector<std::string>& amountValueArray() const { return amountValueArray_; }
  int highlightedOrderRow() const { return highlightedOrderRow_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }

 protected:
  std::shared_ptr<MyCrowdFundTransationDetailVC> self() {
    return std::static_pointer_cast<MyCrowdFundTransationDetailVC>(shared_from_this());
  }
  void loadOrder(const std::string& id);
  // Builds the page afresh from the display values and the held order.
  void initSubviews();
  virtual std::string stateImage();
  virtual void initUserInfoView();
  virtual void initPhoneView();
  // Page parts for the sections.
  void addSection(const std::shared_ptr<kit::View>& section);
  void addSeparator();
  std::shared_ptr<kit::Label> titleLabel(const kit::Rect& frame, const std::string& text);
  std::shared_ptr<kit::Label> valueLabel(const kit::Rect& frame, const std::string& text);
  void showProgress();
  void hideProgress();

  std::string orderId_;
  std::shared_ptr<OrderModel> order_;
  std::string status_, statusDesc_, packageDesc_;
  std::vector<std::string> orderTitleArray_, orderValueArray_, amountTitleArray_, amountValueArray_;
  int highlightedOrderRow_ = -1;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  double bottom_ = 0;
};

}  // namespace kestrova
