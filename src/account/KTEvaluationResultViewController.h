#pragma once
// "风险等级": the user's risk-tolerance result as the account info holds it: a picture, the
// investment style and its summary, the traits of that kind of investor, and a one-to-five star
// grade. The button below offers the questionnaire again; its score goes to the service, the
// account info is fetched again and the screen rebuilds itself from it.
//
// Made with create() and pushed; it reads AccountManager's account info.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KTEvaluationViewController.h"
#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"

namespace kestrova {

class KTEvaluationResultViewController : public BaseViewController,
                                         public KTEvaluationViewControllerDelegate {
 public:
  static std::shared_ptr<KTEvaluationResultViewController> create();
  std::string className() const override { return "KTEvaluationResultViewController"; }

  static constexpr const char* kGradeAlertMessage =
      "为了给您提供个性化的金融服务，请根据您的真实情况进行风险等级测评，以确认您的风险承受力，确认测评？";
  // The questionnaire page, below the static resource base.
  static std::string evaluationAddress();

  void viewDidLoad() override;

  // Rebuilds every view from the account info held now.
  void queryRistLevel();
  // The grade line and the five stars for a star count.
  void reloadStarData(int32_t count);
  void handleGradeAction();
  // Fetches the account info and rebuilds from it.
  void updateAccountInfo();
  void getScore(const std::string& score) override;

  // Risk type → picture name or localized text; none for a type without an entry.
  static std::optional<std::string> getRiskImage(uint32_t riskType);
  static std::optional<std::string> getRiskSummary(uint32_t riskType);
  static std::optional<std::string> getRiskDetail(uint32_t riskType);
  // Star count → grade name (each begins with a space); none outside 1 to 5.
  static std::optional<std::string> getStarName(int32_t count);

  // --- Views, for tests.
  const std::shared_ptr<kit::ScrollView>& backgroudScrollView() const { return backgroudScrollView_; }
  const std::shared_ptr<kit::ImageView>& headRiskImageView() const { return headRiskImageView_; }
  const std::shared_ptr<kit::Label>& headInvestmentStyleLabel() const { return headInvestmentStyleLabel_; }
  const std::shared_ptr<kit::Label>& headRiskSummaryLabel() const { return headRiskSummaryLabel_; }
  const std::shared_ptr<kit::Label>& descriptionTitleLabel() const { return descriptionTitleLabel_; }
  const std::shared_ptr<kit::Label>& descriptionDetailLabel() const { return descriptionDetailLabel_; }
  const std::shared_ptr<kit::Label>& starGradeLabel() const { return starGradeLabel_; }
  const std::vector<std::shared_ptr<kit::ImageView>>& starImageViews() const { return starImageViews_; }
  const std::shared_ptr<kit::Button>& gradeButton() const { return gradeButton_; }
  // How many times the screen has been built.
  int buildCount() const { return buildCount_; }

 private:
  std::shared_ptr<KTEvaluationResultViewController> self();
  double buildHead(double width);
  double buildDescription(double top, double width);
  double buildStars(double top, double width);
  double buildButton(double top, double width);

  std::shared_ptr<kit::ScrollView> backgroudScrollView_;
  std::shared_ptr<kit::View> headView_;
  std::shared_ptr<kit::View> descriptionView_;
  std::shared_ptr<kit::View> starView_;
  std::shared_ptr<kit::ImageView> headRiskImageView_;
  std::shared_ptr<kit::Label> headInvestmentStyleLabel_;
  std::shared_ptr<kit::Label> headRiskSummaryLabel_;
  std::shared_ptr<kit::Label> descriptionTitleLabel_;
  std::shared_ptr<kit::Label> descriptionDetailLabel_;
  std::shared_ptr<kit::Label> starGradeLabel_;
  std::vector<std::shared_ptr<kit::ImageView>> starImageViews_;
  std::shared_ptr<kit::Button> gradeButton_;
  int buildCount_ = 0;
};

}  // namespace kestrova
