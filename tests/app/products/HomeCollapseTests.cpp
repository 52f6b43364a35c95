// The home header folds away as the list scrolls up: it fades over the last 65 points and its
// buttons take taps only while it is (nearly) open.
#include <gtest/gtest.h>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "products/KTHomeViewController.h"
#include "products/XHHeaderViewController.h"

namespace {

using kestrova::KTHomeViewController;

class HomeCollapseTest : public productstest::ProductsTest {};

TEST_F(HomeCollapseTest, TheHeaderFadesAsTheListScrollsUp) {
  holdCurrentAccount("880001", "ticket");
  auto home = KTHomeViewController::create();
  window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(home));
  ASSERT_TRUE(tester.pumpUntil([&] { return home->financeDataSource()->count() == 10 && !home->isReloading(); }));
  const struct {
    double y;
    double alpha;
    bool buttons;
  } cases[] = {
      {-195, 1, true},          {-191, 1, true},         {-190, 1, false},
      {-145, 20.0 / 65, false}, {-130, 5.0 / 65, false}, {-125, 0, false},
      {-60, 0, false},          {-195, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.y));
    home->productTabelView()->setContentOffset({0, c.y});
    EXPECT_NEAR(home->homeHeaderVC()->alpha(), c.alpha, 1e-9);
    EXPECT_NEAR(home->homeHeaderVC()->contentView()->alpha(), c.alpha, 1e-9);
    EXPECT_EQ(home->homeHeaderVC()->enableButton(), c.buttons);
  }
}

}  // namespace
