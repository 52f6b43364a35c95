/*
 * Builds a first-run guide when the view loads: a paging scroll view with one full-screen image
 * per page, a start button on the last page and a page indicator fixed on the root view. Scrolling
 * moves the indicator to the nearest page, and a tap on the button reaches the delegate through
 * weak references.
 */
#include "app/KTUserGuideViewController.h"

#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kestrova {

void KTUserGuideViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setNavBarHidden(true);
  initView();
}

void KTUserGuideViewController::initView() {
  auto& root = view();
  const kit::Rect bounds = root->bounds();
  // Content is kPageCount views wide, e.g. 4 × 320 = 1280 points.
  scrollView_ = std::make_shared<kit::ScrollView>(bounds);
  scrollView_->setContentSize(kit::Size{bounds.width() * kPageCount, bounds.height()});
  scrollView_->setBackgroundColor(kit::Color::clear());
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setUserInteractionEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setDelegate(std::dynamic_pointer_cast<kit::ScrollViewDelegate>(shared_from_this()));
  root->addSubview(scrollView_);
  addBackImageView(kPageCount);
}

void KTUserGuideViewController::addBackImageView(int count) {
  auto& root = view();
  const kit::Rect bounds = root->bounds();
  const double width = bounds.width();
  const bool shortScreen = kit::mainScreenSize().height < 568;
  for (int i = 0; i < count; ++i) {
    kit::Rect frame = bounds;
    frame.origin.x = i * width;
    // A tall picture is cropped top and bottom on a short screen.
    if (shortScreen) {
      // On a 480-point screen the page spans y −44 to 524, losing 44 points at each end.
      frame.size.height = 568;
      frame.origin.y = -44;
    }
    auto page = std::make_shared<kit::ImageView>(frame);
    page->setImage(kit::imageNamed(kit::stringWithFormat("bg_%d", i + 1)));
    page->setContentMode(kit::ContentMode::ScaleToFill);
    scrollView_->addSubview(page);
  }

  // Centred on the last page, 50 points below the middle: width 320 with four pages gives x = 960
  // + 70 = 1030.
  startButton_ = std::make_shared<kit::Button>(kit::Rect((count - 1) * width + (width - kButtonWidth) / 2,
                                                         bounds.midY() + 50, kButtonWidth, kButtonHeight));
  startButton_->setBackgroundImage(kit::imageNamed("btn_default"), kit::controlstate::Normal);
  startButton_->setBackgroundImage(kit::imageNamed("btn_focus"), kit::controlstate::Highlighted);
  startButton_->setTitle(std::string(kStartTitle));
  startButton_->setTitleColor(kit::Color::white());
  // Weak, so the button the controller keeps does not keep the controller alive; a tap after it is
  // gone does nothing.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  startButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = std::static_pointer_cast<KTUserGuideViewController>(weak.lock())) self->clickButton();
  });
  scrollView_->addSubview(startButton_);

  // On the root view, not the scroll view, so the dots stay still while pages scroll.
  pageControl_ = std::make_shared<kit::PageControl>(
      kit::Rect(0, bounds.height() - 40, kit::mainScreenSize().width, 20));
  pageControl_->setNumberOfPages(count);
  pageControl_->setUserInteractionEnabled(false);
  root->addSubview(pageControl_);
}

void KTUserGuideViewController::clickButton() {
  if (auto delegate = delegate_.lock()) delegate->intoMainViewController(*this);
}

void KTUserGuideViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  // The scroll delegate is set before this indicator exists, so early scroll callbacks must be
  // ignored.
  if (!pageControl_) return;
  const double width = kit::mainScreenSize().width;
  // Adding half a page before flooring picks the nearest page: width 320 and offset 470 give 1,
  // offset 500 gives 2.
  pageControl_->setCurrentPage(static_cast<int>(std::floor((scrollView.contentOffset().x + width / 2) / width)));
}

}  // namespace kestrova
