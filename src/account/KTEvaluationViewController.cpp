/*
 * Loads the questionnaire page and checks every navigation it starts. Trusted hosts load. Any
 * other address is refused, and one that contains "callback" goes to handleCallback.
 * handleCallback cuts out the score, checks the network, the score's form and the delegate, sends
 * the score at most once through scoreGuard_, and pops the page. isPureInt and isPureFloat are
 * both built from the trimmed and digitsAt helpers.
 */
#include "account/KTEvaluationViewController.h"

#include <cctype>
#include <optional>

#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

std::string_view trimmed(std::string_view text) {
  // Casting to unsigned char keeps the bytes of UTF-8 text from reaching isspace as negative
  // values, which it does not accept.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Digits from `at` on; how many.
size_t digitsAt(std::string_view text, size_t at) {
  // Stops at the end of the text, so a start at or past the end gives 0.
  size_t n = 0;
  while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n]))) ++n;
  return n;
}

}  // namespace

std::shared_ptr<KTEvaluationViewController> KTEvaluationViewController::initWithUrlString(std::string urlString) {
  auto page = std::make_shared<KTEvaluationViewController>();
  page->urlString_ = std::move(urlString);
  return page;
}

bool KTEvaluationViewController::isPureInt(std::string_view text) {
  text = trimmed(text);
  // One optional sign, then digits all the way to the end: " -42 " passes, while "+" and "4 2"
  // fail.
  size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const size_t digits = digitsAt(text, at);
  return digits > 0 && at + digits == text.size();
}

bool KTEvaluationViewController::isPureFloat(std::string_view text) {
  text = trimmed(text);
  size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const size_t whole = digitsAt(text, at);
  at += whole;
  size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsAt(text, at + 1);
    at += 1 + fraction;
  }
  // There must be at least one digit before or after the point: ".5" and "5." pass, "." fails.
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponentAt = at + 1;
    if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) ++exponentAt;
    const size_t exponent = digitsAt(text, exponentAt);
    // An exponent must have digits: "1e5" passes, while "1e" and "1e+" fail.
    if (exponent == 0) return false;
    at = exponentAt + exponent;
  }
  return at == text.size();
}

void KTEvaluationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(title());
  addWebView(*view(), pageFrame());
  addCoverView(webView()->frame());
  loadRequest();
  showHUD();
  bringNavigationBarToFront();
}

bool KTEvaluationViewController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                        kit::WebNavigationType) {
  // Trusted hosts load. Every other navigation is refused, and that load will never finish, so the
  // HUD is hidden here.
  if (KestrovaRequest::checkHostString(request.url)) return true;
  hideHUD();
  if (request.url.find("callback") != std::string::npos) handleCallback(request.url);
  return false;
}

void KTEvaluationViewController::handleCallback(const std::string& address) {
  // The second piece when split at "?", then the second piece of that when split at "=".
  std::optional<std::string> score;
  // For example, "…/callback?score=62" gives the query "score=62" and the score "62". "…?a=1&b=2"
  // gives "1&b", which fails the number checks, so only a lone first parameter can carry a score.
  if (const size_t question = address.find('?'); question != std::string::npos) {
    const size_t nextQuestion = address.find('?', question + 1);
    const std::string query = address.substr(
        question + 1, nextQuestion == std::string::npos ? std::string::npos : nextQuestion - question - 1);
    if (const size_t equals = query.find('='); equals != std::string::npos) {
      const size_t nextEquals = query.find('=', equals + 1);
      score = query.substr(equals + 1,
                           nextEquals == std::string::npos ? std::string::npos : nextEquals - equals - 1);
    }
  }
  // Offline, every callback says so, whether or not it carries a score.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), AccountManager::kToastDuration,
                     kit::ToastPosition::Center);
    return;
  }
  auto d = delegate.lock();
  if (!score || !d || !(isPureFloat(*score) || isPureInt(*score))) return;
  // The guard is entered only after the score has passed its checks, so a refused callback does
  // not use up the single send.
  if (!scoreGuard_.enter()) return;
  d->getScore(*score);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void KTEvaluationViewController::backAction() {
  std::weak_ptr<KTEvaluationViewController> weak =
      std::static_pointer_cast<KTEvaluationViewController>(shared_from_this());
  auto alert =
      std::make_shared<KTAlertView>(*this, "提示", kLeaveMessage, std::weak_ptr<kit::AlertViewDelegate>(),
                                    "取消", std::vector<std::string>{"确定"});
  alert->setHandler([weak](kit::AlertView&, int index) {
    // Index 1 is "确定". It calls the base backAction directly, which skips this override and its
    // alert.
    if (auto s = weak.lock(); s && index == 1) s->BaseViewController::backAction();
  });
  alert->show();
}

}  // namespace kestrova
