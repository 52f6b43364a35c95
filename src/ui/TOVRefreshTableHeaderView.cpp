/*
 * Builds the status line and spinner that both refresh views share, and runs the pull-to-refresh
 * header's states from the scroll events its owner forwards. While dragging, the content offset is
 * compared with the header's top minus a 15-point margin, which flips the header between Normal
 * and Pulling. Releasing past that line triggers the delegate, shows Loading and widens the top
 * inset by 60 points. The finished-loading call animates the inset back to recordInset and returns
 * to Normal. recordInset is the owner's own top inset, and every reset restores it.
 */
#include "ui/TOVRefreshTableHeaderView.h"

#include <algorithm>

#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kestrova {

void buildRefreshStatusViews(kit::View& owner, std::shared_ptr<kit::Label>& label,
                             std::shared_ptr<kit::ActivityIndicator>& spinner) {
  // Full screen width, so the centred text sits mid-screen when the owner spans the screen.
  label = std::make_shared<kit::Label>(kit::Rect(0, 16, kit::mainScreenSize().width, 20));
  label->setFont(kit::Font::system(13));
  label->setTextColor(kit::Color::white(165 / 255.0));
  label->setTextAlignment(kit::TextAlignment::Center);
  owner.addSubview(label);
  spinner = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::Gray);
  // Only a starting frame; placeRefreshSpinner moves x whenever loading text is shown.
  spinner->setFrame(kit::Rect(90, 16, 20, 20));
  owner.addSubview(spinner);
}

void placeRefreshSpinner(const kit::Label& label, kit::ActivityIndicator& spinner) {
  const double textWidth =
      kit::textSize(label.text(), kit::Font::system(13), kit::Size{kit::kUnlimited, kit::kUnlimited},
                    kit::LineBreakMode::Clip, 1)
          .width;
  kit::Rect frame = spinner.frame();
  // Centred text starts at (width − textWidth) / 2, and the spinner's 20-point width and 5-point
  // gap go before it. Width 320 and text width 60 give x = 130 − 25 = 105.
  frame.origin.x = (label.frame().width() - textWidth) * 0.5 - 20 - 5;
  spinner.setFrame(frame);
}

TOVRefreshTableHeaderView::TOVRefreshTableHeaderView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  buildRefreshStatusViews(*this, statusLabel_, activityView_);
  setState(kTOVRefreshNormal);
}

void TOVRefreshTableHeaderView::setState(int state) {
  switch (state) {
    case kTOVRefreshPulling:
      // Pulling changes only the text and leaves the spinner as it is.
      statusLabel_->setText("释放开始刷新");
      break;
    case kTOVRefreshNormal:
      statusLabel_->setText(isPullToGetMore_ ? "下拉加载更多" : "下拉即可更新");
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
      statusLabel_->setText(isPullToGetMore_ ? "加载中……" : "正在刷新...");
      placeRefreshSpinner(*statusLabel_, *activityView_);
      activityView_->startAnimating();
      break;
    default:
      break;
  }
  state_ = state;
}

bool TOVRefreshTableHeaderView::loading() {
  auto d = delegate();
  return d && d->tovRefreshTableHeaderDataSourceIsLoading(*this);
}

void TOVRefreshTableHeaderView::tovRefreshScrollViewDidScroll(kit::ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y;
  if (state_ == kTOVRefreshLoading) {
    // The top inset follows the pull: the downward pull (−y, at least 0), capped at recordInset,
    // plus 60. With recordInset 64, y = −30 gives 90 and y = 10 gives 60.
    scrollView.setContentInset(
        kit::EdgeInsets{std::min(std::max(-y, 0.0), recordInset_) + kLoadingInset, 0, 0, 0});
    return;
  }
  if (!scrollView.isDragging()) return;
  const bool busy = loading();
  // The header sits above the content at a negative y. A frame y of −60 puts the threshold at −75.
  const double threshold = frame().y() - kTriggerMargin;
  // The offset plus recordInset measures the pull from the resting position.
  if (state_ == kTOVRefreshPulling && y + recordInset_ > threshold && y < 0 && !busy) {
    setState(kTOVRefreshNormal);
  } else if (state_ == kTOVRefreshNormal && y + recordInset_ < threshold && !busy) {
    setState(kTOVRefreshPulling);
  }
  // Outside loading, a drag restores the owner's top inset if anything left it different.
  if (scrollView.contentInset().top != recordInset_) {
    scrollView.setContentInset(kit::EdgeInsets{recordInset_, 0, 0, 0});
  }
}

void TOVRefreshTableHeaderView::tovRefreshScrollViewDidEndDragging(kit::ScrollView& scrollView) {
  const bool busy = loading();
  const double y = scrollView.contentOffset().y;
  const double threshold = frame().y() - kTriggerMargin;
  // state_ is not checked here. Releasing past the threshold starts a load whenever the delegate
  // says none is running.
  if (y + recordInset_ <= threshold && !busy) {
    if (auto d = delegate()) d->tovRefreshTableHeaderDidTriggerRefresh(*this);
    setState(kTOVRefreshLoading);
    const double inset = recordInset_ + kLoadingInset;
    kit::View::animate(0.2, [&scrollView, inset] {
      scrollView.setContentInset(kit::EdgeInsets{inset, 0, 0, 0});
    });
  } else if (state_ == kTOVRefreshPulling && y + recordInset_ > threshold && y < 0 && !busy) {
    setState(kTOVRefreshNormal);
  }
}

void TOVRefreshTableHeaderView::tovRefreshScrollViewDataSourceDidFinishedLoading(
    kit::ScrollView& scrollView) {
  const double inset = recordInset_;
  kit::View::animate(0.3, [&scrollView, inset] {
    scrollView.setContentInset(kit::EdgeInsets{inset, 0, 0, 0});
  });
  // Normal whatever the outcome of the load.
  setState(kTOVRefreshNormal);
}

}  // namespace kestrova
