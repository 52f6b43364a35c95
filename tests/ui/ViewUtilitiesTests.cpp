// The view helpers on a headless window: a snapshot of part of the screen, the screen a view
// belongs to, and an action sheet shown in the app delegate's window.
#include <gtest/gtest.h>

#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "support/ScreenTest.h"
#include "ui/ViewUtilities.h"

namespace {

using kestrova::setSnapshotAsImage;
using kestrova::showInMyAppDelegateWindow;

class ViewUtilitiesTest : public testsupport::ScreenTest {
 protected:
  ~ViewUtilitiesTest() override { kit::Application::shared().setDelegate(nullptr); }
};

TEST_F(ViewUtilitiesTest, TheSnapshotIsTheWindowCutToTheRectangleAtScaleOne) {
  auto screen = show(std::make_shared<kit::ViewController>());
  screen->view()->setBackgroundColor(kit::Color::rgba(0, 0, 1));
  auto red = std::make_shared<kit::View>(kit::Rect(10, 20, 30, 40));
  red->setBackgroundColor(kit::Color::rgba(1, 0, 0));
  screen->view()->addSubview(red);
  tester.pump();

  kit::ImageView imageView(kit::Rect(0, 0, 100, 100));
  ASSERT_TRUE(setSnapshotAsImage(imageView, kit::Rect(5, 20, 40, 40)));
  auto image = imageView.image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 1.0);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->pixelHeight(), 40);
  const kit::Pixel redPixel{255, 0, 0, 255};
  const kit::Pixel bluePixel{0, 0, 255, 255};
  EXPECT_EQ(image->pixelAt(2, 2), bluePixel);    // left of the red view
  EXPECT_EQ(image->pixelAt(6, 1), redPixel);     // its top left corner, moved by the rectangle's origin
  EXPECT_EQ(image->pixelAt(34, 39), redPixel);   // its bottom right corner
  EXPECT_EQ(image->pixelAt(36, 20), bluePixel);  // right of it

  // Beyond the window nothing is drawn.
  const kit::Size size = window->bounds().size;
  ASSERT_TRUE(setSnapshotAsImage(imageView, kit::Rect(size.width - 10, size.height - 10, 20, 20)));
  EXPECT_EQ(imageView.image()->pixelAt(5, 5), bluePixel);
  EXPECT_EQ(imageView.image()->pixelAt(15, 15).alpha, 0);

  // An empty rectangle leaves the image alone.
  const auto kept = imageView.image();
  EXPECT_FALSE(setSnapshotAsImage(imageView, kit::Rect(0, 0, 0, 10)));
  EXPECT_FALSE(setSnapshotAsImage(imageView, kit::Rect(0, 0, 10, -1)));
  EXPECT_EQ(imageView.image(), kept);
}

TEST_F(ViewUtilitiesTest, AViewsControllerIsTheNearestScreenAboveIt) {
  auto inner = std::make_shared<kit::ViewController>();
  auto nav = show(std::make_shared<kit::NavigationController>(inner));
  auto box = std::make_shared<kit::View>(kit::Rect(0, 0, 100, 100));
  auto deep = std::make_shared<kit::View>(kit::Rect(0, 0, 10, 10));
  box->addSubview(deep);
  inner->view()->addSubview(box);
  tester.pump();

  EXPECT_EQ(kestrova::viewController(*deep), inner.get());
  EXPECT_EQ(kestrova::viewController(*box), inner.get());
  // A screen's own root view is not its own: the search starts above it.
  EXPECT_EQ(kestrova::viewController(*inner->view()), nav.get());
  // Views in no screen, or outside any, have none.
  EXPECT_EQ(kestrova::viewController(*window), nullptr);
  kit::View loose(kit::Rect(0, 0, 10, 10));
  EXPECT_EQ(kestrova::viewController(loose), nullptr);
  box->removeFromSuperview();
  EXPECT_EQ(kestrova::viewController(*deep), nullptr);
}

class WindowDelegate : public kit::ApplicationDelegate {
 public:
  explicit WindowDelegate(std::shared_ptr<kit::Window> window) : window_(std::move(window)) {}
  std::shared_ptr<kit::Window> window() const override { return window_; }

 private:
  std::shared_ptr<kit::Window> window_;
};

TEST_F(ViewUtilitiesTest, AnActionSheetShowsInTheAppDelegatesWindow) {
  show(std::make_shared<kit::ViewController>());
  std::vector<int> clicked;
  auto sheet = std::make_shared<kit::ActionSheet>(
      kit::Asker::app(false), "头像", std::weak_ptr<kit::ActionSheetDelegate>(), "取消", std::nullopt,
      std::vector<std::string>{"拍照", "从相册选择"});
  sheet->setHandler([&](kit::ActionSheet&, int index) { clicked.push_back(index); });

  // No delegate, or one without a window: nothing shows.
  EXPECT_FALSE(showInMyAppDelegateWindow(*sheet));
  kit::Application::shared().setDelegate(std::make_shared<kit::ApplicationDelegate>());
  EXPECT_FALSE(showInMyAppDelegateWindow(*sheet));
  tester.pump(1);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(tester.isShown("拍照"));

  // The delegate's window, even when another window is key.
  auto other = std::make_shared<kit::Window>();
  kit::Application::shared().setDelegate(std::make_shared<WindowDelegate>(window));
  other->makeKeyAndVisible();
  ASSERT_TRUE(showInMyAppDelegateWindow(*sheet));
  tester.pump(1);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->window(), window.get());
  ASSERT_TRUE(tester.tap("从相册选择"));
  tester.pump(1);
  EXPECT_EQ(clicked, std::vector<int>{1});
  EXPECT_FALSE(tester.isShown("拍照"));
  window->makeKeyAndVisible();
}

}  // namespace
