// The risk result screen and the questionnaire page against the sample service on loopback: a score
// from the page goes to the service, the account info comes again, and the screen shows the new
// type and stars; the page's address filter and its numeric test; failures on the way.
#include <gtest/gtest.h>

#include "account/KTEvaluationResultViewController.h"
#include "account/KTEvaluationViewController.h"
#include "app/account/SessionTestSupport.h"
#include "kit/foundation/Localized.h"
#include "kit/net/Reachability.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

constexpr const char* kAccountInfo = "/app/user/get_account_info/";
constexpr const char* kUpdateRisk = "/_u/app/user/update_risk_level";

// Builds the account info body with `ret` "0" and every field as a quoted string, so
// accountInfo(2, name, 3) gives "risk_type":"2" and "risk_level_star":"3". The name is spliced in
// unescaped, so it must not contain a quote.
std::string accountInfo(int type, const std::string& name, int star) {
  return R"({"ret":"0","display_name":"测试用户","login_name":"kestrova_demo","risk_type":")" + std::to_string(type) +
         R"(","risk_level":")" + name + R"(","risk_level_star":")" + std::to_string(star) +
         R"(","is_vip":"0","sex":"1","binded_cards":"1","id_no":"1101**********1234"})";
}

// Counts the star views whose image is named "icon_star_focus". A view without an image counts as
// unlit, so the result runs from 0 to the number of star views.
int litStars(const KTEvaluationResultViewController& screen) {
  int lit = 0;
  for (const auto& star : screen.starImageViews()) {
    lit += star->image() && star->image()->name() == "icon_star_focus" ? 1 : 0;
  }
  return lit;
}

// Gives "" for a view without an image, so the cases below can expect "" for a type that has no
// picture.
std::string imageName(const kit::ImageView& view) { return view.image() ? view.image()->name() : ""; }

class RiskTest : public sessiontest::SessionTest {
 protected:
  // Before the screen exists, the manager fetches an info of type 2 with three stars, so the
  // screen is first built from a held result. The requests are then cleared so that each test
  // counts only its own.
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    service.on("GET", kAccountInfo, Answer::json(accountInfo(2, "稳健型", 3)));
    bool done = false;
    manager.updateAccountInfo([&](const std::optional<kit::Error>&, auto) { done = true; });
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
    service.clearRequests();
    screen = KTEvaluationResultViewController::create();
    root->pushViewController(screen, false);
    // Lets the push and the first build finish. The tests below rely on buildCount() being 1 from
    // here on.
    tester.pump(1);
  }

  std::shared_ptr<KTEvaluationResultViewController> screen;
};

TEST_F(RiskTest, TheResultShowsTheHeldTypeAndStars) {
  EXPECT_TRUE(tester.isShown("风险等级"));
  EXPECT_EQ(screen->headInvestmentStyleLabel()->text(), "您的投资风格：稳健型");
  EXPECT_EQ(imageName(*screen->headRiskImageView()), "icon_money");
  EXPECT_EQ(screen->headRiskSummaryLabel()->text(), kit::localizedString("evaluation_risk_firm_summary"));
  EXPECT_EQ(screen->descriptionTitleLabel()->text(), "稳健型投资者特点：");
  EXPECT_EQ(screen->starGradeLabel()->text(), kit::localizedString("evaluation_risk_bearing") + " 三级");
  EXPECT_EQ(litStars(*screen), 3);
  // Below the bar, one block after the other, the button last.
  EXPECT_EQ(screen->backgroudScrollView()->frame().origin.y, screen->heightNavBar());
  EXPECT_GT(screen->descriptionTitleLabel()->convertRectTo(screen->descriptionTitleLabel()->bounds(), nullptr).origin.y,
            screen->headRiskSummaryLabel()->convertRectTo(screen->headRiskSummaryLabel()->bounds(), nullptr).maxY());
  EXPECT_EQ(screen->backgroudScrollView()->contentSize().height, screen->gradeButton()->frame().maxY() + 10);
  // On a 320-point width, a 160-point star row starts at (320 - 160) / 2 = 80. The fifth star sits
  // 140 further, at 220.
  EXPECT_EQ(screen->starImageViews()[0]->frame().origin.x, (320 - 160) / 2.0);
  EXPECT_EQ(screen->starImageViews()[4]->frame().origin.x, (320 - 160) / 2.0 + 140);
}

TEST_F(RiskTest, AScoreBecomesTheNewTypeAndStars) {
  // Each case gives the score handed to the screen and the info the service answers with next. It
  // also gives the picture, the localized keys, the grade suffix and the lit count expected after
  // the rebuild. A star of 0 or -2 shows the lowest grade with one lit star; 8 is capped at five.
  const struct {
    std::string score;
    int type;
    std::string name;
    int star;
    std::string image, summary, detail, grade;
    int lit;
  } cases[] = {
      {"20", 1, "谨慎型", 1, "icon_pig", "evaluation_risk_guard_summary", "evaluation_risk_guard_detail", " 一级", 1},
      {"55", 4, "平衡型", 3, "iocn_balance", "evaluation_risk_balance_summary", "evaluation_risk_balance_detail", " 三级", 3},
      {"72.5", 6, "进取型", 4, "iocn_brokenline", "evaluation_risk_positive_summary", "evaluation_risk_positive_detail", " 四级", 4},
      // The radical type shares the aggressive type's summary.
      {"98", 7, "激进型", 5, "icon_telescope", "evaluation_risk_positive_summary", "evaluation_risk_radical_detail", " 五级", 5},
      // A type without an entry: no picture and no texts; no stars still shows one.
      {"40", 3, "", 0, "", "", "", " 一级", 1},
      {"41", 2, "稳健型", -2, "icon_money", "evaluation_risk_firm_summary", "evaluation_risk_firm_detail", " 一级", 1},
      // Above five: every star lit, the highest grade.
      {"99", 7, "激进型", 8, "icon_telescope", "evaluation_risk_positive_summary", "evaluation_risk_radical_detail", " 五级", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    service.clearRequests();
    service.on("GET", kAccountInfo, Answer::json(accountInfo(c.type, c.name, c.star)));
    // The screen rebuilds once per successful round. The test waits for the count to grow, then
    // checks that it grew by exactly one, which catches a second rebuild.
    const int built = screen->buildCount();
    // The scroll is moved away from the top so that the check below can see the rebuild put it
    // back at 0.
    screen->backgroudScrollView()->setContentOffset(kit::Point{0, 40});
    screen->getScore(c.score);
    // The progress overlay is on the view as soon as getScore returns, before any answer.
    EXPECT_FALSE(kit::ProgressOverlay::overlaysOn(*screen->view()).empty());
    ASSERT_TRUE(tester.pumpUntil([&] { return screen->buildCount() > built; }));
    EXPECT_EQ(screen->buildCount(), built + 1);
    auto update = received("POST", kUpdateRisk);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].scheme, "https");
    // The score goes in the body as the text it was given, e.g. "score=72.5", not reformatted as a
    // number.
    EXPECT_NE(update[0].body.find("score=" + c.score), std::string::npos) << update[0].body;
    // Each score is followed by exactly one fetch of the account info.
    EXPECT_EQ(received("GET", kAccountInfo).size(), 1u);
    EXPECT_EQ(imageName(*screen->headRiskImageView()), c.image);
    EXPECT_EQ(screen->headInvestmentStyleLabel()->text(), "您的投资风格：" + c.name);
    EXPECT_EQ(screen->headRiskSummaryLabel()->text(), c.summary.empty() ? "" : kit::localizedString(c.summary));
    EXPECT_EQ(screen->descriptionDetailLabel()->text(), c.detail.empty() ? "" : kit::localizedString(c.detail));
    EXPECT_EQ(screen->starGradeLabel()->text(), kit::localizedString("evaluation_risk_bearing") + c.grade);
    EXPECT_EQ(litStars(*screen), c.lit);
    EXPECT_EQ(screen->backgroudScrollView()->contentOffset().y, 0);
    // A second after the rebuild, no overlay on the view is still showing.
    tester.pump(1);
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*screen->view())) EXPECT_FALSE(overlay->isShowing());
  }
}

TEST_F(RiskTest, TheQuestionnaireLinkRunsTheWholeRoad) {
  // The button first shows an alert. Only its confirm button pushes the questionnaire at
  // evaluationAddress().
  tester.tap("重新测评");
  EXPECT_TRUE(tester.isShown(KTEvaluationResultViewController::kGradeAlertMessage));
  tester.tap("确认");
  tester.pump(1);
  auto* page = dynamic_cast<KTEvaluationViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlString(), KTEvaluationResultViewController::evaluationAddress());
  EXPECT_TRUE(tester.isShown("风险测评"));
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("风险承受能力评估问卷"); }));
  // The sample service records the level the score gives and answers the next account info with it.
  service.on("GET", kAccountInfo, Answer::json(accountInfo(6, "进取型", 4)));
  tester.tap(kit::find::text("提交答案（多数选C）").within(page->evaluationWebView()));
  // The screen is back on top once its label shows the new type, meaning the page was popped on
  // the score.
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->headInvestmentStyleLabel()->text() == "您的投资风格：进取型"; }));
  EXPECT_EQ(root->viewControllers().back(), screen);
  EXPECT_EQ(litStars(*screen), 4);
  auto update = received("POST", kUpdateRisk);
  ASSERT_EQ(update.size(), 1u);
  // The page's submit link carries 85 as its score.
  EXPECT_NE(update[0].body.find("score=85"), std::string::npos);
}

TEST_F(RiskTest, CancelInTheAlertLeavesTheScreen) {
  tester.tap("重新测评");
  tester.tap("取消");
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back(), screen);
  // The count stays at the 1 from SetUp: cancelling starts no update.
  EXPECT_EQ(screen->buildCount(), 1);
}

TEST_F(RiskTest, AFailedUpdateOrRefreshKeepsTheOldResult) {
  // An update answer whose ret is not "0" shows its ret_msg as a toast at the bottom. No info
  // fetch and no rebuild follow.
  service.on("POST", kUpdateRisk, Answer::json(R"({"ret":"20011","ret_msg":"测评提交失败"})"));
  screen->getScore("85");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("测评提交失败"); }));
  auto toasts = kit::Toast::toastsIn(*window);
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back()->position(), kit::ToastPosition::Bottom);
  tester.pump(1);
  EXPECT_TRUE(received("GET", kAccountInfo).empty());
  EXPECT_EQ(screen->buildCount(), 1);
  EXPECT_EQ(screen->headInvestmentStyleLabel()->text(), "您的投资风格：稳健型");
  // Waits for the first toast to go, so that the next isShown can only see the second message.
  tester.pump(4);

  service.on("POST", kUpdateRisk, Answer::json(R"({"ret":"0"})"));
  // This time the update succeeds but the info answer fails. Its ret_msg is shown and the screen
  // keeps its old result.
  service.on("GET", kAccountInfo, Answer::json(R"({"ret":"20012","ret_msg":"账户信息暂不可用"})"));
  screen->getScore("85");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("账户信息暂不可用"); }));
  EXPECT_EQ(screen->buildCount(), 1);
  EXPECT_EQ(screen->headInvestmentStyleLabel()->text(), "您的投资风格：稳健型");
}

TEST_F(RiskTest, AClosedScreenIsLeftAlone) {
  // The update is held at the service until releaseStalled(). waitForRequest makes sure it was
  // sent before the screen is closed.
  service.stall("POST", kUpdateRisk);
  std::weak_ptr<KTEvaluationResultViewController> weak = screen;
  screen->getScore("85");
  ASSERT_TRUE(service.waitForRequest(1).has_value());
  root->popToRootViewController(false);
  screen.reset();
  tester.pump(1);
  // The weak pointer expiring shows that the pending request does not keep the screen alive. Once
  // the answer comes, no info fetch follows.
  EXPECT_TRUE(weak.expired());
  service.releaseStalled();
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);
  EXPECT_TRUE(received("GET", kAccountInfo).empty());
}

// --- The questionnaire page --------------------------------------------------------------------

class Scores : public KTEvaluationViewControllerDelegate {
 public:
  // Records every score the page passes on, in order.
  void getScore(const std::string& score) override { scores.push_back(score); }
  std::vector<std::string> scores;
};

class QuestionnaireTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
  }
  // Each page gets the shared recorder as its delegate and is pushed without animation. The
  // one-second pump lets its load start.
  std::shared_ptr<KTEvaluationViewController> open(const std::string& address) {
    auto page = KTEvaluationViewController::initWithUrlString(address);
    page->setTitle("风险测评");
    page->delegate = scores;
    root->pushViewController(page, false);
    tester.pump(1);
    return page;
  }
  std::string pageAddress() const {
    return "http://127.0.0.1:" + std::to_string(service.httpPort()) + "/content/resource/mobile/evaluation/evaluation.html";
  }
  // One recorder serves every page opened in a test, so the cases clear it first.
  std::shared_ptr<Scores> scores = std::make_shared<Scores>();
};

TEST_F(QuestionnaireTest, TheAddressFilter) {
  // `loads` is what webViewShouldStartLoad returns, and `score` is the text the delegate receives,
  // if any. The two hosts given load. A callback with exactly one `score` or `result` value passes
  // it on raw, spaces included. A second parameter, an empty value, a missing "=", the path form
  // or another host pass nothing on.
  const struct {
    std::string address;
    bool loads;
    std::optional<std::string> score;
  } cases[] = {
      {"http://127.0.0.1:1/content/resource/mobile/evaluation/q2.html", true, std::nullopt},
      {"https://www.kestrova.example/help.html", true, std::nullopt},
      {"https://elsewhere.example/page.html", false, std::nullopt},
      {"kestrova://evaluation/callback?score=85", false, "85"},
      {"kestrova://evaluation/callback?score=72.5", false, "72.5"},
      {"kestrova://evaluation/callback?result= 60 ", false, " 60 "},
      {"kestrova://evaluation/callback?score=85&x=1", false, std::nullopt},
      {"kestrova://evaluation/callback?score=", false, std::nullopt},
      {"kestrova://evaluation/callback?score", false, std::nullopt},
      {"kestrova://evaluation/callback/85", false, std::nullopt},
      {"https://elsewhere.example/callback?score=abc", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    scores->scores.clear();
    auto page = open(pageAddress());
    // The HUD is shown first, so whether it still shows after the call tells whether the filter
    // kept it or hid it.
    page->showHUD();
    const bool loads = page->webViewShouldStartLoad(*page->evaluationWebView(), kit::WebRequest{c.address, {}},
                                                    kit::WebNavigationType::LinkClicked);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(page->hud()->isShowing(), c.loads);
    tester.pump(1);
    if (c.score) {
      ASSERT_EQ(scores->scores.size(), 1u);
      EXPECT_EQ(scores->scores[0], *c.score);
      // A delivered score pops the page, leaving only the root.
      EXPECT_EQ(root->viewControllers().size(), 1u);
    } else {
      EXPECT_TRUE(scores->scores.empty());
      EXPECT_EQ(root->viewControllers().back(), page);
    }
    // Every case starts from a freshly opened page.
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(QuestionnaireTest, WithoutNetworkTheCallbackOnlyToasts) {
  auto page = open(pageAddress());
  // With the reachability flags forced to 0, every callback form is answered with the no-network
  // toast only. This includes forms that carry no valid score, and none of them reaches the
  // delegate.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  // Any callback says so, also one that carries no score.
  for (const char* address : {"kestrova://evaluation/callback/85", "kestrova://evaluation/callback?score",
                              "kestrova://evaluation/callback?score=85"}) {
    SCOPED_TRACE(address);
    // Waits for the previous toast to go, so that each callback's toast is seen on its own.
    tester.pump(4);  // the toast before goes
    EXPECT_FALSE(tester.isShown(kit::localizedString("no_network_string")));
    page->evaluationWebView()->followLinkFromPage(address);
    EXPECT_TRUE(tester.isShown(kit::localizedString("no_network_string")));
  }
  tester.pump(1);
  EXPECT_TRUE(scores->scores.empty());
  EXPECT_EQ(root->viewControllers().back(), page);
  // Once the network is reported reachable again, the same callback delivers "85".
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  tester.pump(4);
  page->evaluationWebView()->followLinkFromPage("kestrova://evaluation/callback?score=85");
  tester.pump(1);
  EXPECT_EQ(scores->scores, std::vector<std::string>{"85"});
}

TEST_F(QuestionnaireTest, AFailedLoadOffersARetry) {
  // Port 1 on loopback fails quickly, which brings up the cover with the retry view.
  auto page = open("http://127.0.0.1:1/content/resource/mobile/evaluation/evaluation.html");
  ASSERT_TRUE(tester.pumpUntil([&] { return !page->coverView()->isHidden(); }));
  EXPECT_TRUE(tester.isShown("请点击重试"));
  const size_t sent = page->evaluationWebView()->sentRequests().size();
  // The retry hides the cover and loads again (the same quick failure then shows it again).
  auto button = tester.findOne("请点击重试");
  ASSERT_TRUE(button);
  // didClickToResty takes the RetryView, so the view is found as the superview of the text's
  // button.
  auto* retry = dynamic_cast<RetryView*>(button->superview());
  ASSERT_TRUE(retry);
  page->didClickToResty(*retry);
  EXPECT_TRUE(page->coverView()->isHidden());
  EXPECT_TRUE(page->hud()->isShowing());
  // The retry hides the cover, shows the HUD and sends exactly one more request.
  EXPECT_EQ(page->evaluationWebView()->sentRequests().size(), sent + 1);
  ASSERT_TRUE(tester.pumpUntil([&] { return !page->coverView()->isHidden(); }));
}

TEST_F(QuestionnaireTest, BackAsksBeforeLeaving) {
  auto page = open(pageAddress());
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("风险承受能力评估问卷"); }));
  page->backAction();
  // Back does not pop at once; it asks with kLeaveMessage.
  EXPECT_TRUE(tester.isShown(KTEvaluationViewController::kLeaveMessage));
  tester.tap("取消");
  tester.pump(1);
  // After cancel, the page and its loaded questionnaire stay. After confirm, the page is popped
  // and no score is passed on.
  EXPECT_EQ(root->viewControllers().back(), page);
  EXPECT_TRUE(tester.isShown("风险承受能力评估问卷"));
  page->backAction();
  tester.tap("确定");
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().size(), 1u);
  EXPECT_TRUE(scores->scores.empty());
}

TEST(ScoreText, NumericTests) {
  const struct {
    const char* text;
    bool isInt, isFloat;
  } cases[] = {
      {"85", true, true},   {"-3", true, true},    {" 60 ", true, true}, {"72.5", false, true},
      {".5", false, true},  {"1e3", false, true},  {"", false, false},   {"85&x", false, false},
      {"abc", false, false}, {"7.", false, true},  {"1e", false, false}, {"0x10", false, false},
      {"- 3", false, false}, {"nan", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KTEvaluationViewController::isPureInt(c.text), c.isInt) << c.text;
    EXPECT_EQ(KTEvaluationViewController::isPureFloat(c.text), c.isFloat) << c.text;
  }
}

}  // namespace
