// Screens across the end of a session, in the app's frame: the side menu with the home screen as its
// centre. What one user left half done (a purchase waiting at the gate, insurance notes, an avatar
// change) leads the next user to nothing of it; the screens kept as the centre show the logged-out
// state, then the next user's; the menu marks the row of the screen in the centre.
#include <gtest/gtest.h>

#include "account/PersonalCenterViewController.h"
#include "app/AppNavigator.h"
#include "app/UserCenterCell.h"
#include "app/UserCenterController.h"
#include "app/account/SessionEndTestSupport.h"
#include "base/XJMenuFrameController.h"
#include "cards/AccountAndCardManager.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/AlertView.h"
#include "products/KTHomeViewController.h"
#include "session/DrawPatternLockViewController.h"
#include "support/RecordingNavigator.h"

namespace {

using namespace kestrova;

// The home screen, with its insurance notes within reach of the test.
class Home : public KTHomeViewController {
 public:
  using KTHomeViewController::insuranceNotes;
};

class SessionScreensTest : public sessiontest::SessionEndTest {
 protected:
  void SetUp() override {
    SessionEndTest::SetUp();
    home = std::make_shared<Home>();
    center = UserCenterController::create();
    center->setHomeViewController(home);
    frame = XJMenuFrameController::create(center, home);
    root = std::make_shared<XJNavigationController>(frame);
    window->setRootViewController(root);
    tester.pump(1);
  }
  void TearDown() override {
    // Alerts left up go, without answering them.
    for (const auto& alert : tester.findAll(kit::find::byClass<kit::AlertView>())) {
      std::static_pointer_cast<kit::AlertView>(alert)->dismissWithClickedButtonIndex(-1, false);
    }
    tester.pump(0.5);
    SessionEndTest::TearDown();
  }

  void openMenu() {
    frame->openMenu();
    tester.pump(XJMenuFrameController::kOpenDuration);
  }
  // Chooses a row of the menu (or the header, the personal centre) and lets the frame settle.
  void choose(const std::string& row) {
    openMenu();
    if (row == PersonalCenterViewController::kTitle) {
      center->didClickToEnterUserCenter();
    } else {
      ASSERT_TRUE(tester.tap(kit::find::text(row).within(center->tableView())));
    }
    tester.pump(1);
  }
  // A project's detail laid over the home screen, as a tap on its row opens it.
  void openProject() {
    auto project = std::make_shared<CrowdFundProject>();
    project->projectId = "1204";
    project->name = "海边的旧书市集";
    project->timeStatus = 1;
    home->openCrowdfundProject(project, {0, 100, 320, 300});
    tester.pump(1);
    ASSERT_TRUE(home->crowfundDetailOpen());
  }
  std::shared_ptr<CrowdFundPackage> package() const {
    auto p = std::make_shared<CrowdFundPackage>();
    p->packageId = "120401";
    p->name = "旧书盲盒";
    p->price = 20900;
    p->status = 1;
    p->remainCount = 10;
    p->buyLimit = 2;
    return p;
  }
  bool orderFormShown() const {
    for (const auto& screen : root->viewControllers()) {
      if (dynamic_cast<KTCrowfundConfirmOrderVC*>(screen.get())) return true;
    }
    return false;
  }

  // The app's own screens, and a record of what was asked for.
  testsupport::ScopedNavigator navigator{std::make_shared<AppNavigator>()};
  std::shared_ptr<Home> home;
  std::shared_ptr<UserCenterController> center;
  std::shared_ptr<XJMenuFrameController> frame;
};

// A user without a card chooses a package; the gate asks; the service ends the session and the next
// user logs in with the question still up. Answering it, and any form it led to ending well, leads
// to nothing of the first user's purchase.
TEST_F(SessionScreensTest, TheGateLeftAskingLeadsTheNextUserToNothingOfThePurchase) {
  const struct Case {
    const char* uid;
    std::string question;
    std::string button;
  } cases[] = {
      {"880001", "您尚未添加银行卡，无法完成支付", "添加"},
      {"880002", "购买前" + kit::localizedString("string_alert_open_account_to_bind"),
       kit::localizedString("alert_confirm")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    firstUserHasCard = false;
    logInAs(c.uid);
    openProject();
    home->buyPackage(package());
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(c.question); }));
    ASSERT_TRUE(home->accountCardManager());
    std::weak_ptr<AccountAndCardManager> gate = home->accountCardManager();

    endWithAnExpiredSession();
    logInAs(sessiontest::SessionEndTest::kNextUser);
    EXPECT_FALSE(home->pendingPackage());
    EXPECT_FALSE(home->accountCardManager());
    if (tester.isShown(c.question)) tester.tap(kit::find::text(c.button).first());
    tester.pump(1);
    EXPECT_EQ(root->viewControllers().size(), 1u)
        << "no form of the gate: " << root->topViewController()->className();
    // The next user ends a form of the gate well, had one been left.
    if (auto kept = gate.lock()) {
      kept->successBindCardFromBindCard();
      kept->successOpenAccount();
    }
    tester.pump(1);
    EXPECT_FALSE(orderFormShown());
    EXPECT_TRUE(navigator->asked<screens::CrowdfundOrder>().empty());

    root->popToRootViewController(false);
    if (auto* detail = dynamic_cast<KTCrowfundDetailVC*>(home->crowfundDetail().get())) detail->backAction();
    logOut();
  }
}

class TellingDelegate : public AccountAndCardManagerDelegate {
 public:
  void successBindCard() override { ++told; }
  void errorBindCard() override { ++told; }
  void successOpenAccount() override { ++told; }
  int told = 0;
};

// A gate that someone still holds once its session has ended: its question pushes nothing, and a
// form of it ending tells its delegate nothing.
TEST_F(SessionScreensTest, AGateOfAnEndedSessionPushesNothingAndTellsNothing) {
  firstUserHasCard = false;
  logInAs("880001");
  auto opener = std::make_shared<kit::ViewController>();
  root->pushViewController(opener, false);
  auto delegate = std::make_shared<TellingDelegate>();
  auto gate = AccountAndCardManager::create();
  gate->setRootViewController(opener);
  gate->setDelegate(delegate);
  gate->setIntoType(KTIntoTypeCrowdfund);
  gate->bindCard();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("您尚未添加银行卡，无法完成支付"); }));
  EXPECT_TRUE(gate->inItsSession());

  logOut();
  logInAs(sessiontest::SessionEndTest::kNextUser);
  EXPECT_FALSE(gate->inItsSession());
  // The question went with the session; what the gate still hears of it leads nowhere.
  EXPECT_FALSE(tester.isShown("您尚未添加银行卡，无法完成支付"));
  gate->successBindCardFromBindCard();
  gate->errorBindCardFromOpenAccount();
  gate->successOpenAccount();
  tester.pump(1);
  EXPECT_EQ(delegate->told, 0);
  EXPECT_EQ(root->viewControllers().size(), 1u) << "nothing pushed for the user who left";
}

// Insurance notes shown to the first user, confirmed once the next user is in, open no buy form.
TEST_F(SessionScreensTest, InsuranceNotesOfAnEndedSessionOpenNoBuyForm) {
  std::function<void()> confirmed;
  navigator->on<screens::InsuranceNotes>([&](const screens::InsuranceNotes& r) {
    confirmed = r.confirmed;
    return std::make_shared<kit::ViewController>();
  });
  navigator->on<screens::InsuranceBuy>(
      [](const screens::InsuranceBuy&) { return std::make_shared<kit::ViewController>(); });
  logInAs("880001");
  auto product = std::make_shared<ProductItem>();
  product->itemId = "3001";
  product->productName = "瓦诺安心保";
  product->productType = 1;
  home->openFinanceProduct(product, {0, 100, 320, 68});
  tester.pump(1);
  ASSERT_TRUE(home->insuranceNotes());
  ASSERT_TRUE(confirmed);

  logOut();
  logInAs(sessiontest::SessionEndTest::kNextUser);
  confirmed();
  tester.pump(1);
  EXPECT_TRUE(navigator->asked<screens::InsuranceBuy>().empty());
  EXPECT_EQ(root->viewControllers().size(), 1u);
  home->currentDetail()->view()->removeFromSuperview();
}

// A product's detail lies over home when the service ends the session: home's login bar goes under
// the detail, whose own buy bar still takes the tap (and asks for a login).
TEST_F(SessionScreensTest, AfterAnEndedSessionTheDetailKeepsItsOwnBarOnTop) {
  logInAs("880001");
  ASSERT_TRUE(
      tester.pumpUntil([&] { return home->financeDataSource()->count() > 0 && !home->isReloading(); }));
  home->didSelectRow(*home->productTabelView(), {0, 0});
  tester.pump(1);
  auto detail = home->currentDetail();
  ASSERT_TRUE(detail);
  EXPECT_FALSE(tester.isShown("马上开启金融之旅"));

  endWithAnExpiredSession();
  closeLogin();
  EXPECT_FALSE(tester.isShown("马上开启金融之旅")) << "home's login bar over the detail";
  ASSERT_TRUE(tester.tap(*detail->footer()->buyButton()));
  tester.pump(1);
  EXPECT_NE(loginScreen(), nullptr) << "the buy bar asks for a login";
  closeLogin();

  // Closed, the detail leaves home with its login bar.
  tester.tap(*detail->leftBarButton());
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("马上开启金融之旅"));
}

// The personal centre as the menu's centre has nothing to show a visitor, and no row of the visitor's
// menu leads to it: whichever way the session ends (the service ends it and the login page is closed,
// or five wrong patterns, which offer no login), the home screen takes the centre back, "首页" marked;
// the next user starts there too.
TEST_F(SessionScreensTest, ThePersonalCentreGivesTheCentreBackToHomeWhenTheSessionEnds) {
  const struct {
    const char* name;
    std::function<void()> end;
  } endings[] = {
      {"the service ends the session",
       [&] {
         endWithAnExpiredSession();
         closeLogin();
       }},
      {"five wrong patterns",
       [&] {
         manager.checkPassword();
         tester.pump(1);
         auto* nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
         ASSERT_TRUE(nav && !nav->viewControllers().empty());
         auto* lock = dynamic_cast<DrawPatternLockViewController*>(nav->viewControllers().front().get());
         ASSERT_NE(lock, nullptr);
         // The lock's own count of misses is its tests' business: its last miss ends the session as
         // the lock does it, the pattern removed, then its delegate told.
         ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
         lock->delegate()->needReloginBy(*lock, false);
         ASSERT_TRUE(tester.pumpUntil([&] { return !manager.hasLogin(); }));
         tester.pump(2);
         ASSERT_EQ(root->presentedViewController(), nullptr) << "no login page is offered";
       }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    logInAs("880001");
    choose(PersonalCenterViewController::kTitle);
    ASSERT_TRUE(std::dynamic_pointer_cast<PersonalCenterViewController>(frame->centerViewController()));
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("kestrova_demo"); }));

    ending.end();
    if (HasFatalFailure()) return;
    tester.pump(1);
    EXPECT_EQ(frame->centerViewController(), home);
    EXPECT_EQ(center->selectedIndex(), 0);
    EXPECT_FALSE(center->leftLineView()->isHidden()) << "首页 marked";
    EXPECT_FALSE(tester.isShown(kit::localizedString("personal_center_authencication_no")));
    EXPECT_FALSE(tester.isShown("kestrova_demo"));

    logInAs(sessiontest::SessionEndTest::kNextUser);
    EXPECT_EQ(frame->centerViewController(), home);
    EXPECT_EQ(center->selectedIndex(), 0);
    logOut();
  }
}

// A screen of the logged-in menu kept as the centre through a forced logout: no row is marked for
// it, so "首页" brings the home screen back; my projects shows no count ("--").
TEST_F(SessionScreensTest, AfterAForcedLogoutTheMenuMarksNoRowForTheKeptCentreAndHomeReturns) {
  for (const std::string& row : {std::string("我的理财"), std::string("我的项目")}) {
    SCOPED_TRACE(row);
    logInAs("880001");
    choose(row);
    auto kept = frame->centerViewController();
    ASSERT_NE(kept, home);
    auto mine = std::dynamic_pointer_cast<MyCrowdFundController>(kept);
    if (mine) {
      ASSERT_TRUE(tester.pumpUntil([&] { return mine->header()->valueLabel()->text() != "--"; }));
    }

    endWithAnExpiredSession();
    closeLogin();
    EXPECT_EQ(frame->centerViewController(), kept);
    EXPECT_TRUE(center->leftLineView()->isHidden()) << "no row marked";
    if (mine) {
      EXPECT_EQ(mine->header()->valueLabel()->text(), "--");
    }
    choose("首页");
    EXPECT_EQ(frame->centerViewController(), home);
    EXPECT_EQ(center->selectedIndex(), 0);
    EXPECT_FALSE(center->leftLineView()->isHidden());
  }
}

// The kept centre reloads for the next user, and its row is theirs again: marked, and choosing it
// keeps the screen.
TEST_F(SessionScreensTest, AKeptCentresRowIsMarkedAgainOnceTheNextUserIsIn) {
  const struct {
    const char* row;
    int index;
  } rows[] = {{"我的理财", 1}, {"我的项目", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    logInAs("880001");
    choose(row.row);
    auto kept = frame->centerViewController();
    ASSERT_NE(kept, home);

    endWithAnExpiredSession();
    closeLogin();
    ASSERT_EQ(center->selectedIndex(), UserCenterController::kNoRow);
    logInAs(sessiontest::SessionEndTest::kNextUser);
    EXPECT_EQ(frame->centerViewController(), kept);
    EXPECT_EQ(center->selectedIndex(), row.index);
    EXPECT_FALSE(center->leftLineView()->isHidden()) << "its row marked";
    EXPECT_EQ(center->leftLineView()->frame().midY(), (row.index + 0.5) * UserCenterCell::cellHeight());
    choose(row.row);
    EXPECT_EQ(frame->centerViewController(), kept) << "choosing its row keeps the screen";
    choose("首页");
    logOut();
  }
}

}  // namespace
