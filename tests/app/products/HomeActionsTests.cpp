// The purchase entries of the home screen: the login first, the account refreshed, the open flags,
// the gate for users without a card, the insurance constraints; screens of other features through
// their entries.
#include <gtest/gtest.h>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/Localized.h"
#include "kit/net/Reachability.h"
#include "products/KTHomeViewController.h"
#include "support/Answers.h"
#include "support/RecordingNavigator.h"

namespace {

using kestrova::KTHomeViewController;

class HomeActionsTest : public productstest::ProductsTest {
 protected:
  void SetUp() override {
    productstest::ProductsTest::SetUp();
    navigator->on<kestrova::screens::BuyFund>([this](const kestrova::screens::BuyFund& r) {
      bought.push_back(r.itemId);
      auto screen = std::make_shared<kit::ViewController>();
      screen->setTitle("buy");
      return screen;
    });
    navigator->on<kestrova::screens::InsuranceNotes>([this](const kestrova::screens::InsuranceNotes& r) {
      notes.push_back(r.product->itemId);
      return std::make_shared<kit::ViewController>();
    });
  }
  // The home screen with the detail of `name` open over it.
  std::shared_ptr<KTHomeViewController> openDetail(const std::string& name = "瓦诺货币A") {
    home = KTHomeViewController::create();
    homeNav = std::make_shared<kestrova::XJNavigationController>(home);
    window->setRootViewController(homeNav);
    EXPECT_TRUE(tester.pumpUntil([&] { return home->financeDataSource()->count() == 10 && !home->isReloading(); }));
    // The row itself, as a tap on it would select it (a logged-in header may lie over the first row).
    for (int row = 0; row < home->financeDataSource()->count(); ++row) {
      if ((*home->financeDataSource()->itemAt(row))->productName == name) {
        home->didSelectRow(*home->productTabelView(), {0, row});
      }
    }
    tester.pump(0.6);
    return home;
  }
  // Every answer on its way has been handled on the main queue (the account manager's count of work
  // in flight drops on the worker before the reply is posted).
  bool settled() { return testsupport::answersHandled(tester); }

  // The screens of other features the home screen opens.
  testsupport::ScopedNavigator navigator;
  std::vector<std::string> bought, notes;
  std::shared_ptr<KTHomeViewController> home;
  std::shared_ptr<kestrova::XJNavigationController> homeNav;
};

TEST_F(HomeActionsTest, OpenFlagsDecideWhetherTheBuyScreenOpens) {
  openDetail("瓦诺现金宝");  // item 1002
  const std::string full = kit::localizedString("tip_band_card_full");
  const std::string notOpen = kit::localizedString("tip_band_card_header") + "瓦诺现金宝" +
                              kit::localizedString("tip_band_card_footer");
  struct Case {
    std::optional<std::map<std::string, int64_t>> flags;
    bool passes;
    std::string alert;
  } cases[] = {
      {std::nullopt, false, full},
      {std::map<std::string, int64_t>{{"1001", 2}, {"1002", 0}}, false, full},
      {std::map<std::string, int64_t>{{"1001", 1}}, false, notOpen},
      {std::map<std::string, int64_t>{{"1001", 1}, {"1002", 0}}, false, notOpen},
      {std::map<std::string, int64_t>{{"1001", 1}, {"1002", 2}}, true, ""},
  };
  for (const auto& c : cases) {
    kestrova::AccountInfoModel info;
    info.itemOpenFlagDic = c.flags;
    EXPECT_EQ(home->isOpenFlagValide(info), c.passes) << c.alert;
    tester.pump(0.5);
    if (!c.passes) {
      EXPECT_TRUE(tester.isShown(c.alert));
      tester.tap(kit::find::text("确定").first());
      tester.pump(0.5);
    }
  }
}

TEST_F(HomeActionsTest, WithoutAUserBuyingAsksForALoginFirst) {
  openDetail();
  home->buyProductAction();
  tester.pump(1);
  EXPECT_TRUE(received("GET", "/app/user/get_account_info/").empty());
  EXPECT_TRUE(bought.empty());
}

TEST_F(HomeActionsTest, AnOpenProductGoesToTheBuyScreenAfterAFreshRefresh) {
  holdCurrentAccount("880001", "ticket");
  ASSERT_TRUE(manager.hasLogin());
  openDetail();
  home->currentDetail()->intoBuyVC();
  ASSERT_TRUE(tester.pumpUntil([&] { return !bought.empty(); }));
  EXPECT_EQ(bought, (std::vector<std::string>{"1001"}));
  EXPECT_EQ(received("GET", "/app/user/get_account_info/").size(), 1u);
  tester.pump(1);
  EXPECT_EQ(homeNav->viewControllers().back()->title(), "buy");
  tester.pump(1);  // the overlay fades out
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*home->view()).empty());
}

TEST_F(HomeActionsTest, RefreshFailuresShowTheirMessageExceptAnEndedSession) {
  holdCurrentAccount("880001", "ticket");
  openDetail();
  service.on("GET", "/app/user/get_account_info/",
             sampleservice::Answer::json(R"({"ret":"70001","ret_msg":"系统繁忙，请稍后再试"})"));
  home->buyProductAction();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("系统繁忙，请稍后再试"); }));
  EXPECT_TRUE(bought.empty());
  tester.tap(kit::find::text("确定").first());
  tester.pump(0.5);

  // An ended session is the account manager's: it logs out and asks for a login; nothing here.
  service.on("GET", "/app/user/get_account_info/",
             sampleservice::Answer::json(R"({"ret":"50000","ret_msg":"登录已失效"})"));
  home->buyProductAction();
  ASSERT_TRUE(tester.pumpUntil([&] { return !manager.hasLogin(); }));
  tester.pump(1);
  EXPECT_FALSE(tester.isShown("登录已失效"));
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*home->view()).empty());

  holdCurrentAccount("880001", "ticket");
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  home->buyProductAction();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("网络不可用，请检查网络设置"); }));
  tester.pump(1);  // the overlay fades out
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*home->view()).empty());
}

TEST_F(HomeActionsTest, InsuranceConstraintAnswersOpenTheNotesOrSayWhyNot) {
  constexpr const char* kConstraints = "/app/user/query_constraints";
  holdCurrentAccount("880001", "ticket");
  openDetail();
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // none: the packaged one
    bool notesOpen;
    std::string alert;
  } cases[] = {
      {"within the constraints", std::nullopt, true, ""},
      {"an age outside the range", R"({"ret":"0","ret_msg":"","is_age_valid":"1"})", false,
       "您的年龄超出此产品的年龄要求，请尝试其他产品"},
      // The check is no judge of the session: the service's word is shown, and nobody is logged out.
      {"a session the service no longer takes", R"({"ret":"50000","ret_msg":"登录状态已失效，请重新登录"})", false,
       "登录状态已失效，请重新登录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) service.on("GET", kConstraints, sampleservice::Answer::json(*c.answer));
    const size_t asked = received("GET", kConstraints).size();
    const size_t notesBefore = notes.size();
    home->buyInsuranceAction();
    if (c.notesOpen) {
      ASSERT_TRUE(tester.pumpUntil([&] { return notes.size() > notesBefore; }));
    } else {
      ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(c.alert); }));
    }
    ASSERT_TRUE(settled());
    tester.pump(1);  // the overlay fades out
    EXPECT_EQ(notes.size(), notesBefore + (c.notesOpen ? 1 : 0));
    EXPECT_EQ(homeNav->presentedViewController() != nullptr, c.notesOpen);
    ASSERT_EQ(received("GET", kConstraints).size(), asked + 1);
    EXPECT_EQ(paramOf(kConstraints, "item_id").back(), "1001");
    EXPECT_TRUE(manager.hasLogin());
    EXPECT_EQ(count(kestrova::UserDidLogout_Notification), 0u);
    EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*home->view()).empty());
    if (c.notesOpen) {
      EXPECT_EQ(notes.back(), "1001");
      homeNav->dismissViewController(false);
    } else {
      tester.tap(kit::find::text("确定").first());
    }
    tester.pump(1);
  }
}

TEST_F(HomeActionsTest, WithoutACardOfTheirOwnInsuranceBuyersPassTheGate) {
  holdCurrentAccount("880001", "ticket");
  openDetail();
  service.on("GET", "/app/user/get_account_info/",
             sampleservice::Answer::json(R"({"ret":"0","ret_msg":"","self_channel_card_no":"0",
                                             "open_flag_list":[{"item_id":"1001","open_flag":"1"}]})"));
  home->buyInsuranceAction();
  ASSERT_TRUE(tester.pumpUntil([&] { return home->accountCardManager() != nullptr; }));
  EXPECT_EQ(home->accountCardManager()->intoType(), kestrova::KTIntoTypeInsurance);
  EXPECT_TRUE(received("GET", "/app/user/query_constraints").empty());
  settled();
  // A card bound through the gate resumes with the constraints.
  home->successBindCard();
  ASSERT_TRUE(tester.pumpUntil([&] { return !notes.empty(); }));
}

TEST_F(HomeActionsTest, EntriesOfFeaturesNotInstalledSayTheyAreComing) {
  navigator->reset<kestrova::screens::BuyFund>();
  holdCurrentAccount("880001", "ticket");
  openDetail();
  home->buyProductAction();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("该功能即将开放，敬请期待"); }));
  EXPECT_EQ(homeNav->viewControllers().size(), 1u);
  home->morePackage("http://127.0.0.1/x.html");
  EXPECT_EQ(homeNav->viewControllers().size(), 1u);
}

}  // namespace
