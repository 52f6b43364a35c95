/*
 * Shows the Weibo-to-passport binding page under its own navigation bar, with a label that reports
 * loading, errors and unreadable answers. initView builds the views and loads bindingURL when the
 * hub has a binding address. Each finished load whose address holds one of the two result paths
 * goes to readLoginResult. That method reads the page body as XML and then posts the login, closes
 * on cancel, or shows an error. The session mark taken at construction keeps a late result from
 * replacing a session begun meanwhile.
 */
#include "session/SinaSSOViewController.h"

#include <cstdlib>

#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "passport/KORULoginModel.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUMainWebView.h"
#include "passport/KORUStrings.h"
#include "passport/KORUXmlDictionary.h"
#include "passport/KoruError.h"
#include "session/KORUOutsideLoginPages.h"
#include "session/KORUOutsideLoginPlugins.h"

namespace kestrova {

namespace {

// A node that is no object, or a missing key, gives none, so an absent field leaves its model
// field empty instead of failing.
koru::OptionalText optionalLeaf(const kit::Value& node, const char* key) {
  if (!node.is_object()) return std::nullopt;
  auto found = node.find(key);
  if (found == node.end()) return std::nullopt;
  return koru::KORUXmlDictionary::innerText(*found);
}

}  // namespace

SinaSSOViewController::~SinaSSOViewController() {
  if (webView_) {
    webView_->stopLoading();
    webView_->setDelegate({});
  }
}

std::optional<std::string> SinaSSOViewController::bindingURL() const {
  auto& hub = koru::KORUMainManager::sharedManager();
  const auto base = hub.sinaSSOLoginUrl();
  // With no binding address, or an empty one, nothing is loaded and the label keeps its loading
  // text.
  if (!base || base->empty()) return std::nullopt;
  std::string token, uid;
  // A missing plugin or Weibo object leaves token and id empty; the address is still built with
  // them.
  if (auto plugin = loginPlugin()) {
    if (auto weibo = plugin->sinaWeibo()) {
      token = weibo->accessToken();
      uid = weibo->userID();
    }
  }
  // The values are escaped: the token and id come from another app's SDK.
  const std::string query = "tpl=" + koru::urlEncode(hub.tpl().value_or("")) + "&type=2" +
                            "&access_token=" + koru::urlEncode(token) + "&osuid=" + koru::urlEncode(uid) +
                            "&act=optional";
  return *base + "?" + query;
}

void SinaSSOViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  initView();
}

void SinaSSOViewController::initView() {
  const auto& root = view();
  // The bar's back action holds the controller weakly, so the closure does not keep the screen
  // alive.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  navBar_ = makeOutsideLoginNavBar(
      kTitle,
      [weak] {
        if (auto self = std::static_pointer_cast<SinaSSOViewController>(weak.lock())) self->doneBack();
      },
      &backButton_);
  root->addSubview(navBar_);
  root->setBackgroundColor(kit::Color::rgba(247 / 255.0, 247 / 255.0, 247 / 255.0, 1));

  const kit::Rect bounds = root->bounds();
  // The top 44 points are left for the bar added above; the web view fills the rest.
  webView_ = std::make_shared<kit::WebView>(kit::Rect(0, 44, bounds.size.width, bounds.size.height - 44));
  webView_->setContentMode(kit::ContentMode::ScaleToFill);
  webView_->setBackgroundColor(kit::Color::clear());
  webView_->setDelegate(std::static_pointer_cast<SinaSSOViewController>(shared_from_this()));
  root->addSubview(webView_);

  // A 200 x 30 label centred in the view: for bounds 320 x 568 its frame is (60, 269, 200, 30).
  loadingLabel_ = std::make_shared<kit::Label>(
      kit::Rect(bounds.midX() - 100, bounds.midY() - 15, 200, 30));
  loadingLabel_->setText(kLoadingText);
  loadingLabel_->setTextColor(kit::Color::black());
  loadingLabel_->setTextAlignment(kit::TextAlignment::Center);
  loadingLabel_->setBackgroundColor(kit::Color::clear());
  root->addSubview(loadingLabel_);

  if (auto url = bindingURL()) webView_->loadRequest(*url);
}

// Pops when the screen was pushed onto a navigation stack; otherwise dismisses it as presented.
void SinaSSOViewController::doneBack() {
  if (auto* nav = navigationController()) {
    nav->popViewController(true);
  } else {
    dismissViewController(true);
  }
}

void SinaSSOViewController::webViewDidFinishLoad(kit::WebView& webView) {
  // Every finished load reveals the page and hides the label, even a page that carries no result.
  loadingLabel_->setHidden(true);
  webView.setHidden(false);
  const std::string address = webView.request() ? webView.request()->url : std::string();
  // Only addresses containing one of the two result paths are read; any other page is simply
  // shown.
  if (address.find(kSsoLoginPath) == std::string::npos && address.find(kFinishBindPath) == std::string::npos)
    return;
  readLoginResult();
}

void SinaSSOViewController::readLoginResult() {
  const std::string body = webView_->evaluateScript(koru::KORUMainWebView::kBodyScript);
  const auto result = koru::KORUXmlDictionary::dictionaryWithXMLString(body);
  // Anything that is not an XML object whose root is named "client" keeps the page and shows the
  // bad-answer text.
  if (!result || !result->is_object() || koru::KORUXmlDictionary::nodeName(*result) != "client") {
    loadingLabel_->setText(kBadAnswerText);
    return;
  }
  const auto codeText = optionalLeaf(*result, "error_code");
  // Success only without a code or with exactly 0: an empty or odd code is a failure.
  const long code = codeText ? kit::resultCodeOfTextOr(*codeText, kUnreadableCode) : 0;
  if (code == 0) {
    // Someone logged in (or out) since the page opened: that session is not to be replaced.
    if (!isCurrentSession(session_)) {
      dismissViewController(true);
      return;
    }
    auto model = std::make_shared<koru::KORULoginModel>();
    const auto data = result->find("data");
    // A result without a "data" child is read from an empty object, so every account field comes
    // out empty.
    const kit::Value empty = kit::Value::object();
    const kit::Value& account = data != result->end() ? *data : empty;
    model->uid = optionalLeaf(account, "vruid");
    model->vruss = optionalLeaf(account, "vruss");
    model->displayname = optionalLeaf(account, "display_name");
    model->uname = optionalLeaf(account, "passport_uname");
    model->ptoken = optionalLeaf(account, "ptoken");
    model->app = koru::KORUMainManager::sharedManager().appName();
    model->stoken = "";
    // The model and the whole parsed result travel with the notification; the screen closes only
    // after the post.
    kit::NotificationCenter::defaultCenter().post(koru::kOauthLoginNotification,
                                                 std::shared_ptr<koru::KORULoginModel>(model), *result);
    dismissViewController(true);
  } else if (code == kCancelledCode) {
    // A cancelled binding closes without any message.
    dismissViewController(true);
  } else {
    // Other codes keep the screen open with the code's message, and the label must be shown again
    // because the finished load hid it.
    loadingLabel_->setText(koru::KoruError::getOauthErrorStrWithCode(code));
    loadingLabel_->setHidden(false);
  }
}

void SinaSSOViewController::webViewDidFailLoad(kit::WebView&, const kit::Error& error) {
  // Codes -1003 and -1004 share the no-server text, -1009 gets the offline text, and any other
  // code gets the generic load-failure text.
  switch (error.code) {
    case -1003:
    case -1004:
      loadingLabel_->setText(kNoServerText);
      break;
    case -1009:
      loadingLabel_->setText(kOfflineText);
      break;
    default:
      loadingLabel_->setText(kLoadFailedText);
  }
  // A page that had finished loading hid the label: the failure of the next one must be read.
  loadingLabel_->setHidden(false);
}

}  // namespace kestrova
