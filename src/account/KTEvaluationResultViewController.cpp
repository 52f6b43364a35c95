/*
 * Builds the risk-result screen as four sections stacked in one scroll view: head, description,
 * stars and button. Each builder takes the running y and returns the next, so the content height
 * follows however many lines the localized texts wrap to. Every text and picture comes from the
 * account info AccountManager holds when queryRistLevel runs, looked up by risk type through the
 * static tables. The button's alert pushes the questionnaire with this screen as its delegate. A
 * returned score goes to updateRiskLevel, then updateAccountInfo, and the whole screen is rebuilt
 * only when both succeed.
 */
#include "account/KTEvaluationResultViewController.h"

#include <cmath>

#include "api/ApiHosts.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

const kit::Color kBackground = kit::Color::white(239.0 / 255);
const kit::Color kLine = kit::Color::white(200.0 / 255);
// Thickness of the separators; line() is placed at height - kPixel so that it sits on a section's
// bottom edge.
constexpr double kPixel = 0.5;

// One grey value fills all three channels, so 102 gives rgb255(102, 102, 102). Alignment is set
// only when centred is true, and the label has no text yet.
std::shared_ptr<kit::Label> makeLabel(const kit::Rect& frame, double fontSize, int grey, bool centred) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(fontSize));
  label->setTextColor(rgb255(grey, grey, grey));
  label->setBackgroundColor(kit::Color::clear());
  if (centred) label->setTextAlignment(kit::TextAlignment::Center);
  return label;
}

// A label of as many lines as its text needs, its height rounded up.
void fitLines(kit::Label& label) {
  label.setNumberOfLines(0);
  // The text never reaches the 10000 height limit, so only the width decides where lines wrap.
  const auto size = label.sizeThatFits(kit::Size{label.frame().width(), 10000});
  auto frame = label.frame();
  // An empty text gets height 0, so the next section closes up under it and only the gaps remain.
  frame.size.height = label.text().empty() ? 0 : std::ceil(size.height);
  label.setFrame(frame);
}

// A one-line text in `parent`.
std::shared_ptr<kit::Label> addText(kit::View& parent, const kit::Rect& frame, const std::string& text, double fontSize,
                                    int grey, bool centred) {
  auto label = makeLabel(frame, fontSize, grey, centred);
  label->setText(text);
  parent.addSubview(label);
  return label;
}

// A text of as many lines as it needs, `gap` below `above` across `width` less the margins.
std::shared_ptr<kit::Label> addLinesBelow(kit::View& parent, const kit::Label& above, double gap, double width,
                                          const std::string& text, double fontSize, int grey, bool centred) {
  // Starts at height 0 at x 10, and fitLines then gives the real height. For example, a label
  // above that ends at y 125, with a gap of 8.5, puts the top at 133.5.
  auto label = makeLabel(kit::Rect(10, above.frame().maxY() + gap, width - 20, 0), fontSize, grey, centred);
  label->setText(text);
  fitLines(*label);
  parent.addSubview(label);
  return label;
}

// Ends a wait on the account service: the overlay goes and a failure shows its message at the
// bottom. True when the call succeeded.
bool endAccountWait(kit::ViewController& screen, const std::optional<kit::Error>& error) {
  // The overlay is hidden before the error is checked, so success and failure both clear it. The
  // toast shows the error's domain.
  kit::ProgressOverlay::hideAllOn(*screen.view(), true);
  if (!error) return true;
  kit::Toast::show(error->domain, AccountManager::kToastDuration, kit::ToastPosition::Bottom);
  return false;
}

std::shared_ptr<kit::View> line(double y, double width) {
  auto view = std::make_shared<kit::View>(kit::Rect(0, y, width, kPixel));
  view->setBackgroundColor(kLine);
  return view;
}

}  // namespace

// self() relies on shared_from_this, so the screen must be owned by a shared_ptr; create() makes
// sure of that.
std::shared_ptr<KTEvaluationResultViewController> KTEvaluationResultViewController::create() {
  return std::make_shared<KTEvaluationResultViewController>();
}

std::shared_ptr<KTEvaluationResultViewController> KTEvaluationResultViewController::self() {
  return std::static_pointer_cast<KTEvaluationResultViewController>(shared_from_this());
}

std::string KTEvaluationResultViewController::evaluationAddress() {
  return resourceBaseAddress() + "/evaluation/evaluation.html";
}

// Only types 1, 2, 4, 6 and 7 have an entry. Any other type, including the 0 used when there is no
// account info, leaves the image view empty.
std::optional<std::string> KTEvaluationResultViewController::getRiskImage(uint32_t riskType) {
  switch (riskType) {
    case 1: return "icon_pig";
    case 2: return "icon_money";
    case 4: return "iocn_balance";
    case 6: return "iocn_brokenline";
    case 7: return "icon_telescope";
    default: return std::nullopt;
  }
}

// Types 6 and 7 share one summary but get different details in getRiskDetail.
std::optional<std::string> KTEvaluationResultViewController::getRiskSummary(uint32_t riskType) {
  switch (riskType) {
    case 1: return kit::localizedString("evaluation_risk_guard_summary");
    case 2: return kit::localizedString("evaluation_risk_firm_summary");
    case 4: return kit::localizedString("evaluation_risk_balance_summary");
    case 6:
    case 7: return kit::localizedString("evaluation_risk_positive_summary");
    default: return std::nullopt;
  }
}

std::optional<std::string> KTEvaluationResultViewController::getRiskDetail(uint32_t riskType) {
  switch (riskType) {
    case 1: return kit::localizedString("evaluation_risk_guard_detail");
    case 2: return kit::localizedString("evaluation_risk_firm_detail");
    case 4: return kit::localizedString("evaluation_risk_balance_detail");
    case 6: return kit::localizedString("evaluation_risk_positive_detail");
    case 7: return kit::localizedString("evaluation_risk_radical_detail");
    default: return std::nullopt;
  }
}

// reloadStarData raises counts below 1 to 1 before asking, and it supplies its own name above 5.
std::optional<std::string> KTEvaluationResultViewController::getStarName(int32_t count) {
  switch (count) {
    case 1: return " 一级";
    case 2: return " 二级";
    case 3: return " 三级";
    case 4: return " 四级";
    case 5: return " 五级";
    default: return std::nullopt;
  }
}

void KTEvaluationResultViewController::viewDidLoad() {
  // Builds at once from whatever account info is held now; loading the view starts no fetch.
  BaseViewController::viewDidLoad();
  setTitle("风险等级");
  view()->setBackgroundColor(kBackground);
  queryRistLevel();
}

void KTEvaluationResultViewController::queryRistLevel() {
  // Removing the old scroll view and emptying starImageViews_ makes a rebuild after a new score
  // replace the content instead of stacking a second copy. buildStars appends five stars on every
  // build.
  if (backgroudScrollView_) backgroudScrollView_->removeFromSuperview();
  backgroudScrollView_.reset();
  starImageViews_.clear();
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  const double width = bounds.size.width;
  // The scroll view starts below the navigation bar and fills the rest of the view.
  backgroudScrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, top, width, bounds.size.height - top));
  backgroudScrollView_->setBackgroundColor(kit::Color::clear());
  view()->addSubview(backgroudScrollView_);

  // Worked example: a head of 180 and a description of 120 put the stars at 300 to 403 and the
  // button at 423 to 467, so the content height is 477.
  double y = buildHead(width);
  y = buildDescription(y, width);
  y = buildStars(y, width);
  y = buildButton(y, width);
  backgroudScrollView_->setContentSize(kit::Size{width, y + 10});
  auto info = AccountManager::currentAccountManager().accountInfo();
  // Must follow buildStars, because reloadStarData indexes the five star views. With no account
  // info the count is 0, which still lights one star.
  reloadStarData(info ? info->itemRiskStar : 0);
  bringNavigationBarToFront();
  ++buildCount_;
}

double KTEvaluationResultViewController::buildHead(double width) {
  auto info = AccountManager::currentAccountManager().accountInfo();
  const uint32_t type = info ? info->itemRiskType : 0;
  // The head is made with height 0 and sized once the summary label knows how many lines it needs.
  headView_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, 0));
  headView_->setBackgroundColor(kit::Color::white());

  // A 65-point picture centred across the width. On a 320-wide view it starts at x 127.5, and it
  // runs from y 24 to 89.
  headRiskImageView_ = std::make_shared<kit::ImageView>(kit::Rect((width - 65) / 2, 24, 65, 65));
  if (auto image = getRiskImage(type)) headRiskImageView_->setImage(kit::imageNamed(*image));
  headView_->addSubview(headRiskImageView_);

  // The style line sits 20 below the picture, at y 109 to 125 in the example above.
  headInvestmentStyleLabel_ =
      addText(*headView_, kit::Rect(10, headRiskImageView_->frame().maxY() + 20, width - 20, 16),
              "您的投资风格：" + (info ? info->itemRiskName : std::string()), 16, 49, true);
  headRiskSummaryLabel_ = addLinesBelow(*headView_, *headInvestmentStyleLabel_, 8.5, width,
                                        getRiskSummary(type).value_or(""), 14, 102, true);

  // The bottom padding of 23.5 closes the white head, and the hairline is drawn inside that
  // padding.
  const double height = headRiskSummaryLabel_->frame().maxY() + 23.5;
  headView_->setFrame(kit::Rect(0, 0, width, height));
  headView_->addSubview(line(height - kPixel, width));
  backgroudScrollView_->addSubview(headView_);
  return height;
}

double KTEvaluationResultViewController::buildDescription(double top, double width) {
  auto info = AccountManager::currentAccountManager().accountInfo();
  const uint32_t type = info ? info->itemRiskType : 0;
  descriptionView_ = std::make_shared<kit::View>(kit::Rect(0, top, width, 0));
  descriptionView_->setBackgroundColor(kBackground);

  // The title's name comes from AccountInfoModel::getRiskName, not from the account's own
  // itemRiskName shown in the head.
  descriptionTitleLabel_ = addText(*descriptionView_, kit::Rect(10, 15, width - 20, 14),
                                   AccountInfoModel::getRiskName(type).value_or("") + "投资者特点：", 14, 165, false);
  descriptionDetailLabel_ = addLinesBelow(*descriptionView_, *descriptionTitleLabel_, 14, width,
                                          getRiskDetail(type).value_or(""), 12, 165, false);

  // Returns an absolute y: the section's top plus its height.
  const double height = descriptionDetailLabel_->frame().maxY() + 14;
  descriptionView_->setFrame(kit::Rect(0, top, width, height));
  backgroudScrollView_->addSubview(descriptionView_);
  return top + height;
}

double KTEvaluationResultViewController::buildStars(double top, double width) {
  starView_ = std::make_shared<kit::View>(kit::Rect(0, top, width, 103));
  starView_->setBackgroundColor(kit::Color::white());
  starView_->addSubview(line(0, width));
  starView_->addSubview(line(103 - kPixel, width));
  starGradeLabel_ = makeLabel(kit::Rect(0, 23.5, width, 19), 16, 102, true);
  starView_->addSubview(starGradeLabel_);
  // Five 20-point stars 35 apart span 4 × 35 + 20 = 160 points, so this centres them. At width 320
  // they start at x 80, 115, 150, 185 and 220.
  const double left = (width - 160) / 2;
  for (int i = 0; i < 5; ++i) {
    auto star = std::make_shared<kit::ImageView>(kit::Rect(left + 35 * i, 56, 20, 20));
    starImageViews_.push_back(star);
    starView_->addSubview(star);
  }
  backgroudScrollView_->addSubview(starView_);
  return top + 103;
}

double KTEvaluationResultViewController::buildButton(double top, double width) {
  gradeButton_ = std::make_shared<kit::Button>(kit::Rect(10, top + 20, width - 20, 44));
  gradeButton_->setTitle(kit::localizedString("evaluation_grade_button_title"));
  gradeButton_->setTitleColor(kit::Color::black());
  gradeButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("btn_default_red.png")));
  gradeButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("btn_focus_red.png")),
                                   kit::controlstate::Highlighted);
  // The button keeps its action closure, so the screen is captured weakly to keep the button from
  // holding it alive.
  std::weak_ptr<KTEvaluationResultViewController> weak = self();
  gradeButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->handleGradeAction();
  });
  backgroudScrollView_->addSubview(gradeButton_);
  // The caller adds 10 below this value to get the content height.
  return gradeButton_->frame().maxY();
}

void KTEvaluationResultViewController::reloadStarData(int32_t count) {
  // Counts below 1 become 1. Above 5 there is no name, so " 五级" is used and all five stars light.
  // For example, 3 gives " 三级" with stars one to three lit and four and five plain.
  const int32_t n = count <= 1 ? 1 : count;
  // Above five every star is lit and the grade is the highest there is.
  const std::string name = getStarName(n).value_or(n > 5 ? " 五级" : "");
  const std::string prefix = kit::localizedString("evaluation_risk_bearing");
  kit::TextStyleRun gradeRun;
  // The run is measured in UTF-16 units and covers only the grade name after the prefix, which it
  // draws darker.
  gradeRun.range = kit::TextRange{kit::utf16Length(prefix), kit::utf16Length(name)};
  gradeRun.color = rgb255(49, 49, 49);
  starGradeLabel_->setStyledText(prefix + name, {gradeRun});
  for (int i = 1; i <= 5; ++i) {
    starImageViews_[static_cast<size_t>(i - 1)]->setImage(
        kit::imageNamed(i <= n ? "icon_star_focus" : "icon_star_default"));
  }
}

void KTEvaluationResultViewController::handleGradeAction() {
  std::weak_ptr<KTEvaluationResultViewController> weak = self();
  // Button index 0 is "取消" and index 1 is "确认"; only 1 goes on.
  auto alert = std::make_shared<KTAlertView>(*this, "风险测评", kGradeAlertMessage,
                                             std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"确认"});
  alert->setHandler([weak](kit::AlertView&, int index) {
    auto s = weak.lock();
    // The questionnaire is pushed only while the screen is alive and inside a navigation
    // controller. It reports its score back here through getScore.
    if (!s || index != 1 || !s->navigationController()) return;
    auto page = KTEvaluationViewController::initWithUrlString(evaluationAddress());
    page->setTitle("风险测评");
    page->delegate = std::static_pointer_cast<KTEvaluationViewControllerDelegate>(s);
    s->navigationController()->pushViewController(page, true);
  });
  alert->show();
}

void KTEvaluationResultViewController::getScore(const std::string& score) {
  // Two waits run in a chain: endAccountWait clears this overlay, then updateAccountInfo shows its
  // own. A failure at either step shows a toast and leaves the old content on screen.
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<KTEvaluationResultViewController> weak = self();
  AccountManager::currentAccountManager().updateRiskLevel(
      score, [weak](const std::optional<kit::Error>& error, std::optional<kit::Value>) {
        if (auto s = weak.lock(); s && endAccountWait(*s, error)) s->updateAccountInfo();
      });
}

void KTEvaluationResultViewController::updateAccountInfo() {
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<KTEvaluationResultViewController> weak = self();
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel>) {
        // Only a successful fetch rebuilds. The model in the callback is not used, because
        // queryRistLevel reads AccountManager again.
        if (auto s = weak.lock(); s && endAccountWait(*s, error)) s->queryRistLevel();
      });
}

}  // namespace kestrova
