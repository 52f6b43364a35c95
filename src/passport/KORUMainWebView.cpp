/*
 * Drives the passport web view's page loads. pageShouldStartLoad tries the login-page cache once
 * per load, and on a hit reloads the cached HTML under the request's URL. It sets isLoadCache_ so
 * the start, finish and fail callbacks report to the delegate's cache or network variant. After
 * each finished load, a trusted page's body is checked for a "<client>" login result, which
 * handleClientResult turns into a KORUTOLoginModel and a success or failure notification. The
 * page's navigation white list is read back through script into navWhiteInfo_, which the
 * white-list lookups match by host, path and port.
 */
#include "passport/KORUMainWebView.h"

#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/URL.h"
#include "passport/KORUCacheService.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULogService.h"
#include "passport/KORULogger.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUUtils.h"
#include "passport/KORUXmlDictionary.h"

namespace koru {

namespace {

// Strips leading and trailing whitespace; empty or all-whitespace input gives "", because
// find_first_not_of returns npos. So "  <client>…\n" becomes "<client>…" and still passes the
// prefix test in handleClientResult.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// The text of a leaf, "" when absent.
std::string leaf(const kit::Value& node, const char* key) {
  // A missing key and a present but empty leaf both give "" here; optionalLeaf below keeps the two
  // apart.
  auto found = node.find(key);
  if (found == node.end()) return {};
  return KORUXmlDictionary::innerText(*found);
}

// Gives nullopt only when the key is absent, so model fields the result did not send stay unset
// rather than empty.
OptionalText optionalLeaf(const kit::Value& node, const char* key) {
  auto found = node.find(key);
  if (found == node.end()) return std::nullopt;
  return KORUXmlDictionary::innerText(*found);
}

// Parses a base-10 prefix: "" or text with no digits gives 0, and "15abc" gives 15.
long integerValue(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

// The login plugin is kept in loginPlugin_ so cancelAllRequest can reach it.
KORUMainWebView::KORUMainWebView(const kit::Rect& frame) : KORUWebView(frame) {
  loginPlugin_ = std::make_shared<KORULoginPlugin>();
  addPlugin(loginPlugin_);
  addPlugin(std::make_shared<KORULogPlugin>());
}

void KORUMainWebView::cancelAllRequest() { loginPlugin_->cancelAllRequest(); }

bool KORUMainWebView::pageShouldStartLoad(const kit::WebRequest& request, kit::WebNavigationType type) {
  // isLoading_ is set here and cleared only by finish or fail. Requests that arrive while a load
  // is under way therefore skip the cache lookup and only ask the delegate.
  if (!isLoading_) {
    isLoading_ = true;
    const auto purified = KORUUtils::purifyURL(request.url);
    std::optional<std::string> page;
    // With the cache off, page stays empty and every load goes to the network. The module id
    // derived from the URL selects which stored page is tried.
    if (KORUMainManager::sharedManager().cacheEnabled()) {
      page = KORUCacheService::sharedInstance().loadCachePage(KORUUtils::moduleIdForURL(request.url));
    }
    // Both a cached page and a purified URL are needed; if purifyURL yields nothing, the load goes
    // to the network even with a page in the cache.
    if (page && purified) {
      KORULogger::writeLog("Load Page From Cache : " + *purified);
      isLoadCache_ = true;
      // This load asks the delegate on its own; the cache is not asked again while it runs.
      loadHTMLString(*page, request.url);
      // Returning false cancels the original network request, so the cached HTML is the only load.
      return false;
    }
    KORULogger::writeLog(purified ? "Load Page From Network : " + *purified : "Load Page From Network!");
    isLoadCache_ = false;
  }
  if (auto delegate = mainWebViewDelegate()) {
    return delegate->koruWebViewMainViewShouldStartLoad(*this, request, type);
  }
  return true;
}

void KORUMainWebView::pageDidStartLoad() {
  // viewLoaded_ drops to false for every new load, cached or not, until pageDidFinishLoad sets it
  // again.
  viewLoaded_ = false;
  isLoading_ = true;
  if (auto delegate = mainWebViewDelegate()) {
    if (isLoadCache_) {
      delegate->koruWebViewDidStartLoadFromCache(*this);
    } else {
      delegate->koruWebViewDidStartLoadFromNetwork(*this);
    }
  }
}

void KORUMainWebView::pageDidFinishLoad() {
  // keep holds a strong reference for the rest of the method, so the writes after the
  // notifications are posted still touch a live object.
  auto keep = weak_from_this().lock();  // observers of the login may close the screen
  viewLoaded_ = true;
  isLoading_ = false;
  // Only the passport's own pages may report a login.
  if (isTrustedPage()) handleClientResult(evaluateScript(kBodyScript));
  // A script result that is not valid JSON becomes an empty Value, which saveNavWhiteInfo treats
  // as no list, emptying the white list.
  saveNavWhiteInfo(
      KORUJSONUtility::objectFromJSONString(evaluateScript(kNavWhiteListScript)).value_or(kit::Value()));
  evaluateScript(kLoopEnabledScript);
  // The flag is read and then cleared before the delegate runs, so a load the delegate starts from
  // its callback begins with isLoadCache_ false.
  const bool fromCache = isLoadCache_;
  isLoadCache_ = false;
  if (auto delegate = mainWebViewDelegate()) {
    if (fromCache) {
      delegate->koruWebViewDidFinishLoadFromCache(*this);
    } else {
      delegate->koruWebViewDidFinishLoadFromNetwork(*this);
    }
  }
}

void KORUMainWebView::pageDidFailLoad(const kit::Error& error) {
  viewLoaded_ = false;
  isLoading_ = false;
  // As in pageDidFinishLoad, the flag is consumed before the delegate runs; a failed cached load
  // reports through the cache variant.
  const bool fromCache = isLoadCache_;
  isLoadCache_ = false;
  if (auto delegate = mainWebViewDelegate()) {
    if (fromCache) {
      delegate->koruWebViewDidFailLoadFromCache(*this, error);
    } else {
      delegate->koruWebViewDidFailLoadFromNetWork(*this, error);
    }
  }
}

bool KORUMainWebView::handleClientResult(const std::string& body) {
  const std::string text = trimmed(body);
  // rfind at position 0 is a prefix test: a body not beginning with "<client>" returns false and
  // posts nothing.
  if (text.rfind("<client>", 0) != 0) return false;
  auto& center = kit::NotificationCenter::defaultCenter();
  const auto client = KORUXmlDictionary::dictionaryWithXMLString(text);
  // When parsing fails, client is empty and the default iterator is never compared, because
  // !client short-circuits the test below.
  const auto errorCode = client ? optionalLeaf(*client, "error_code") : std::nullopt;
  const auto data = client ? client->find("data") : kit::Value::const_iterator();
  // Only a clean result with an account in it is a login; anything else is a refusal. An error code
  // counts as clean only when it is exactly 0: "E401", "", "0x1" or "-" would read as 0 by number.
  if (!client || (errorCode && kit::resultCodeOfText(*errorCode) != 0) || data == client->end() ||
      !data->is_object()) {
    center.post(kLoginFailNotification);
    return true;
  }
  auto model = std::make_shared<KORUTOLoginModel>();
  model->uid = optionalLeaf(*data, "vruid");
  model->vruss = optionalLeaf(*data, "vruss");
  model->displayname = optionalLeaf(*data, "display_name");
  model->uname = optionalLeaf(*data, "passport_uname");
  model->ptoken = optionalLeaf(*data, "ptoken");
  model->app = KORUMainManager::sharedManager().appName();
  model->stoken = leaf(*data, "stoken");
  model->setPortrait(optionalLeaf(*data, "portrait"));
  // A missing or non-numeric os_type gives 0, so oauthType becomes "0". For example, "2" gives
  // oauthType "2" and the tl_sina_suc log key below.
  const long osType = integerValue(leaf(*data, "os_type"));
  model->oauthType = std::to_string(osType);
  // A model that isCompleteLogin rejects is reported as a failure with no model attached.
  if (!KORULoginPlugin::isCompleteLogin(*model)) {
    center.post(kLoginFailNotification);
    return true;
  }
  // Only os_type 1, 2, 4 and 15 pick a log key; any other value, including 0, still posts success
  // but logs nothing.
  const char* key = osType == 1    ? "tl_renren_suc"
                    : osType == 2  ? "tl_sina_suc"
                    : osType == 4  ? "tl_tweibo_suc"
                    : osType == 15 ? "tl_qq_suc"
                                   : nullptr;
  if (key) KORULogService::sharedInstance().opLogByKey(key);
  // The model travels as the notification object, where the hub's loginModelOfNotification reads
  // it back.
  center.post(kLoginSucceedNotification, model);
  return true;
}

void KORUMainWebView::saveNavWhiteInfo(const kit::Value& list) {
  // Clearing first makes each finished page replace, not extend, the previous page's list.
  navWhiteInfo_.clear();
  if (!list.is_array()) return;
  for (const auto& item : list) {
    if (!item.is_object()) continue;
    auto url = item.find("url");
    if (url == item.end() || !url->is_string()) continue;
    auto title = item.find("title");
    // A missing or non-text title is stored as "", so titleForWhiteListURL returns an empty
    // string, not nullopt, for such an entry.
    navWhiteInfo_.push_back({title != item.end() && title->is_string() ? title->get<std::string>() : "",
                             url->get<std::string>()});
  }
}

const KORUMainWebView::NavWhiteEntry* KORUMainWebView::whiteListEntry(const std::string& url) const {
  // Only host, path and port are compared, so URLs differing in query or fragment match the same
  // entry. An entry whose url fails to parse never matches, and the first match wins.
  const auto wanted = kit::parseURL(url);
  if (!wanted) return nullptr;
  for (const auto& entry : navWhiteInfo_) {
    const auto held = kit::parseURL(entry.url);
    if (held && held->host == wanted->host && held->path == wanted->path && held->port == wanted->port) {
      return &entry;
    }
  }
  return nullptr;
}

bool KORUMainWebView::checkInWhiteList(const std::string& url) const {
  return whiteListEntry(url) != nullptr;
}

std::optional<std::string> KORUMainWebView::titleForWhiteListURL(const std::string& url) const {
  // Returns the first matching entry's title, possibly ""; nullopt means no entry matched.
  if (const auto* entry = whiteListEntry(url)) return entry->title;
  return std::nullopt;
}

}  // namespace koru
