#pragma once
// Pull-to-refresh header placed above a table's first row. It does not watch the table: the owning
// screen forwards its scroll events, answers the loading question and reports when the load ended.
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"

namespace kestrova {

// The states of the refresh header and footer.
enum TOVRefreshState : int {
  kTOVRefreshPulling = 0,  // released now, it would load
  kTOVRefreshNormal = 1,
  kTOVRefreshAllLoaded = 2,
  kTOVRefreshNoData = 3,
  kTOVRefreshLoading = 4,
  kTOVRefreshCustom = 5,      // footer: customString
  kTOVRefreshCustomMore = 6,  // footer: customString, more to load
  kTOVRefreshBlank = 7,       // footer: empty line
};

class TOVRefreshTableHeaderView;

class TOVRefreshTableHeaderDelegate {
 public:
  virtual ~TOVRefreshTableHeaderDelegate() = default;
  virtual void tovRefreshTableHeaderDidTriggerRefresh(TOVRefreshTableHeaderView& header) = 0;
  // Not answering counts as not loading.
  virtual bool tovRefreshTableHeaderDataSourceIsLoading(TOVRefreshTableHeaderView& /*header*/) {
    return false;
  }
  virtual void tovRefreshTableHeaderClick(TOVRefreshTableHeaderView& /*header*/) {}
};

class TOVRefreshTableHeaderView : public kit::View {
 public:
  // How far beyond the header's top the content must be pulled to refresh, and the inset kept
  // while loading.
  static constexpr double kTriggerMargin = 15;
  static constexpr double kLoadingInset = 60;

  explicit TOVRefreshTableHeaderView(const kit::Rect& frame);

  void setState(int state);
  int state() const { return state_; }

  void tovRefreshScrollViewDidScroll(kit::ScrollView& scrollView);
  void tovRefreshScrollViewDidEndDragging(kit::ScrollView& scrollView);
  void tovRefreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView);

  std::shared_ptr<TOVRefreshTableHeaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TOVRefreshTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isPullToGetMore() const { return isPullToGetMore_; }
  void setIsPullToGetMore(bool on) { isPullToGetMore_ = on; }
  bool canPushToGetMore() const { return canPushToGetMore_; }
  void setCanPushToGetMore(bool on) { canPushToGetMore_ = on; }
  const std::string& customString() const { return customString_; }
  void setCustomString(std::string text) { customString_ = std::move(text); }
  double recordInset() const { return recordInset_; }
  void setRecordInset(double inset) { recordInset_ = inset; }

  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::ActivityIndicator>& activityView() const { return activityView_; }

 private:
  bool loading();

  int state_ = kTOVRefreshNormal;
  bool isPullToGetMore_ = false;
  bool canPushToGetMore_ = false;
  std::string customString_;
  double recordInset_ = 0;
  std::weak_ptr<TOVRefreshTableHeaderDelegate> delegate_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::ActivityIndicator> activityView_;
};

// Builds the status line and spinner the header and footer share.
void buildRefreshStatusViews(kit::View& owner, std::shared_ptr<kit::Label>& label,
                             std::shared_ptr<kit::ActivityIndicator>& spinner);
// Puts the spinner 5 points before the start of the label's centred text.
void placeRefreshSpinner(const kit::Label& label, kit::ActivityIndicator& spinner);

}  // namespace kestrova
