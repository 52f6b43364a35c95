#include "app/KTFeedBackViewController.h"

#include "api/CheckNetwork.h"
#include "api/SessionMark.h"
#include "app/AppStatus.h"
#include "feedback/FeedbackParser.h"
#include "feedback/FeedbackSettings.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Regex.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "passport/KORUMainManager.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {
// Any of Unicode's line breaks: LF, VT, FF, CR, NEL, the line and the paragraph separator.
bool containsLineBreak(std::string_view text) {
  static constexpr std::string_view kBreaks[] = {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"};
  for (auto mark : kBreaks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}
}  // namespace

KTFeedBackViewController::KTFeedBackViewController() : feedBackEngine_(feedback::FeedbackEngine::make()) {}

void KTFeedBackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kit::localizedString("more_feedback_title"));
  initView();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto self = std::static_pointer_cast<KTFeedBackViewController>(weak.lock())) self->submit();
      },
      kSubmitTitle));
  progressHUD_ = std::make_shared<kit::ProgressOverlay>(*view());
  view()->addSubview(progressHUD_);
  progressHUD_->hide(false);
}

void KTFeedBackViewController::initView() {
  auto& root = view();
  root->setBackgroundColor(kit::Color::white(239.0 / 255));
  const double width = kit::mainScreenSize().width;
  const double boxHeight = kit::mainScreenSize().height >= 568 ? 143 : 105;
  auto boxImage = [] {
    auto image = kit::imageNamed("feedback_content_bg.png");
    return image ? stretchableImage(*image, 6, 6) : nullptr;
  };
  const kit::Rect textFrame(10, heightNavBar() + 15, width - 20, boxHeight);
  auto textBox = std::make_shared<kit::ImageView>(textFrame);
  textBox->setImage(boxImage());
  root->addSubview(textBox);
  textView_ = std::make_shared<kit::TextView>(textFrame);
  textView_->setBackgroundColor(kit::Color::clear());
  textView_->setPlaceholderColor(kit::Color::white(0.67));
  textView_->setFont(kit::Font::system(14));
  textView_->setDelegate(std::dynamic_pointer_cast<kit::TextViewDelegate>(shared_from_this()));
  textView_->setPlaceholder(kit::localizedString("more_feedback_content_hint"));
  root->addSubview(textView_);

  const kit::Rect contactFrame(10, textFrame.maxY() + 15, width - 20, 36);
  auto contactBox = std::make_shared<kit::ImageView>(contactFrame);
  contactBox->setImage(boxImage());
  root->addSubview(contactBox);
  contactTextField_ = std::make_shared<kit::TextField>(
      kit::Rect(contactFrame.minX() + 5, contactFrame.minY() + 9, contactFrame.width() - 10, contactFrame.height() - 18));
  contactTextField_->setPlaceholder(kit::localizedString("more_feedback_contact_hint"));
  contactTextField_->setFont(kit::Font::system(14));
  contactTextField_->setBorderStyle(kit::TextBorderStyle::None);
  root->addSubview(contactTextField_);
}

bool KTFeedBackViewController::textViewShouldChangeText(kit::TextView& textView, kit::TextRange,
                                                        const std::string& replacement) {
  if (containsLineBreak(replacement)) {
    textView.resignFirstResponder();
    return false;
  }
  // The replaced part is not subtracted: at the limit no replacement goes in, deleting still does.
  if (!replacement.empty() && kit::utf16Length(textView.text()) + kit::utf16Length(replacement) > kMaxLength) return false;
  return true;
}

bool KTFeedBackViewController::isValidateEmail(const std::string& text) {
  // The address rule: before the at sign runs of letters and digits joined by single "_", "|" or
  // ".", at least two characters, ending in a letter or digit; after it labels (letters and digits,
  // one inner hyphen at most) each closed by a dot, then two or more letters. Written so that no
  // text makes the matcher backtrack without end, and no longer than an address can be.
  static const std::string pattern =
      R"(^(?=[^@]{2,}@)[a-z0-9A-Z]+(?:[_|.][a-z0-9A-Z]+)*@(?:[a-z0-9A-Z]+(?:-[a-z0-9A-Z]+)?\.)+[a-zA-Z]{2,}$)";
  if (text.size() > 254) return false;
  return kit::regexMatchesWhole(pattern, text);
}

void KTFeedBackViewController::showAlert(const std::string& title, const std::string& message) {
  alert_ = std::make_shared<KTAlertView>(*this, title, message, std::weak_ptr<kit::AlertViewDelegate>(),
                                         std::string("确定"));
  alert_->show();
}

void KTFeedBackViewController::submit() {
  textView_->resignFirstResponder();
  contactTextField_->resignFirstResponder();
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  auto model = currentLogin();
  feedBackEngine_->userId = model ? model->uid.value_or("") : "";
  feedBackEngine_->userName = model ? model->displayname.value_or("") : "";
  feedback::AppInfo info;
  info.name = kAppName;
  info.version = AppStatus::checkCurrentVersion();
  info.buildVersion = AppStatus::checkCurrentVersion();
  info.updateDate = kUpdateDate;
  feedBackEngine_->appInfo = info;

  const std::string alertTitle = kit::localizedString("alert_title");
  if (textView_->text().empty()) return showAlert(alertTitle, kEmptyContent);
  if (contactTextField_->text().empty()) return showAlert(alertTitle, kEmptyContact);
  if (!isValidateEmail(contactTextField_->text())) return showAlert(alertTitle, kInvalidContact);

  if (!sendGuard_.enter()) return;  // the report is on its way
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<KTFeedBackViewController>(weak.lock()); };
  feedBackEngine_->sendFeedback(
      address_.empty() ? feedback::FeedbackSettings::endpoint() : address_, std::string(), std::string(),
      textView_->text(), contactTextField_->text(),
      [self](const kit::Bytes& reply) {
        if (auto screen = self()) screen->didFinishedFeedback(reply);
      },
      [self](const kit::Error& error) {
        if (auto screen = self()) screen->didFailedFeedback(error.localizedDescription);
      });
  view()->bringSubviewToFront(progressHUD_.get());
  progressHUD_->show(true);
}

void KTFeedBackViewController::didFinishedFeedback(const kit::Bytes& reply) {
  // An answer that says the report was refused (a wrong token, too many reports) is no success:
  // thanking the user would hide that the report was lost.
  // The code is read whatever else the answer holds: a refusal often comes without "data" or
  // with an action the client does not know.
  if (const auto answer = feedback::FeedbackParser::decodeAnswer(reply)) {
    const feedback::NetResponedInfo info(*answer);
    if (info.errNo != 0) {
      std::string reason = kRefused;
      if (!info.errDescring.empty()) reason.append("：").append(info.errDescring);
      return didFailedFeedback(reason);
    }
  }
  sendGuard_.release();
  progressHUD_->hide(true);
  kit::Toast::show(kit::localizedString(kThanksKey), 3.0, kit::ToastPosition::Center);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void KTFeedBackViewController::didFailedFeedback(const std::string& message) {
  sendGuard_.release();
  progressHUD_->hide(true);
  showAlert(kErrorTitle, message);
}

}  // namespace kestrova
