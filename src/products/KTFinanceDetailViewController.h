#pragma once
// The detail screen of one product, laid over the home screen (not pushed). It grows out of the
// tapped row: the header slides to the top while the content unfolds below it, and a buy footer
// slides in from the bottom. It shows the product header, the two yield panels, the fund facts and
// the yield calculator. Every way out (close, a yield screen, buy) goes to its delegate.
//
// Subclasses (the insurance detail) replace initScrollView, doneAnimation, intoBuyVC and
// didClickToResty, and send the two insurance operations of the delegate.
#include <functional>
#include <memory>
#include <string>

#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "products/KTDCalculateViewController.h"
#include "products/KTDFundDetailViewController.h"
#include "products/KTDRateChartViewController.h"
#include "ui/KTDFooterView.h"
#include "ui/RemoteImageLoader.h"
#include "ui/RetryView.h"

namespace kestrova {

class KTFinanceDetailDelegate {
 public:
  virtual ~KTFinanceDetailDelegate() = default;
  // The screen has closed and removed its view.
  virtual void backAction() = 0;
  virtual void sevenRateAction() = 0;
  virtual void tenRateAction() = 0;
  // True when the screen has opened, false when it starts closing.
  virtual void hideHomeNavAction(bool hide) = 0;
  virtual void buyProductAction() = 0;
  virtual void insuranceIntroAction(const std::string& url, const std::string& title) = 0;
  virtual void buyInsuranceAction() = 0;
};

// The type text of the fact table.
std::string productTypeText(const ProductItem& product);

class KTFinanceDetailViewController : public BaseViewController,
                                      public kit::ScrollViewDelegate,
                                      public kit::GestureRecognizerDelegate,
                                      public KTRateChartDelegate,
                                      public RetryViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr double kHeaderHeight = 68;
  static constexpr double kFooterHeight = 65;
  static constexpr double kAnimation = 0.3;
  static constexpr double kContentHeight = 1075;

  std::string className() const override { return "KTFinanceDetailViewController"; }

  void setDelegate(std::weak_ptr<KTFinanceDetailDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<KTFinanceDetailDelegate> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<ProductItem>& productItem() const { return productItem_; }
  void setProductItem(std::shared_ptr<ProductItem> item) { productItem_ = std::move(item); }
  const kit::Rect& startFrame() const { return startFrame_; }
  // Keeps x, y and width; the height is always the header's.
  void setStartFrame(const kit::Rect& frame);

  void viewDidLoad() override;
  void resetViewFrame();
  void initContentView();
  void initHeaderView();
  virtual void initScrollView();
  void initButtonFooter();
  void initCoverView();
  void backAction() override;
  virtual void intoBuyVC();
  virtual void doneAnimation() {}
  void didClickToResty(RetryView& retryView) override;
  void hideKeyBoard();

  void startAnimation();
  void endAnimationCompletion(std::function<void()> completion);
  void footerDisplayAnimation();
  void footerHideAnimation();

  void clickRateSevenChart() override;
  void clickRateTenChart() override;
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

  const std::shared_ptr<kit::View>& headerView() const { return headerView_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<RetryView>& retryView() const { return retryView_; }
  const std::shared_ptr<KTDRateChartViewController>& rateChartVC() const { return rateChartVC_; }
  const std::shared_ptr<KTDRateChartViewController>& rateBarVC() const { return rateBarVC_; }
  const std::shared_ptr<KTDFundDetailViewController>& fundDetailVC() const { return fundDetailVC_; }
  const std::shared_ptr<KTDCalculateViewController>& calculateProfitVC() const { return calculateProfitVC_; }
  const std::shared_ptr<KTDFooterView>& footer() const { return footer_; }
  bool displayFooter() const { return displayFooter_; }

 protected:
  std::shared_ptr<KTFinanceDetailViewController> self() {
    return std::static_pointer_cast<KTFinanceDetailViewController>(shared_from_this());
  }
  double contentHeight() const { return contentView_ ? contentView_->frame().size.height : 0; }
  double contentWidth() const { return contentView_ ? contentView_->frame().size.width : 0; }
  void moveScrollViewTo(double y, double duration);

  std::weak_ptr<KTFinanceDetailDelegate> delegate_;
  std::shared_ptr<ProductItem> productItem_;
  kit::Rect startFrame_;
  std::shared_ptr<kit::View> headerView_;
  std::shared_ptr<kit::ImageView> thumbnailView_;
  RemoteImageLoader thumbnailLoader_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<KTDRateChartViewController> rateChartVC_;
  std::shared_ptr<KTDRateChartViewController> rateBarVC_;
  std::shared_ptr<KTDFundDetailViewController> fundDetailVC_;
  std::shared_ptr<KTDCalculateViewController> calculateProfitVC_;
  std::shared_ptr<KTDFooterView> footer_;
  bool displayFooter_ = false;
};

}  // namespace kestrova
