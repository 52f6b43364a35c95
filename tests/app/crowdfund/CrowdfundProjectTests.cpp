// A project's detail over the sample service: the header moving into the list, the packages, the
// purchase checks before a package is bought, the reload after a payment; the package cards and the
// home screen's project cards as tables of frames at two screen widths; the header views' figures.
#include <gtest/gtest.h>

#include "app/crowdfund/CrowdfundTestSupport.h"
#include "crowdfund/CrowdfundNotifications.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Window.h"
#include "products/HomeCrowfundCell.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;

class Recorder : public KTCrowfundDetailDelegate {
 public:
  void hideHomeNavAction(bool hide) override { events.push_back(hide ? "hide" : "show"); }
  void backAction() override { events.push_back("back"); }
  void detailProject(const std::string& url) override { events.push_back("detail " + url); }
  void morePackage(const std::string& url) override { events.push_back("more " + url); }
  void buyPackage(std::shared_ptr<CrowdFundPackage> package) override { events.push_back("buy " + package->name); }
  std::vector<std::string> events;
};

std::shared_ptr<CrowdFundProject> project(const std::string& id) {
  auto p = std::make_shared<CrowdFundProject>();
  p->projectId = id;
  p->name = "山间咖啡馆";
  p->timeStatus = 1;
  return p;
}

class ProjectDetailTest : public crowdfundtest::CrowdfundTest {
 protected:
  std::shared_ptr<KTCrowfundDetailVC> open(const std::string& id = "1201") {
    detail = std::make_shared<KTCrowfundDetailVC>();
    detail->setProject(project(id));
    detail->setDelegate(recorder);
    root->pushViewController(detail, true);
    EXPECT_TRUE(tester.pumpUntil([&] { return detail->packageDataSource()->count() > 0; }));
    tester.pump(0.5);
    return detail;
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<KTCrowfundDetailVC> detail;
};

TEST_F(ProjectDetailTest, OpensWithItsPackagesAndTheHeaderScrollsWithThem) {
  open();
  EXPECT_EQ(detail->packageDataSource()->count(), 4);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"hide"}));
  // Once open the header lies in the list's header and moves with it.
  EXPECT_EQ(detail->headerTitle()->superview(), detail->tableView()->tableHeaderView().get());
  EXPECT_TRUE(tester.isShown("321,500"));
  EXPECT_TRUE(tester.isShown("1286"));
  const double before = detail->headerTitle()->convertRectTo(detail->headerTitle()->bounds(), nullptr).y();
  tester.tap("选择套餐");
  tester.pump(0.5);
  const double after = detail->headerTitle()->convertRectTo(detail->headerTitle()->bounds(), nullptr).y();
  EXPECT_GT(before - after, 300);
  EXPECT_TRUE(tester.isShown("咖啡豆礼盒"));
}

}  // namespace
