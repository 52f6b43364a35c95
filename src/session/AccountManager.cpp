#include "session/AccountManager.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "api/AccountRequests.h"
#include "api/AddressRequests.h"
#include "api/ApiHosts.h"
#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "api/ProductRequests.h"
#include "api/SessionMark.h"
#include "api/SessionRecord.h"
#include "base/SessionBoundary.h"
#include "base/XJNavigationController.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "passport/KORULoginPlugin.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountPatternLock.h"
#include "session/KORULoginViewController.h"
#include "ui/DateFormatting.h"

namespace kestrova {

namespace {

constexpr int32_t kLoginFailedCode = -1;

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// A login model is a session only with both a uid and a ticket.
bool isCompleteLogin(const koru::KORULoginModel* model) {
  return model && koru::KORULoginPlugin::isCompleteLogin(*model);
}

// Who is logged in, as a model the passport's services take (a copy of the held one).
std::shared_ptr<koru::KORULoginModel> loggedInModel() {
  auto login = currentLogin();
  return login ? koru::KORULoginModel::initWithDictionary(login->toDictionary()) : nullptr;
}

// A text made safe as one path segment: every byte outside the unreserved set is escaped.
std::string escapedPathSegment(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

void post(const char* name, std::any object = {}) {
  kit::NotificationCenter::defaultCenter().post(name, std::move(object));
}

void showToast(const std::string& text) {
  kit::Toast::show(text, AccountManager::kToastDuration, kit::ToastPosition::Center);
}

// The account's picture is kept as a file of its own in the caches folder: its bytes in the
// settings would make every later settings write carry them.
std::filesystem::path avatarFile() { return AccountManager::storedAvatarFile(); }

bool storeAvatarFile(const kit::Bytes& bytes) {
  return kit::writeFileAtomically(
      avatarFile(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void forgetStoredAvatar(kit::UserDefaults& defaults) {
  if (defaults.objectForKey(kHeaderImageKey)) defaults.removeObjectForKey(kHeaderImageKey);
  std::error_code ec;
  std::filesystem::remove(avatarFile(), ec);
}

std::optional<kit::Bytes> readAvatarFile() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(avatarFile(), ec);
  if (ec || size > static_cast<std::uintmax_t>(AccountManager::kAvatarMaxBytes)) return std::nullopt;
  std::ifstream in(avatarFile(), std::ios::binary);
  if (!in) return std::nullopt;
  kit::Bytes bytes(static_cast<std::size_t>(size) + 1);  // one more: a file that grew meanwhile shows
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > size || in.bad()) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

std::atomic<int>& workInFlight() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

// --- The shared instance ----------------------------------------------------------------------------

std::shared_ptr<AccountManager> AccountManager::shared() {
  static const std::shared_ptr<AccountManager> instance = [] {
    auto manager = std::make_shared<AccountManager>(Token{});
    installLookups();
    return manager;
  }();
  return instance;
}

AccountManager& AccountManager::currentAccountManager() { return *shared(); }

void AccountManager::installLookups() {
  setDisplayNameLookup([] { return AccountManager::currentAccountManager().displayNameForLookup(); });
  // A request refused because its session has ended, with nobody logged in now: the login page is
  // offered (once, however many were refused together).
  KestrovaRequest::setSessionRefusalHandler([] {
    auto& self = AccountManager::currentAccountManager();
    if (self.hasLogin()) return;  // someone else's session now: theirs is not to be interrupted
    self.offerLogin();
  });
  // Another process of the app logged this session out, or logged another account in: it ends here
  // as one the service ended, without a logout of our own (the record and the stores are that
  // process's decision now), and the login is offered.
  setSessionEndedElsewhereHandler([] {
    auto& self = AccountManager::currentAccountManager();
    if (!self.hasLogin()) {  // else someone logged in here since
      koru::KORUMainManager::sharedManager().forgetUnwrittenAccountChange();
      self.clearLocalSession(true);
      self.offerLogin();
    }
    // What that process decided and the stores have not taken yet is carried out from here too,
    // until they take it: it may quit before they can.
    self.catchUpStores();
  });
}

std::string AccountManager::avatarHost() {
  if (const char* host = std::getenv("KESTROVA_AVATAR_HOST"); host && *host) return host;
  return kDefaultAvatarHost;
}

void AccountManager::resetForTesting() {
  ++generation_;
  pendingLogin_.cancel();
  untoldRetry_.cancel();
  storesCatchUp_.cancel();
  setAccountInfo(nullptr);
  accountAsset_.reset();
  forgetAccountImage();
  notRealTimeTaDic_.clear();
  contactAddress_.reset();
}

template <class Work, class Reply, class Ended>
void AccountManager::postTaskAndReply(Work work, Reply reply, Ended ended) {
  const uint64_t generation = generation_;
  // The work belongs to the session it was started in: requests it makes carry that session's
  // mark, and what it brings back is dropped once that session has ended.
  const SessionMark session = ambientSessionMark();
  // Counted until the reply has run or been dropped, not only until the work is done.
  struct InFlight {
    InFlight() { ++workInFlight(); }
    ~InFlight() { --workInFlight(); }
  };
  auto inFlight = std::make_shared<InFlight>();
  kit::postTaskAndReply(
      weak_from_this(),
      [work = std::move(work), session]() mutable {
        SessionScope scope(session);
        return work();
      },
      [generation, session, inFlight, reply = std::move(reply), ended = std::move(ended)](
          AccountManager& self, auto result) mutable {
        if (self.generation_ != generation) return;
        // Both branches run in the work's session: what they start is refused once it has ended.
        SessionScope scope(session);
        if (!isCurrentSession(session)) {
          if constexpr (!std::is_same_v<Ended, std::nullptr_t>) ended(std::move(result));
          return;
        }
        reply(self, std::move(result));
      });
}

bool AccountManager::hasWorkInFlight() { return workInFlight() > 0; }

kit::Error AccountManager::errorOf(int32_t code, const std::string& message) {
  return kit::Error{message, code, message};
}

namespace {

// What a completion hears when its session ended before the answer came.
template <class Result>
auto endedFor(const KTCompletionBlock<Result>& completion, Result none) {
  return [completion, none](auto&&) {
    if (!completion) return;
    const std::string message = kit::localizedString("string_session_ended");
    completion(kit::Error{message, KTResultCodeSessionEnded, message}, none);
  };
}

}  // namespace

std::shared_ptr<kit::ViewController> AccountManager::rootViewController() {
  // The app's own window, as the lock's: an SDK's key window goes with its screen, and the login
  // page with it.
  return appRootScreen();
}

// --- Session ------------------------------------------------------------------------------------------

bool AccountManager::hasLogin() const { return isCompleteLogin(currentLogin().get()); }

bool AccountManager::isShowingLogin() const {
  auto root = rootViewController();
  auto* presented = root ? root->presentedViewController() : nullptr;
  auto* navigation = dynamic_cast<kit::NavigationController*>(presented);
  // A login on its way out (the one that just succeeded) is not showing.
  if (!navigation || navigation->isBeingDismissed() || navigation->viewControllers().empty()) return false;
  return dynamic_cast<KORULoginViewController*>(navigation->viewControllers().front().get()) != nullptr;
}

void AccountManager::loginAccount() {
  if (!CheckNetwork::checkNetWorkIsOk()) {
    showToast(kit::localizedString("no_network_string"));
    return;
  }
  auto& hub = koru::KORUMainManager::sharedManager();
  hub.setDelegate(weak_from_this());
  hub.clearLoginOptions();
  hub.setWebNavigationBarHidden(true);
  auto root = rootViewController();
  if (!root) return;
  if (root->presentedViewController()) root->dismissViewController(false);
  auto login = std::make_shared<KORULoginViewController>();
  root->presentViewController(std::make_shared<XJNavigationController>(login), true);
}

void AccountManager::logoutAccount() {
  auto& hub = koru::KORUMainManager::sharedManager();
  hub.setDelegate(weak_from_this());
  auto model = loggedInModel();
  // A launch that could not tell who is logged in: whoever the stores hold is logged out, as any
  // logout is (a logout that names no account ends the stores' current one).
  if (!model && cannotTellWhoIsLoggedIn()) model = std::make_shared<koru::KORULoginModel>();
  // With nobody logged in the passport reports nothing; what is held here still goes, quietly, as
  // there was no session to end.
  if (!hub.loginService().logout(model)) clearLocalSession(false);
}

void AccountManager::takeUpStoredSession() {
  untoldRetry_.cancel();
  patternLock().forgetOpenedWhileUntold();
  const bool told = restoreSession();
  // What the last run decided (or this launch found) and the stores have not taken yet goes to them.
  catchUpStores();
  if (!told && cannotTellWhoIsLoggedIn()) askAgainWhileUntold();
}

void AccountManager::askAgainWhileUntold() {
  // Another process holds the keychain: asked again on the app's clock until it answers, unless a
  // login or a logout decides first.
  std::weak_ptr<AccountManager> weak = weak_from_this();
  untoldRetry_ = kit::DelayedCall::after(kit::secondsF(kUntoldRetrySeconds), [weak] {
    auto self = weak.lock();
    if (!self || !cannotTellWhoIsLoggedIn()) return;
    if (!restoreSession()) {
      self->askAgainWhileUntold();
      return;
    }
    self->catchUpStores();
    if (self->hasLogin()) {
      self->announceTakenUpSession();
    } else {
      // The stores named another account or none: nobody is logged in, and no lock guards.
      self->patternLock().withdrawCheck();
    }
  });
}

void AccountManager::announceTakenUpSession() {
  // The stored session is this launch's from now on: every screen shows it as after a login, and
  // the lock guards it if it has a pattern (it is up already when the record said so), unless the
  // user has just opened it.
  post(UserDidLogin_Notification);
  updateAccountInfo();
  if (!patternLock().openedWhileUntold()) checkPassword();
}

void AccountManager::catchUpStores() {
  storesCatchUp_.cancel();
  const auto record = SessionRecord::load();
  if (!record) return;
  auto& hub = koru::KORUMainManager::sharedManager();
  auto& store = hub.loginShareService();
  bool currentCleared = false;
  if (record->clearStoredCurrent) {
    if (record->uid) {
      currentCleared = true;  // someone logged in since: that login writes the stores
    } else {
      // Done only once it is on disk: a removal the settings keep in memory while another process
      // holds their file is lost with this process.
      currentCleared = store.removeCurrentLoginModel();
    }
  }
  // An ended account's entries (and its ticket) leave the local list and the shared copy, whatever
  // the share mode now: an entry there was written under some mode.
  std::vector<std::string> removed;
  for (const auto& uid : record->endedAccounts) {
    koru::KORULoginModel ended;
    ended.uid = uid;
    // Each store on its own: one that another process holds keeps no other waiting. Done once both
    // have taken it (a removal already taken is taken again at no cost).
    const bool leftLocalList = store.removeLocalLoginModel(ended);
    const bool leftSharedCopy = store.removeSharedLoginModel(ended);
    if (leftLocalList && leftSharedCopy) removed.push_back(uid);
  }
  // The login joins the lists it was refused (the keychain held), with the session's own ticket.
  const bool joined = record->joinUnwritten && joinLists(*record->joinUnwritten);
  if (currentCleared || !removed.empty() || joined) {
    SessionRecord::update([&](SessionRecord& now) {
      if (currentCleared) now.clearStoredCurrent = false;
      for (const auto& uid : removed) std::erase(now.endedAccounts, uid);
      if (joined && now.joinUnwritten == record->joinUnwritten) now.joinUnwritten.reset();
    });
  }
  AccountCoreDataHelper::writeUnwrittenToStore();
  const bool settled = settlePatternSwitch();
  const auto left = SessionRecord::load();
  if (settled && (!left || !left->hasUnwritten())) return;
  std::weak_ptr<AccountManager> weak = weak_from_this();
  storesCatchUp_ = kit::DelayedCall::after(kit::secondsF(kCatchUpSeconds), [weak] {
    if (auto self = weak.lock()) self->catchUpStores();
  });
}

bool AccountManager::settlePatternSwitch() {
  const auto record = SessionRecord::load();
  if (!record || !record->uid || record->patternOn) return true;
  const auto login = currentLogin();
  // Not told yet who is logged in here: the take-up catches up again.
  if (!isCompleteLogin(login.get()) || login->uid != record->uid) return !cannotTellWhoIsLoggedIn();
  const auto state = AccountCoreDataHelper::passwordStateOf(*record->uid);
  if (state == AccountCoreDataHelper::PatternState::unknown) return false;
  const bool hasPattern = state == AccountCoreDataHelper::PatternState::set;
  AccountCoreDataHelper::setPatternSwitch(hasPattern);
  // Locks opened while it was not known (the settings' own among them) follow it.
  post(PatternSwitchDidSettle_Notification);
  if (!hasPattern) {
    // The lock that guarded while it could not be told has nothing to guard, and the account is
    // offered a pattern as after any login without one.
    patternLock().withdrawCheck();
    createPassword();
  }
  return true;
}

bool AccountManager::joinLists(const SessionRecord::Join& join) {
  const auto login = currentLogin();
  if (!isCompleteLogin(login.get()) || login->uid != join.uid) return false;  // not told yet
  auto& store = koru::KORUMainManager::sharedManager().loginShareService();
  return store.addLocalLoginModel(*login) && (!join.shared || store.addSharedLoginModel(*login));
}

void AccountManager::koruManagerDidLoginSucceed(koru::KORUMainManager&,
                                                std::shared_ptr<koru::KORULoginModel> model) {
  auto root = rootViewController();
  if (!isCompleteLogin(model.get())) {
    if (root && root->presentedViewController()) root->dismissViewController(true);
    dropIncompleteLogin(model);
    return;
  }
  // A login over a session still on screen, from wherever it came, ends that session first, as a
  // logout does: nothing of it stays for the account that logs in now. (The same login reported
  // again, with the same ticket, is that session.)
  // A launch that could not tell who was logged in may have a session of another account on its
  // stores and in its caches: it ends the same way.
  // The account it replaces ends as a logout's does: its entries and ticket leave the lists.
  std::vector<std::string> replaced;
  if (auto held = heldLogin(); cannotTellWhoIsLoggedIn()) {
    // The record names the session the stores may hold.
    if (const auto record = SessionRecord::load(); record && record->uid) replaced.push_back(*record->uid);
    clearLocalSession(true);
  } else if (isCompleteLogin(held.get()) && (held->uid != model->uid || held->vruss != model->vruss)) {
    replaced.push_back(*held->uid);
    clearLocalSession(true);
  }
  // A new session: requests and answers of any earlier one are no longer this one's, nor is a
  // ticket stored for it. Who is logged in is held from now on, whatever the stores answer.
  beginSession(model);
  // The account's pattern decides its switch. When neither the store nor the keychain can tell, the
  // switch is not known (it guards as on until they answer) and no pattern is offered.
  const std::string uid = *model->uid;
  const auto patternState = AccountCoreDataHelper::passwordStateOf(uid);
  const bool hasPattern = patternState != AccountCoreDataHelper::PatternState::none;
  const std::optional<bool> patternOn = patternState == AccountCoreDataHelper::PatternState::unknown
                                            ? std::nullopt
                                            : std::optional<bool>(hasPattern);
  // Decided here first, as one record; the stores follow.
  const bool shares = koru::KORUMainManager::sharedManager().loginShareMode() != 0;
  SessionRecord::update([&](SessionRecord& record) {
    for (const auto& ended : replaced) record.endAccount(ended);
    // Another process of the app may have logged an account in since (this one learns it only at
    // its next read): that session ends too, as at a logout.
    if (record.uid && *record.uid != uid) record.endAccount(*record.uid);
    record.uid = uid;
    record.patternOn = patternOn;
    record.triesLeft = SessionRecord::kFullTries;
    record.clearStoredCurrent = false;
    record.activeUnwritten = true;
    record.joinUnwritten = SessionRecord::Join{uid, shares};
    std::erase(record.endedAccounts, uid);
  });
  forgetStoredAvatar(kit::UserDefaults::standard());
  AccountCoreDataHelper::copyRecordToSettings();  // synchronizes the settings too
  catchUpStores();
  post(UserDidLogin_Notification);

  std::weak_ptr<AccountManager> weak = weak_from_this();
  // Offered to this session's user only: a refresh that ended the session meanwhile (50000) leaves
  // nobody to set a pattern for.
  auto offerPattern = [weak, hasPattern, session = currentSessionMark()] {
    if (auto self = weak.lock(); self && !hasPattern && isCurrentSession(session) && self->hasLogin())
      self->createPassword();
  };
  if (root && root->presentedViewController()) {
    root->dismissViewController(true, offerPattern);
  } else {
    offerPattern();
  }
  updateAccountInfo();
}

void AccountManager::dropIncompleteLogin(const std::shared_ptr<koru::KORULoginModel>& model) {
  auto& hub = koru::KORUMainManager::sharedManager();
  const auto held = currentLogin();
  // What the passport's stores hold as current, without a ticket: no session, and only ever
  // removed while nobody else is logged in here.
  auto storedWithoutTicket = [&]() -> std::shared_ptr<koru::KORULoginModel> {
    if (held) return nullptr;
    auto stored = hub.currentLoginModel();
    return stored && !isCompleteLogin(stored.get()) ? stored : nullptr;
  };
  if (model && !isEmpty(model->uid)) {
    auto stored = storedWithoutTicket();
    if (held && held->uid == model->uid) {
      // The user is logged in with a valid ticket: a result without one is dropped, and the
      // session stays as it was.
    } else if (stored && stored->uid == model->uid) {
      // The passport's current account is this one: end it the passport's way.
      hub.loginService().logout(stored);
    } else {
      auto& store = hub.loginShareService();
      store.removeLocalLoginModel(*model);
      store.removeSharedLoginModel(*model);
    }
  }
  // A current account without a ticket is no session either.
  if (auto stored = storedWithoutTicket()) hub.loginService().logout(stored);
  post(UserFaieldLogin_Notification, kLoginFailedCode);
}

void AccountManager::koruManagerDidRegistVerified(koru::KORUMainManager& manager,
                                                  std::shared_ptr<koru::KORULoginModel> model) {
  // The passport has stored the new account as its current one; without this the app would show
  // a guest now and be logged in, with no record, on the next launch.
  koruManagerDidLoginSucceed(manager, std::move(model));
}

void AccountManager::koruManagerDidLoginFail(koru::KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) {
  post(UserFaieldLogin_Notification, kLoginFailedCode);
}

void AccountManager::koruManagerDidLogOut(koru::KORUMainManager&,
                                          std::shared_ptr<koru::KORULoginModel> model) {
  // Whoever the session was (held here, named by the passport, or named by the record while the
  // launch could not tell): nobody is logged in, and their entries leave the stores.
  std::vector<std::string> ended;
  auto note = [&ended](const std::optional<std::string>& uid) {
    if (uid && !uid->empty()) ended.push_back(*uid);
  };
  if (auto held = heldLogin()) note(held->uid);
  if (model) note(model->uid);
  SessionRecord::update([&](SessionRecord& record) {
    for (const auto& uid : ended) record.endAccount(uid);
    if (record.uid) record.endAccount(*record.uid);
    record.endSession(true);
  });
  AccountCoreDataHelper::copyRecordToSettings();
  clearLocalSession(true);
  catchUpStores();
}

void AccountManager::clearLocalSession(bool announce) {
  untoldRetry_.cancel();
  KestrovaRequest::removeAllCache();
  auto& defaults = kit::UserDefaults::standard();
  defaults.removeObjectForKey(kNewIncomeDateKey);
  forgetStoredAvatar(defaults);
  defaults.synchronize();
  setAccountInfo(nullptr);
  accountAsset_.reset();
  forgetAccountImage();
  notRealTimeTaDic_.clear();
  contactAddress_.reset();
  // Requests of the session are no longer sent and their answers are dropped; everything the
  // session put on screen goes (base/SessionBoundary), before the login page is offered.
  endSession(announce);
  if (announce) {
    // Every window the app shows: an SDK's own window may be key, with the app's screens below.
    for (const auto& window : kit::Window::visibleWindows()) endSessionOnScreen(*window);
    post(UserDidLogout_Notification);
  }
}

void AccountManager::sessionExpired(bool cancelPending) {
  logoutAccount();
  if (cancelPending) pendingLogin_.cancel();
  offerLogin();
}

void AccountManager::offerLogin() {
  // Several expiries may arrive together: the login is presented once.
  if (pendingLogin_.pending() || isShowingLogin()) return;
  // A presentation still on its way out (the login a first refresh has just ended) goes first.
  auto root = rootViewController();
  auto* presented = root ? root->presentedViewController() : nullptr;
  const auto delay = presented && presented->isBeingDismissed()
                         ? kit::secondsF(kit::ViewController::kPresentationDuration)
                         : kit::Clock::Duration::zero();
  std::weak_ptr<AccountManager> weak = weak_from_this();
  pendingLogin_ = kit::DelayedCall::after(delay, [weak] {
    if (auto self = weak.lock()) self->loginAccount();
  });
}

// --- Pattern lock -------------------------------------------------------------------------------------

AccountPatternLock& AccountManager::patternLock() {
  if (!patternLock_) {
    std::weak_ptr<AccountManager> weak = weak_from_this();
    patternLock_ = AccountPatternLock::create(AccountPatternLock::Hooks{[weak] {
                                                                          if (auto self = weak.lock())
                                                                            self->logoutAccount();
                                                                        },
                                                                        [weak] {
                                                                          if (auto self = weak.lock())
                                                                            self->loginAccount();
                                                                        },
                                                                        [weak] {
                                                                          auto self = weak.lock();
                                                                          return self && self->hasLogin();
                                                                        },
                                                                        [weak] {
                                                                          if (auto self = weak.lock())
                                                                            self->updateAccountInfo(nullptr);
                                                                        }});
  }
  return *patternLock_;
}

void AccountManager::createPassword() {
  if (AccountCoreDataHelper::currentPasswordState() != AccountCoreDataHelper::PatternState::none) return;
  patternLock().createPassword();
}

void AccountManager::checkPassword() {
  // Whenever the last copy says the pattern may be on, also while the launch cannot tell who is
  // logged in (the stores may hold a session) or the store cannot tell whether there is a pattern:
  // the lock decides.
  patternLock().checkPassword();
}

// --- Account info -----------------------------------------------------------------------------------

void AccountManager::setAccountInfo(std::shared_ptr<AccountInfoModel> info) {
  accountInfo_ = std::move(info);
  std::lock_guard lock(displayNameMutex_);
  if (accountInfo_) {
    displayName_ = accountInfo_->itemDisplayName;
  } else {
    displayName_.reset();
  }
}

std::string AccountManager::displayNameForLookup() const {
  {
    std::lock_guard lock(displayNameMutex_);
    if (displayName_) return *displayName_;
  }
  // Nothing held yet: what the main thread would read lazily, from the answer cache.
  return KestrovaAccountInfoRequest::getAccountInfoItemFromCache()->itemDisplayName;
}

std::shared_ptr<AccountInfoModel> AccountManager::accountInfo() {
  if (!accountInfo_) setAccountInfo(KestrovaAccountInfoRequest::getAccountInfoItemFromCache());
  return accountInfo_;
}

void AccountManager::updateAccountInfo(KTCompletionBlock<std::shared_ptr<AccountInfoModel>> completion) {
  struct Exchange {
    std::shared_ptr<KestrovaAccountInfoRequest> info = std::make_shared<KestrovaAccountInfoRequest>();
    std::shared_ptr<KestrovaUserAuthenticateRequest> auth =
        std::make_shared<KestrovaUserAuthenticateRequest>();
  };
  postTaskAndReply(
      [] {
        Exchange exchange;
        exchange.info->sendHttpRequest();
        exchange.auth->sendHttpRequest();
        return exchange;
      },
      [completion](AccountManager& self, Exchange exchange) {
        const int32_t code = exchange.info->resultCode();
        if (code != KTResultCodeSuccess) {
          if (code == KTResultCodeSessionInvalid) {
            self.sessionExpired(true);
          } else {
            post(UserFaieldLogin_Notification, code);
          }
          if (completion) completion(errorOf(code, exchange.info->retMsg()), nullptr);
          return;
        }
        auto info = exchange.info->accountInfoItem();
        if (!info) info = std::make_shared<AccountInfoModel>();
        self.setAccountInfo(info);
        auto finish = [completion, info](bool authenticated) {
          info->qznAuthencicationStatus = authenticated;
          post(AccountInfoDidUpdate_Notification);
          if (completion) completion(std::nullopt, info);
        };
        if (exchange.auth->hasFenzoAuthenticate()) {
          finish(true);
          return;
        }
        self.postTaskAndReply(
            [] {
              auto complete = std::make_shared<KestrovaUserCompleteInfoRequest>();
              complete->sendHttpRequest();
              return complete;
            },
            [finish](AccountManager&, std::shared_ptr<KestrovaUserCompleteInfoRequest> complete) {
              auto record = complete->completeInfoItem();
              finish(record && record->hasAuthenticated == 2);
            },
            endedFor(completion, std::shared_ptr<AccountInfoModel>()));
      },
      [completion](Exchange exchange) {
        // The session ended meanwhile (an expiry answered just before, say): nothing is applied,
        // but the caller still hears what the service said, or that the login has ended.
        if (!completion) return;
        const int32_t code = exchange.info->resultCode();
        if (code == KTResultCodeSessionInvalid)
          return completion(errorOf(code, exchange.info->retMsg()), nullptr);
        endedFor(completion, std::shared_ptr<AccountInfoModel>())(exchange);
      });
}

// --- Asset summary and holding tables ------------------------------------------------------------------

std::shared_ptr<AccountAssetModel> AccountManager::accountAsset() {
  if (!accountAsset_) {
    accountAsset_ = KestrovaAccountAssetRequest::getAccountAssetModelFromCache();
    dealAccountAsset();
  }
  return accountAsset_;
}

void AccountManager::updateAccountAsset() {
  postTaskAndReply(
      [] {
        auto asset = std::make_shared<KestrovaAccountAssetRequest>();
        // The asset answer reads the holdings' yields from the yield cache, so that goes first;
        // whatever it answers, the asset request follows. A refresh of a session that has ended
        // asks nothing, the yields included: the asset request is refused at once.
        if (!asset->belongsToEndedSession()) {
          KestrovaRateRequest rates;
          rates.sendHttpRequest();
          rates.rateDictionary();
        }
        asset->sendHttpRequest();
        return asset;
      },
      [](AccountManager& self, std::shared_ptr<KestrovaAccountAssetRequest> asset) {
        const int32_t code = asset->resultCode();
        if (code == KTResultCodeSessionInvalid) {
          self.sessionExpired(false);
          return;
        }
        auto model = code == KTResultCodeSuccess ? asset->accountAssetModel() : nullptr;
        if (!model) {
          post(AccountAssetDidUpdateFail_Notification);
          return;
        }
        self.accountAsset_ = model;
        self.dealAccountAsset();
        post(AccountAssetDidUpdate_Notification);
      });
}

void AccountManager::dealAccountAsset() {
  auto& defaults = kit::UserDefaults::standard();
  kit::Value dates = defaults.dictionaryForKey(kNewIncomeDateKey).value_or(kit::Value::object());
  kit::Value marks = defaults.dictionaryForKey(kNewIncomeIndicatorKey).value_or(kit::Value::object());
  notRealTimeTaDic_.clear();
  if (accountAsset_ && accountAsset_->assetItemArray) {
    for (const auto& holding : *accountAsset_->assetItemArray) {
      if (!holding) continue;
      const std::string& key = holding->itemId;
      const auto stored = dates.find(key);
      const std::string seen = stored != dates.end() && stored->is_string() ? stored->get<std::string>() : "";
      const std::string& newest = holding->itemNewestIncomeDate;
      if (seen.empty() || seen < newest) {
        dates[key] = newest.empty() ? normalDateString(kit::Date::now()) : newest;
        if (!holding->isBankOrInsurance()) marks[key] = true;
      }
      notRealTimeTaDic_[key] = holding->itemNotRealTimeTA;
    }
  }
  defaults.setDictionary(kNewIncomeIndicatorKey, marks);
  defaults.setDictionary(kNewIncomeDateKey, dates);
  defaults.synchronize();
}

// --- Avatar ---------------------------------------------------------------------------------------------

kit::ImagePtr AccountManager::defaultPortrait() {
  if (!defaultPortrait_)
    defaultPortrait_ = std::make_shared<const kit::Image>(kit::Image::named(kDefaultPortrait));
  return defaultPortrait_;
}

void AccountManager::forgetAccountImage() {
  accountImage_.reset();
  accountImageData_.reset();
  decodingStoredImage_ = false;
  ++avatarEpoch_;  // a decode still under way is for what was forgotten
}

std::filesystem::path AccountManager::storedAvatarFile() {
  return kit::AppFolders::caches() / "header_image";
}

kit::ImagePtr AccountManager::accountImage() {
  if (accountImage_) return accountImage_;
  // A decode under way: the default until it is announced, without reading the stored bytes again
  // on every draw.
  if (decodingStoredImage_) return defaultPortrait();
  auto& defaults = kit::UserDefaults::standard();
  if (auto data = defaults.dataForKey(kHeaderImageKey)) {
    // Kept in the settings by an older version: moved to its file.
    if (data->size() <= static_cast<std::size_t>(kAvatarMaxBytes)) storeAvatarFile(*data);
    defaults.removeObjectForKey(kHeaderImageKey);
  }
  std::error_code ec;
  if (std::filesystem::exists(avatarFile(), ec)) {
    // Reading and decoding a stored picture is slow work for a screen to wait on: the default shows
    // until the decoded one is announced.
    decodeStoredAccountImage();
    return defaultPortrait();
  }
  accountImage_ = defaultPortrait();
  return accountImage_;
}

void AccountManager::decodeStoredAccountImage() {
  decodingStoredImage_ = true;
  const uint64_t epoch = avatarEpoch_;
  struct Stored {
    std::shared_ptr<const kit::Bytes> data;
    kit::ImagePtr image;
  };
  postTaskAndReply(
      [] {
        Stored stored;
        auto data = readAvatarFile();
        if (!data) return stored;
        if (auto image = kit::decodeImageWithin(*data, kAvatarMaxPixels, 1.0)) {
          stored.image = std::make_shared<const kit::Image>(std::move(*image));
          stored.data = std::make_shared<const kit::Bytes>(std::move(*data));
        }
        return stored;
      },
      [epoch](AccountManager& self, Stored stored) {
        if (self.avatarEpoch_ != epoch) return;  // logged out meanwhile
        self.decodingStoredImage_ = false;
        if (self.accountImage_) return;  // a fetched or uploaded picture came first
        if (!stored.image) {
          self.accountImage_ = self.defaultPortrait();
          return;
        }
        self.accountImage_ = std::move(stored.image);
        self.accountImageData_ = std::move(stored.data);
        post(AccountImageDidUpdate_Notification);
      });
}

void AccountManager::updateAccountImage() {
  auto& hub = koru::KORUMainManager::sharedManager();
  std::weak_ptr<AccountManager> weak = weak_from_this();
  const SessionMark session = currentSessionMark();
  hub.loginService().getPortraitInfo(
      loggedInModel(),
      [weak, session](const kit::Value& reply) {
        auto self = weak.lock();
        if (!self || !reply.is_object() || !isCurrentSession(session)) return;
        const auto portrait = reply.find("portrait");
        if (portrait == reply.end() || !portrait->is_string() || portrait->get<std::string>().empty()) return;
        std::string path = kPortraitPath;
        path.replace(path.find("%@"), 2, escapedPathSegment(portrait->get<std::string>()));
        // Always over TLS: the picture identifies the account, and bytes in the clear could be
        // swapped for anything on the way.
        const std::string url = "https://" + avatarHost() + path;
        // The same bytes as the held picture's need no second decode (every visit of the menu
        // asks again).
        struct Fetched {
          std::shared_ptr<const kit::Bytes> data;
          kit::ImagePtr image;  // none: the held picture's bytes
        };
        self->postTaskAndReply(
            [url, held = self->accountImageData_] {
              auto request = kit::HttpRequest::make(url);
              request->setTimeout(kRequestTimeoutSeconds);
              request->setMaxResponseSize(kAvatarMaxBytes);
              request->startSynchronous();
              std::optional<Fetched> fetched;
              if (request->responseStatusCode() != 200) return fetched;
              auto data = std::make_shared<const kit::Bytes>(request->responseData());
              if (held && *held == *data) {
                fetched.emplace(Fetched{held, nullptr});
              } else if (auto image = kit::decodeImageWithin(*data, kAvatarMaxPixels, 1.0)) {
                fetched.emplace(Fetched{data, std::make_shared<const kit::Image>(std::move(*image))});
              }
              return fetched;
            },
            [epoch = self->avatarEpoch_](AccountManager& manager, std::optional<Fetched> fetched) {
              if (!fetched || manager.avatarEpoch_ != epoch) return;  // nothing, or logged out meanwhile
              if (!fetched->image) {
                // Unchanged, unless another picture (an upload) replaced it meanwhile: that one stays.
                if (manager.accountImageData_ != fetched->data) return;
              } else {
                storeAvatarFile(*fetched->data);
                manager.accountImage_ = fetched->image;
                manager.accountImageData_ = fetched->data;
              }
              post(AccountImageDidUpdate_Notification);
            });
      },
      [](const kit::Value&) {});
}

void AccountManager::uploadAccountImage(const kit::ImagePtr& image) {
  if (!image) {
    post(AccountImageDidFailUpload_Notification);
    return;
  }
  auto data = std::make_shared<kit::Bytes>(kit::encodeJpeg(*image, 1.0));
  auto& hub = koru::KORUMainManager::sharedManager();
  std::weak_ptr<AccountManager> weak = weak_from_this();
  const SessionMark session = currentSessionMark();
  const bool sent = hub.loginService().uploadPortrait(
      *data, std::string("jpeg"), loggedInModel(),
      [weak, data, image, session](const kit::Value& reply) {
        auto self = weak.lock();
        // The picture was the account's that has since left: it is neither held nor stored.
        if (!self || !isCurrentSession(session)) return;
        if (koru::KORULoginService::errnoOf(reply) != 0) {
          post(AccountImageDidFailUpload_Notification);
          return;
        }
        storeAvatarFile(*data);
        self->accountImage_ = image;
        self->accountImageData_ = data;
        post(AccountImageDidUpload_Notification);
      },
      [weak, session](const kit::Value&) {
        if (weak.lock() && isCurrentSession(session)) post(AccountImageDidFailUpload_Notification);
      });
  // Nothing went out (no image data or nobody logged in): that is a failed upload too.
  if (!sent) post(AccountImageDidFailUpload_Notification);
}

// --- Three account requests -------------------------------------------------------------------------------

void AccountManager::updateRiskLevel(const std::string& score,
                                     KTCompletionBlock<std::optional<kit::Value>> completion) {
  postTaskAndReply(
      [score] {
        auto request = std::make_shared<KestrovaUpdateRiskRequest>();
        request->score = score;
        request->sendHttpRequest();
        return request;
      },
      [completion](AccountManager&, std::shared_ptr<KestrovaUpdateRiskRequest> request) {
        if (!completion) return;
        if (request->resultCode() != KTResultCodeSuccess) {
          completion(errorOf(request->resultCode(), request->retMsg()), std::nullopt);
        } else {
          completion(std::nullopt, request->resultDictionary());
        }
      },
      endedFor(completion, std::optional<kit::Value>()));
}

void AccountManager::uploadIdCardWithFrontId(const std::string& frontId, const std::string& backId,
                                             KTCompletionBlock<std::optional<kit::Value>> completion) {
  postTaskAndReply(
      [frontId, backId] {
        auto request = std::make_shared<KestrovaUploadSuccessRequest>();
        request->front_img_id = frontId;
        request->back_img_id = backId;
        request->sendHttpRequest();
        return request;
      },
      [completion](AccountManager&, std::shared_ptr<KestrovaUploadSuccessRequest> request) {
        if (!completion) return;
        if (request->resultCode() != KTResultCodeSuccess) {
          completion(errorOf(request->resultCode(), request->retMsg()), std::nullopt);
        } else {
          completion(std::nullopt, request->resultDictionary());
        }
      },
      endedFor(completion, std::optional<kit::Value>()));
}

void AccountManager::checkAccountConstraintsId(
    const std::string& itemId, KTCompletionBlock<std::shared_ptr<AccountConstraintModel>> completion) {
  postTaskAndReply(
      [itemId] {
        auto request = std::make_shared<KTAccountConstraintRequest>();
        request->itemId = itemId;
        request->sendHttpRequest();
        return request;
      },
      [completion](AccountManager&, std::shared_ptr<KTAccountConstraintRequest> request) {
        if (!completion) return;
        if (request->resultCode() != KTResultCodeSuccess) {
          completion(errorOf(request->resultCode(), request->retMsg()), nullptr);
        } else {
          completion(std::nullopt, request->accountConstraint());
        }
      },
      endedFor(completion, std::shared_ptr<AccountConstraintModel>()));
}

}  // namespace kestrova
