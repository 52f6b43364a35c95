/*
 * Keeps the one installed navigator behind a mutex and answers screen requests through it.
 */
#include "base/Navigator.h"

#include <mutex>
#include <utility>

#include "base/Seams.h"

namespace kestrova {

namespace {

std::mutex& navigatorMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Navigator>& navigatorSlot() {
  static std::shared_ptr<Navigator> navigator;
  return navigator;
}

// The seam's check is true only once a navigator is installed.
const SeamRegistration kNavigatorSeam("navigator", [] { return installedNavigator() != nullptr; });

}  // namespace

std::string screenName(const ScreenRequest& request) {
  // Each alternative's static name is the result; a BuyFund request yields "BuyFund".
  return std::visit([](const auto& r) { return std::string(std::decay_t<decltype(r)>::name); }, request);
}

void installNavigator(std::shared_ptr<Navigator> navigator) {
  std::lock_guard<std::mutex> guard(navigatorMutex());
  navigatorSlot() = std::move(navigator);
}

std::shared_ptr<Navigator> installedNavigator() {
  std::lock_guard<std::mutex> guard(navigatorMutex());
  // Returns a copy made under the lock, so the caller keeps the navigator alive even if another is
  // installed meanwhile.
  return navigatorSlot();
}

std::shared_ptr<kit::ViewController> openScreen(const ScreenRequest& request) {
  auto navigator = installedNavigator();
  return navigator ? navigator->screen(request) : nullptr;
}

}  // namespace kestrova
