/*
 * Ties each screen's page-view statistics to when it appears and disappears, and keeps its title
 * on the bar.
 */
#include "base/BaseViewController.h"

#include "base/StatisticsRecorder.h"
#include "base/SystemVersion.h"

namespace kestrova {

void BaseViewController::viewDidAppear(bool animated) {
  XJNavBaseViewController::viewDidAppear(animated);
  // A missing recorder means no page view is recorded; className() gives the page its name.
  if (auto recorder = statisticsRecorder()) recorder->pageviewStartWithName(className());
}

void BaseViewController::viewDidDisappear(bool animated) {
  XJNavBaseViewController::viewDidDisappear(animated);
  if (auto recorder = statisticsRecorder()) recorder->pageviewEndWithName(className());
}

void BaseViewController::setTitle(const std::string& title) {
  XJNavBaseViewController::setTitle(title);
  setNavBarTitle(title);
}

double BaseViewController::heightNavBar() {
  // Zero means not yet worked out, so setHeightNavBar(0) makes the next call work it out again.
  if (heightNavBar_ == 0) heightNavBar_ = systemVersionAtLeast("7.0") ? 64 : 44;
  return heightNavBar_;
}

}  // namespace kestrova
