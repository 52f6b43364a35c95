/*
 * Shows a platform's authorize page in a web view under a header and turns the page's redirects
 * into results. The base controller builds the authorize address from fixed fields, the platform,
 * the scope and the device identity, and loads it when shown. As each navigation starts, it checks
 * for the error or login-success path, which end in a report to the result block (with token
 * storage on success) and closing. The authorize view lays out header and web view for phone or
 * pad, and the phone and pad controllers move it on and off screen by its center;
 * makeAuthController picks the variant by device.
 */
#include "social/VRSocialAuthViewController.h"
#include "kit/ui/Window.h"

#include "kit/foundation/Format.h"
#include "kit/foundation/Json.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialSettings.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

constexpr const char* kBlurScript = "document.activeElement.blur()";

// The open API's host as the redirect names it. The page's own links are relative to the page,
// which the HTTPS address serves, so both schemes are taken as the host's.
bool beginsWithHostPath(const std::string& url, const char* path) {
  const std::string https = VRSocialSettings::openAPIBase();
  const std::string http = "http://" + https.substr(std::string("https://").size());
  return url.rfind(http + path, 0) == 0 || url.rfind(https + path, 0) == 0;
}

}  // namespace

// --- Authorize view -----------------------------------------------------------------------------------

VRSocialAuthorizeView::VRSocialAuthorizeView(std::shared_ptr<kit::WebView> webView)
    : webView_(std::move(webView)) {
  // The tags let place() find each subview again without members for them.
  setBackgroundColor(kit::Color::white());
  webView_->setTag(kWebViewTag);
  addSubview(webView_);

  auto header = std::make_shared<kit::View>();
  header->setTag(kHeaderTag);
  header->setBackgroundColor(themeColor(themekey::kHeaderBackground).value_or(grey(246)));
  addSubview(header);

  auto title = std::make_shared<kit::Label>();
  title->setTag(kTitleTag);
  title->setText("登录帐号");
  title->setTextAlignment(kit::TextAlignment::Center);
  title->setFont(kit::Font::system(16));
  title->setTextColor(themeColor(themekey::kHeaderTitle).value_or(kit::Color::black()));
  header->addSubview(title);

  auto back = std::make_shared<kit::Button>();
  back->setTag(kBackTag);
  back->setImage(themeImage(themekey::kGoBack));
  back->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { doClose(); });
  header->addSubview(back);

  // The header's bottom line; place() stretches it across the full width.
  auto divider = std::make_shared<kit::ImageView>(
      stretchableBundleImage("common/VRSocialAuthSplitLine.png", 0, 1, 0, 1));
  divider->setTag(kDividerTag);
  header->addSubview(divider);
}

void VRSocialAuthorizeView::doClose() {
  // Removes focus from the page's active element before the delegate acts.
  webView_->evaluateScript(kBlurScript);
  if (auto delegate = delegate_.lock()) delegate->userDidCancel();
}

// Header across the top, a 170-wide title centered (a width of 320 gives x 75), a 50-wide back
// button at the left, a 2-tall divider straddling the header's last row, and the web view filling
// the rest below.
void VRSocialAuthorizeView::place(double headerHeight, double titleY, double backY, double backHeight) {
  const double w = bounds().width();
  const double h = bounds().height();
  auto header = viewWithTag(kHeaderTag);
  header->setFrame(kit::Rect(0, 0, w, headerHeight));
  header->viewWithTag(kTitleTag)->setFrame(kit::Rect((w - 170) / 2, titleY, 170, 20));
  header->viewWithTag(kBackTag)->setFrame(kit::Rect(0, backY, 50, backHeight));
  header->viewWithTag(kDividerTag)->setFrame(kit::Rect(0, headerHeight - 1, w, 2));
  webView_->setFrame(kit::Rect(0, headerHeight, w, h - headerHeight));
}

void VRSocialAuthorizeView::setVerticalFrame() {
  const double t = VRSocialBaseViewController::topInset();
  // Upright: a 44-tall header below the top inset.
  place(t + 44, t + 12, t + 8, 28);
}

void VRSocialAuthorizeView::setHorizontalFrame() {
  const double t = VRSocialBaseViewController::topInset();
  // Phone landscape: a shorter 32-tall header with title and button raised.
  place(t + 32, t + 6, t + 4, 24);
}

void VRSocialAuthorizeView::layoutSubviews() {
  const bool pad = VRSocialBaseViewController::isPad();
  const bool landscape = VRSocialBaseViewController::isLandscape();
  if (pad) {
    // On a pad the view takes a fixed size, wider when landscape, centered in its parent, and
    // always uses the upright header.
    setBounds(landscape ? kit::Rect(0, 0, 640, 550) : kit::Rect(0, 0, 550, 640));
    if (auto* parent = superview())
      setCenter(kit::Point{parent->bounds().width() / 2, parent->bounds().height() / 2});
  }
  if (landscape && !pad)
    setHorizontalFrame();
  else
    setVerticalFrame();
}

// --- Base controller ----------------------------------------------------------------------------------

VRSocialAuthBaseViewController::VRSocialAuthBaseViewController(std::string platformType,
                                                               std::optional<std::vector<std::string>> scope,
                                                               VRSocialResultBlock result)
    : result_(std::move(result)), platformType_(std::move(platformType)), scope_(std::move(scope)) {}

// Fields in a fixed order: response_type, redirect_uri, secure, display, then media_type, scope
// and client_id only when present, then the device identity. Scope entries are comma-joined, e.g.
// {"basic","email"} gives "basic,email".
std::vector<std::pair<std::string, std::string>> VRSocialAuthBaseViewController::prepareAuthParams() const {
  auto config = VRSocialConfig::currentConfig();
  std::vector<std::pair<std::string, std::string>> params = {
      {"response_type", "token"}, {"redirect_uri", "oob"}, {"secure", "1"}, {"display", "mobile"}};
  if (!platformType_.empty()) params.emplace_back("media_type", platformType_);
  if (scope_) {
    std::string joined;
    for (const auto& entry : *scope_) joined += (joined.empty() ? "" : ",") + entry;
    params.emplace_back("scope", joined);
  }
  if (config->apiKey && !config->apiKey->empty()) params.emplace_back("client_id", *config->apiKey);
  params.emplace_back("cuid", config->cuid);
  params.emplace_back("cua", config->cua);
  params.emplace_back("cut", config->cut);
  if (config->crd) params.emplace_back("crd", *config->crd);
  return params;
}

std::string VRSocialAuthBaseViewController::generateURL() const {
  std::string query;
  for (const auto& [key, value] : prepareAuthParams()) {
    if (!query.empty()) query += "&";
    // Values are escaped, keys are written as they are.
    query += key + "=" + VRSocialUtility::escapeURLValue(value);
  }
  return VRSocialSettings::openAPIBase() + kAuthorizePath + "?" + query;
}

void VRSocialAuthBaseViewController::loadView() {
  auto root = std::make_shared<kit::View>(kit::mainScreenBounds());
  // Created here without a frame so subclasses can host it; its frame comes from the authorize
  // view's layout.
  webView_ = std::make_shared<kit::WebView>(kit::Rect());
  setView(root);
}

void VRSocialAuthBaseViewController::loadAuthWebPage() {
  // view() forces loadView, so webView_ exists before the delegate is set.
  view();
  auto me = std::static_pointer_cast<VRSocialAuthBaseViewController>(shared_from_this());
  // A weak delegate: the web view does not keep this controller alive.
  webView_->setDelegate(
      std::weak_ptr<kit::WebViewDelegate>(std::static_pointer_cast<kit::WebViewDelegate>(me)));
  webView_->loadRequest(generateURL());
}

void VRSocialAuthBaseViewController::viewControllerDidShow() {
  VRSocialBaseViewController::viewControllerDidShow();
  loadAuthWebPage();
}

void VRSocialAuthBaseViewController::viewControllerWillClose() {
  // Nothing to stop when the view was never loaded.
  if (!webView_) return;
  webView_->evaluateScript(kBlurScript);
  stopAuthWebPage();
}

void VRSocialAuthBaseViewController::stopAuthWebPage() {
  if (!webView_) return;
  // The delegate is cleared first, so stopping sends no further callbacks here.
  webView_->setDelegate({});
  webView_->stopLoading();
  if (progressView_) {
    progressView_->hide(false);
    progressView_->removeFromSuperview();
  }
}

void VRSocialAuthBaseViewController::closeAuthorizeController() {
  // While attached_ is set, the controller is not closed from here.
  if (attached_) return;
  close(true);
}

void VRSocialAuthBaseViewController::report(int status, kit::Value response,
                                            std::optional<VRSocialError> error) {
  if (result_) result_(status, platformType_, std::move(response), std::move(error));
}

bool VRSocialAuthBaseViewController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                            kit::WebNavigationType) {
  const std::string& url = request.url;
  std::string paramText;
  // The fragment wins over the query: for "...#access_token=t&expires_in=60" the parameters are
  // access_token and expires_in.
  if (auto hash = url.find('#'); hash != std::string::npos) {
    paramText = url.substr(hash + 1);
  } else if (auto mark = url.find('?'); mark != std::string::npos) {
    paramText = url.substr(mark + 1);
  }
  const auto params = VRSocialUtility::parseURLParams(paramText);
  // Held so the controller outlives the result block and the close, which may drop its other
  // owners.
  auto keep = shared_from_this();

  if (beginsWithHostPath(url, kErrorPath)) {
    // A missing error_code reads as 0; a code that is not a number reads as kUnreadableCode.
    int code = 0;
    if (auto it = params.find("error_code"); it != params.end())
      code = kit::resultCodeOfTextOr(it->second, VRSocialError::kUnreadableCode);
    // Only the user's refusal counts as a cancel; every other code is a failure.
    if (code == kUserRefused)
      report(kStatusCancel, nullptr, std::nullopt);
    else
      report(kStatusFailure, nullptr,
             VRSocialError::errorWithErrorCode(code, std::string("授权过程发生错误")));
    closeAuthorizeController();
    // Returning false keeps the web view from loading the redirect itself.
    return false;
  }
  // The success path counts only with an access_token; without one the page loads like any other.
  if (beginsWithHostPath(url, kLoginSuccessPath) && params.count("access_token")) {
    kit::Value answer = kit::Value::object();
    // The caller's answer keeps every value as text.
    for (const auto& [key, value] : params) answer[key] = value;
    // "expires_in" counts seconds: the store reads it as a number.
    kit::Value stored = answer;
    if (auto it = params.find("expires_in"); it != params.end())
      stored["expires_in"] = std::atof(it->second.c_str());
    // The token goes into the shared user records under this platform before the result block
    // runs.
    auto info = std::make_shared<VRSocialUserInfo>();
    info->storeTokenInfo(stored);
    VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platformType_);
    report(kStatusSuccess, answer, std::nullopt);
    closeAuthorizeController();
    return false;
  }
  // The overlay is made on the first ordinary navigation and kept in progressView_; later
  // navigations find it set and show no new one.
  if (!progressView_) {
    progressView_ = kit::ProgressOverlay::showOn(*view(), true);
    progressView_->setLabelText("加载中");
    progressView_->setUserInteractionEnabled(false);
  }
  return true;
}

void VRSocialAuthBaseViewController::webViewDidFinishLoad(kit::WebView& webView) {
  // For these two platforms the page's viewport is pinned to the web view's width with zoom
  // disabled.
  if (platformType_ == platformtype::kSinaWeibo || platformType_ == platformtype::kQQWeibo) {
    webView.evaluateScript(
        kit::stringWithFormat("document.getElementsByName(\"viewport\")[0].content = \"width=%f, "
                              "initial-scale=1.0, minimum-scale=1.0, "
                              "maximum-scale=1.0, user-scalable=no\"",
                              webView.frame().width()));
  }
  // An animated hide, unlike the immediate one in stopAuthWebPage.
  if (progressView_) {
    progressView_->hide(true);
    progressView_->removeFromSuperview();
  }
}

void VRSocialAuthBaseViewController::webViewDidFailLoad(kit::WebView&, const kit::Error& error) {
  // These two errors are dropped: no report and no close.
  if ((error.domain == kit::kWebViewErrorDomain && error.code == 102) ||
      (error.domain == "NSURLErrorDomain" && error.code == -999))
    return;
  // Held for the same reason as in webViewShouldStartLoad.
  auto keep = shared_from_this();
  // With a result block the failure goes to it as a network error carrying the load's code and
  // text; without one the user sees an alert. Either way the controller then closes.
  if (result_) {
    VRSocialError failure = VRSocialError::networkError(error.code, error.localizedDescription);
    result_(kStatusFailure, platformType_, nullptr, failure);
  } else {
    VRSocialUtility::showErrorAlertWithError(error);
  }
  closeAuthorizeController();
}

// --- Phone page ---------------------------------------------------------------------------------------

void VRSocialAuthViewController::loadView() {
  VRSocialAuthBaseViewController::loadView();
  view()->setBackgroundColor(kit::Color::white());
  // The authorize view hosts the base's web view and fills the root, resizing with it.
  authView_ = std::make_shared<VRSocialAuthorizeView>(webView());
  authView_->setFrame(view()->bounds());
  authView_->setAutoresizingMask(kit::autoresizing::FlexibleSize | kit::autoresizing::FlexibleTopMargin);
  auto me = std::static_pointer_cast<VRSocialAuthViewController>(shared_from_this());
  // The controller is the view's delegate, so the back button ends in userDidCancel.
  authView_->setDelegate(std::static_pointer_cast<VRSocialAuthorizeViewDelegate>(me));
  view()->addSubview(authView_);
}

void VRSocialAuthViewController::userDidCancel() {
  auto keep = shared_from_this();
  // Cancelled before the page finished: it loads no further, whoever hosts it.
  stopAuthWebPage();
  // Cancel is reported before closing, the same order as a refusal in webViewShouldStartLoad.
  report(kStatusCancel, nullptr, std::nullopt);
  closeAuthorizeController();
}

void VRSocialAuthViewController::viewControllerWillShow() {
  // Laid out at full size, then centered one height below the view, so it starts off screen.
  authView_->setFrame(kit::Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
  authView_->layoutIfNeeded();
  authView_->setCenter(kit::Point{authView_->bounds().width() / 2,
                                  view()->bounds().height() + authView_->bounds().height() / 2});
}

void VRSocialAuthViewController::viewControllerWillOnForeground() {
  // Centered so its bottom meets the view's bottom: fully on screen.
  authView_->setCenter(kit::Point{authView_->bounds().width() / 2,
                                  view()->bounds().height() - authView_->bounds().height() / 2});
}

void VRSocialAuthViewController::viewControllerWillOnBackground() {
  // Back below the bottom edge, off screen.
  authView_->setCenter(kit::Point{authView_->bounds().width() / 2,
                                  view()->bounds().height() + authView_->bounds().height() / 2});
}

// --- Pad page -----------------------------------------------------------------------------------------

void VRSocialAuthViewController_iPad::loadView() {
  VRSocialAuthViewController::loadView();
  view()->setBackgroundColor(kit::Color::clear());
  // No autoresizing: layoutSubviews gives the pad view its fixed size.
  authView_->setAutoresizingMask(kit::autoresizing::None);
  // Rounded corners only when the theme asks for them; clipping keeps the content inside them.
  if (themeFlag(themekey::kCornerFlag)) authView_->setCornerRadius(6);
  authView_->setClipsToBounds(true);
  authView_->setNeedsLayout();
}

void VRSocialAuthViewController_iPad::viewControllerWillShow() {
  // Laid out at once so the pad size is known before it is placed below the view, centered across.
  authView_->layoutSubviews();
  authView_->setCenter(
      kit::Point{view()->bounds().width() / 2, view()->bounds().height() + authView_->bounds().height() / 2});
}

void VRSocialAuthViewController_iPad::viewControllerWillOnForeground() {
  // Centered in the view both ways.
  authView_->setCenter(kit::Point{view()->bounds().width() / 2, view()->bounds().height() / 2});
}

void VRSocialAuthViewController_iPad::willRotateToInterfaceOrientation(int, double) {
  // The next layout picks the landscape or upright size.
  authView_->setNeedsLayout();
}

std::shared_ptr<VRSocialAuthViewController> makeAuthController(const std::string& platform,
                                                               std::optional<std::vector<std::string>> scope,
                                                               VRSocialResultBlock result) {
  // Pads get the centered fixed-size variant; every other device gets the full-screen phone one.
  if (VRSocialBaseViewController::isPad())
    return std::make_shared<VRSocialAuthViewController_iPad>(platform, std::move(scope), std::move(result));
  return std::make_shared<VRSocialAuthViewController>(platform, std::move(scope), std::move(result));
}

}  // namespace social
