#pragma once
// The pattern lock's tests share this set-up: a data folder of their own, the manual clock, the
// package's images and text metrics, a window with a home screen, and a finger that draws strokes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/RecordedSession.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "session/AccountCoreDataHelper.h"
#include "session/CoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "support/TestSupport.h"

namespace patternlocktest {

using kestrova::DrawPatternLockViewController;
using sessiontest::leaveLoggedIn;

// Where dot `n` of `lock` shows, in window coordinates.
inline kit::Point dotCenter(DrawPatternLockViewController& lock, int n) {
  auto dot = lock.lockView()->viewWithTag(n);
  return lock.lockView()->convertPointTo(dot->center(), nullptr);
}

// A finger goes down on the first point and moves through the others in short steps, then lifts
// (unless `lift` is false).
inline void stroke(kit::Window& window, kit::ScreenTester& tester, const std::vector<kit::Point>& points,
                   bool lift = true) {
  const int id = 7;
  window.touchDown(id, points.front());
  kit::Point last = points.front();
  window.touchMove(id, last);
  for (size_t i = 1; i < points.size(); ++i) {
    for (int s = 1; s <= 8; ++s) {
      const double f = s / 8.0;
      window.touchMove(id,
                       kit::Point{last.x + (points[i].x - last.x) * f, last.y + (points[i].y - last.y) * f});
    }
    last = points[i];
  }
  if (lift) window.touchUp(id, last);
  tester.pump();
}

// Draws the dots in order on `lock`.
inline void draw(kit::Window& window, kit::ScreenTester& tester, DrawPatternLockViewController& lock,
                 const std::vector<int>& dots, bool lift = true) {
  std::vector<kit::Point> points;
  for (int n : dots) points.push_back(dotCenter(lock, n));
  stroke(window, tester, points, lift);
}

// Records every callback in order.
class RecordingDelegate : public kestrova::DrawPatternLockDelegate {
 public:
  void checkSuccessBy(DrawPatternLockViewController&) override { calls.push_back("checkSuccess"); }
  void creatOrUpdateSuccessBy(DrawPatternLockViewController&, const std::string& key) override {
    calls.push_back("creatOrUpdateSuccess:" + key);
  }
  void ignorePasswordBy(DrawPatternLockViewController&) override { calls.push_back("ignore"); }
  void needReloginBy(DrawPatternLockViewController&, bool isForgot) override {
    calls.push_back(isForgot ? "needRelogin:forgot" : "needRelogin:tries");
  }
  bool respondsToNeedRelogin() const override { return handlesRelogin; }

  bool handlesRelogin = true;
  std::vector<std::string> calls;
};

class PatternLockFixture : public ::testing::Test {
 protected:
  PatternLockFixture() {
    kit::AppFolders::configure(dir.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
    kit::installTextMetrics();
    kit::setImageResolver(
        [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
    // The account store and keychain of this test's own data folder.
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();
    window->makeKeyAndVisible();
    window->setRootViewController(home);
    tester.pump();
  }
  ~PatternLockFixture() override {
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();
    window->setRootViewController(nullptr);
    kit::setImageResolver({});
    kit::UserDefaults::resetStandard();
  }

  // A lock screen in `mode`, presented the way the app presents it (with a way back when
  // `canBeClosed`).
  std::shared_ptr<DrawPatternLockViewController> present(int mode, bool canBeClosed = false) {
    lock = std::make_shared<DrawPatternLockViewController>();
    lock->setDrawMode(mode);
    lock->setCanBeClosed(canBeClosed);
    lock->setDelegate(delegate);
    nav = std::make_shared<kestrova::XJNavigationController>(lock);
    home->presentViewController(nav, false);
    tester.pump();
    return lock;
  }

  // Where dot `n` shows, in window coordinates.
  kit::Point dotCenter(int n) const { return patternlocktest::dotCenter(*lock, n); }
  void stroke(const std::vector<kit::Point>& points, bool lift = true) {
    patternlocktest::stroke(*window, tester, points, lift);
  }
  void draw(const std::vector<int>& dots, bool lift = true) {
    patternlocktest::draw(*window, tester, *lock, dots, lift);
  }

  std::string storedTries() const { return std::to_string(DrawPatternLockViewController::storedTries()); }
  void setStoredTries(const std::string& tries) {
    DrawPatternLockViewController::setStoredTries(std::stoll(tries));
  }
  std::string hint() const { return lock->hintLabel()->text(); }
  std::string buttonTitle() const { return lock->button()->currentTitle(); }

  testsupport::TempDir dir;
  testsupport::ManualTime time;
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
  std::shared_ptr<kit::ViewController> home = std::make_shared<kit::ViewController>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<DrawPatternLockViewController> lock;
  std::shared_ptr<kestrova::XJNavigationController> nav;
};

}  // namespace patternlocktest
