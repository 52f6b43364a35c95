/*
 * Runs the load-more footer as a small state machine. The constructor builds the shared status
 * line and spinner, then lays a full-size tap button over them. setState maps each state to label
 * text and spinner activity. The scroll hooks the owner forwards move the footer from Normal or
 * CustomMore to Loading, and they set the scroll view's bottom inset. The delegate is asked
 * whether a load is busy, told when to fetch, and told of taps when tapping is allowed. Finishing
 * a load restores the inset and sets whatever state the owner passes.
 */
#include "ui/TOVRefreshTableFooterView.h"

namespace kestrova {

TOVRefreshTableFooterView::TOVRefreshTableFooterView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  buildRefreshStatusViews(*this, statusLabel_, activityView_);
  // Over the whole footer, above the label and spinner.
  button_ = std::make_shared<kit::Button>(bounds());
  // Removed in the destructor, so the button never calls into a view that is gone.
  buttonAction_ =
      button_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickButton(); });
  addSubview(button_);
  // isPullToGetMore is still false here, so the label starts with the load-more wording.
  setState(kTOVRefreshNormal);
}

TOVRefreshTableFooterView::~TOVRefreshTableFooterView() { button_->removeAction(buttonAction_); }

void TOVRefreshTableFooterView::setState(int state) {
  switch (state) {
    case kTOVRefreshNormal:
      statusLabel_->setText(isPullToGetMore_ ? "上拉刷新" : "上拉加载更多");
      activityView_->stopAnimating();
      break;
    case kTOVRefreshAllLoaded:
      statusLabel_->setText("已全部加载");
      activityView_->stopAnimating();
      break;
    case kTOVRefreshNoData:
      statusLabel_->setText("无数据");
      activityView_->stopAnimating();
      break;
    case kTOVRefreshLoading:
      statusLabel_->setText("加载中...");
      // The spinner's position depends on the width of the loading text, so it is placed only
      // after that text is set.
      placeRefreshSpinner(*statusLabel_, *activityView_);
      activityView_->startAnimating();
      break;
    case kTOVRefreshCustom:
    case kTOVRefreshCustomMore:
      statusLabel_->setText(customString_);
      activityView_->stopAnimating();
      break;
    case kTOVRefreshBlank:
      statusLabel_->setText("");
      activityView_->stopAnimating();
      break;
    default:
      break;
  }
  // Stored even for values outside the switch, which leave the label and spinner as they were.
  state_ = state;
}

bool TOVRefreshTableFooterView::loading() {
  auto d = delegate();
  return d && d->tovRefreshTableFooterDataSourceIsLoading(*this);
}

void TOVRefreshTableFooterView::tovRefreshScrollViewDidScroll(kit::ScrollView& scrollView) {
  // While loading, every scroll reapplies the 65-point bottom inset so the footer stays visible
  // under the last row.
  if (state_ == kTOVRefreshLoading) {
    scrollView.setContentInset(kit::EdgeInsets{recordInset_, 0, kTriggerDistance, 0});
    return;
  }
  if (!scrollView.isDragging()) return;
  const bool busy = loading();
  const double y = scrollView.contentOffset().y;
  // How far the visible area's bottom reaches below the content's end. Offset 900, frame height
  // 600 and content height 1400 give 100, which is past the 65-point trigger.
  const double pulled = y + scrollView.frame().height() - scrollView.contentSize().height;
  if (state_ == kTOVRefreshPulling) {
    if (pulled < kTriggerDistance && y > 0 && !busy) setState(kTOVRefreshNormal);
  } else if (state_ == kTOVRefreshNormal || state_ == kTOVRefreshCustomMore) {
    if (pulled > kTriggerDistance && !busy) {
      // The delegate is told first. Then the footer shows Loading and animates the bottom inset to
      // 65 over 0.2 s.
      if (auto d = delegate()) d->tovRefreshTableFooterDidTriggerRefresh(*this);
      setState(kTOVRefreshLoading);
      const double top = recordInset_;
      kit::View::animate(0.2, [&scrollView, top] {
        scrollView.setContentInset(kit::EdgeInsets{top, 0, kTriggerDistance, 0});
      });
    }
  }
  // Any non-zero bottom inset is reset to zero, with recordInset kept at the top.
  if (scrollView.contentInset().bottom != 0)
    scrollView.setContentInset(kit::EdgeInsets{recordInset_, 0, 0, 0});
}

void TOVRefreshTableFooterView::tovRefreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView,
                                                                                 int state,
                                                                                 bool scrollResetAnimation) {
  // Without the animation, the bottom inset is left as it is.
  if (scrollResetAnimation) {
    const double top = recordInset_;
    kit::View::animate(0.3, [&scrollView, top] {
      scrollView.setContentInset(kit::EdgeInsets{top, 0, 0, 0});
    });
  }
  // The owner chooses the outcome state, for example AllLoaded when no page remains or Normal when
  // more can load.
  setState(state);
}

void TOVRefreshTableFooterView::clickButton() {
  // Taps are ignored unless canClickFooter was set, and it starts false.
  if (!canClickFooter_) return;
  if (auto d = delegate()) d->tovRefreshTableFooterClick(*this);
}

}  // namespace kestrova
