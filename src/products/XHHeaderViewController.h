#pragma once
// The band at the top of the home screen: "我的理财" with a small line of the user's income over
// the last five days and a bubble that announces the newest day's income once, and "我的项目".
// Each half is one big button whose tap goes to the delegate (the home screen).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/DelayedCall.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"
#include "ui/KLGSimpleLineGraphView.h"

namespace kestrova {

// The newest income day the user has acknowledged by opening my finance from the header.
inline constexpr const char* kHomeNewIncomeDateKey = "HomeNewIncomeDate";

class HomeHeaderDelegate {
 public:
  virtual ~HomeHeaderDelegate() = default;
  virtual void clickMyFinance() = 0;
  virtual void clickMyCrowdfunding() = 0;
};

// The income of the last days, oldest first, with their "MM.dd" labels.
struct HomeIncomeSeries {
  std::vector<double> values;
  std::vector<std::string> dates;
};

class XHHeaderViewController : public kit::ViewController, public KLGSimpleLineGraphDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr double kBandHeight = 150;
  static constexpr double kBoxWidth = 76;
  static constexpr double kBubbleDelay = 0.5;
  static constexpr double kGaugeValue = 50;  // the projects gauge always shows half of its scale

  static constexpr int kIncomeDays = 5;

  static std::shared_ptr<XHHeaderViewController> create(const kit::Rect& frame, unsigned type,
                                                        double heightNav);
  ~XHHeaderViewController() override;
  std::string className() const override { return "XHHeaderViewController"; }

  void loadData();
  void changeView();
  void changeBubbleView();
  void checkNewDate();
  void clickButton(int tag);
  int getCount() const;

  // While the list scrolls.
  void setAlpha(double alpha);
  void setOffset(double offset);
  void setEnableButton(bool enable);
  double alpha() const { return alpha_; }
  double offset() const { return offset_; }
  bool enableButton() const { return enableButton_; }

  // The series as it arrived (tests set it directly).
  void setChartData(std::vector<double> values, std::vector<std::string> dates);
  const std::vector<double>& chartDataArray() const { return chartDataArray_; }
  const std::vector<std::string>& chartDateArray() const { return chartDateArray_; }

  int numberOfPointsInGraph() override { return 5; }
  float valueForIndex(int index) override;
  int numberOfGapsBetweenLabels() override { return 1; }

  void setDelegate(std::weak_ptr<HomeHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
  const std::shared_ptr<kit::View>& lineView() const { return lineView_; }
  const std::vector<std::shared_ptr<kit::View>>& bubbleViews() const { return bubbleArray_; }
  const std::vector<std::shared_ptr<kit::Label>>& bubbleLabels() const { return bubbleLabelArray_; }
  const std::vector<std::shared_ptr<kit::Button>>& buttons() const { return buttons_; }
  // One chart per segment: the income line, then the projects gauge; in a segment once data came.
  const std::vector<std::shared_ptr<kit::View>>& chartViews() const { return chartViewArray_; }

 private:
  void initView();
  void showIncome(std::optional<HomeIncomeSeries> series);
  // The service's daily income of all holdings over kIncomeDays days, ending today.
  void loadIncomeFromService();

  std::weak_ptr<HomeHeaderDelegate> delegate_;
  unsigned headerViewType_ = 3;
  double heightNav_ = 64;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<kit::View> lineView_;
  std::vector<std::shared_ptr<kit::View>> backViewArray_;
  std::vector<std::shared_ptr<kit::View>> chartViewArray_;
  std::vector<std::shared_ptr<kit::View>> bubbleArray_;
  std::vector<std::shared_ptr<kit::Label>> bubbleLabelArray_;
  std::vector<std::shared_ptr<kit::Button>> buttons_;
  std::vector<double> chartDataArray_;
  std::vector<std::string> chartDateArray_;
  double alpha_ = 1;
  double offset_ = 0;
  bool enableButton_ = true;
  kit::ObserverToken activeToken_;
  kit::DelayedCall bubbleCall_;
};

}  // namespace kestrova
