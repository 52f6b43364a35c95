#pragma once
// Load-more footer placed below a table's last row. The owning screen forwards its scroll events;
// pulling the content up more than 65 points past its end while dragging asks for the next page.
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace kestrova {

class TOVRefreshTableFooterView;

class TOVRefreshTableFooterDelegate {
 public:
  virtual ~TOVRefreshTableFooterDelegate() = default;
  virtual void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView& footer) = 0;
  // Not answering counts as not loading.
  virtual bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView& /*footer*/) {
    return false;
  }
  virtual void tovRefreshTableFooterClick(TOVRefreshTableFooterView& /*footer*/) {}
};

class TOVRefreshTableFooterView : public kit::View {
 public:
  // How far past the content's end a pull must go, and the bottom inset kept while loading.
  static constexpr double kTriggerDistance = 65;

  explicit TOVRefreshTableFooterView(const kit::Rect& frame);
  ~TOVRefreshTableFooterView() override;

  void setState(int state);
  int state() const { return state_; }

  void tovRefreshScrollViewDidScroll(kit::ScrollView& scrollView);
  void tovRefreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView, int state,
                                                        bool scrollResetAnimation = true);
  void clickButton();

  std::shared_ptr<TOVRefreshTableFooterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TOVRefreshTableFooterDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isPullToGetMore() const { return isPullToGetMore_; }
  void setIsPullToGetMore(bool on) { isPullToGetMore_ = on; }
  bool canClickFooter() const { return canClickFooter_; }
  void setCanClickFooter(bool on) { canClickFooter_ = on; }
  const std::string& customString() const { return customString_; }
  void setCustomString(std::string text) { customString_ = std::move(text); }
  double recordInset() const { return recordInset_; }
  void setRecordInset(double inset) { recordInset_ = inset; }

  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::ActivityIndicator>& activityView() const { return activityView_; }
  const std::shared_ptr<kit::Button>& button() const { return button_; }

 private:
  bool loading();

  int state_ = kTOVRefreshNormal;
  bool isPullToGetMore_ = false;
  bool canClickFooter_ = false;
  std::string customString_;
  double recordInset_ = 0;
  std::weak_ptr<TOVRefreshTableFooterDelegate> delegate_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::ActivityIndicator> activityView_;
  std::shared_ptr<kit::Button> button_;
  kit::Control::ActionId buttonAction_ = 0;
};

}  // namespace kestrova
